#include "editor/src/app/pass_parts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brinmote_editor {

namespace {

// Instances must differ by this share of their mean for a line to be drawn through the
// measurements; with parts of one size the rest of the frame stays as last found.
constexpr double k_spread_needed = 0.1;

}  // namespace

void part_finished(PassParts& parts, float after) {
    const std::optional<std::uint32_t> drawn = std::exchange(parts.last, std::nullopt);
    if (!drawn || !std::isfinite(after) || after < 0.0f) {
        return;
    }
    parts.measured = *drawn;
    parts.measured_span = after;
    const double n = *drawn;
    const double a = after;
    parts.weight = parts.weight * k_part_memory + 1.0;
    parts.instances = parts.instances * k_part_memory + n;
    parts.spans = parts.spans * k_part_memory + a;
    parts.instances_squared = parts.instances_squared * k_part_memory + n * n;
    parts.products = parts.products * k_part_memory + n * a;

    const double mean_n = parts.instances / parts.weight;
    const double mean_a = parts.spans / parts.weight;
    const double variance = parts.instances_squared / parts.weight - mean_n * mean_n;
    double rest = std::clamp(static_cast<double>(parts.rest), 0.0, mean_a);
    double slope = 0.0;
    if (variance > (k_spread_needed * mean_n) * (k_spread_needed * mean_n) && variance > 0.0) {
        slope = (parts.products / parts.weight - mean_n * mean_a) / variance;
        rest = std::clamp(mean_a - slope * mean_n, 0.0, mean_a);
    }
    // With the rest known, what is left of the span is the part's.
    if (mean_n > 0.0) {
        slope = (mean_a - rest) / mean_n;
    }
    parts.rest = static_cast<float>(rest);
    parts.per_instance = static_cast<float>(std::max(slope, 0.0));
}

std::uint32_t next_part(const PassParts& parts, std::uint32_t left) {
    std::uint32_t most = left;
    if (parts.measured > 0 && parts.measured_span > k_part_budget) {
        most = std::min<std::uint64_t>(most, std::uint64_t{parts.measured} * 2);
    }
    if (parts.per_instance > 0.0f) {
        const float fitting = std::floor(k_part_budget / parts.per_instance);
        if (fitting < static_cast<float>(most)) {
            most = static_cast<std::uint32_t>(fitting);
        }
    }
    return std::min(left, std::max(k_least_part, most));
}

}  // namespace brinmote_editor
