/*
 * Works out the cap on live particles and when to report it. The functions share one
 * PreviewBudget: lower_budget shrinks the limit that within_budget applies, and budget_status
 * remembers the limit it last reported.
 */
#include "editor/src/app/preview_budget.h"

#include <algorithm>
#include <bit>

#include "editor/src/locale/locale.h"
#include "src/render/instance_raw.h"

namespace brinmote_editor {

std::uint64_t device_particle_budget(std::uint64_t max_buffer_size) {
    // A maximum of 300 MiB counts as 256 MiB, the largest power of two within it.
    return std::bit_floor(max_buffer_size) / sizeof(brinmote::InstanceRaw);
}

brinmote::ParticleEffect within_budget(brinmote::ParticleEffect effect,
                                       const PreviewBudget& budget) {
    effect.max_particles = std::min(effect.max_particles, budget.limit);
    return effect;
}

void lower_budget(PreviewBudget& budget, std::uint64_t live) {
    // Clipping to the old limit keeps the cap from rising: 1000 alive under a limit of 600 gives
    // 300.
    const std::uint64_t held = live > 0 ? std::min(live, budget.limit) : budget.limit;
    budget.limit = std::max<std::uint64_t>(held / 2, 1);
}

std::optional<std::string> budget_status(PreviewBudget& budget, std::uint64_t max_particles) {
    if (max_particles <= budget.limit) {
        budget.announced = 0;
        return std::nullopt;
    }
    if (budget.announced == budget.limit) {
        return std::nullopt;
    }
    budget.announced = budget.limit;
    std::string text(t("status_preview_limited"));
    const std::size_t at = text.find("{}");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(budget.limit));
    }
    return text;
}

}  // namespace brinmote_editor
