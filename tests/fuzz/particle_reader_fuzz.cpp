// Fuzzes the .particle reader: no crash, no sanitizer report, and the writer's output is a fixed
// point of reading and writing again that the lint report finds nothing in.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "header_parsing/unicode_space.h"
#include "src/effect/float_text.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_lint.h"

namespace {

// Every decimal token the reader accepts has the value the C library gives it (glibc rounds
// correctly); the words inf, infinity and nan are the reader's own.
void check_numbers(std::string_view input) {
    header_parsing::for_each_token(input, [](std::string_view token) {
        const auto value = brinmote::read_float(token);
        if (!value || token.find_first_of("iInN") != std::string_view::npos) {
            return;
        }
        const std::string text(token);
        const float expected = std::strtof(text.c_str(), nullptr);
        if (std::bit_cast<std::uint32_t>(*value) != std::bit_cast<std::uint32_t>(expected)) {
            std::fprintf(stderr, "'%s' read as %a, expected %a\n", text.c_str(), *value, expected);
            std::abort();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const brinmote::ParticleEffect effect = brinmote::ParticleEffect::parse(input);
    const std::string once = brinmote::to_text(effect);
    const std::string twice = brinmote::to_text(brinmote::ParticleEffect::parse(once));
    if (once != twice) {
        std::fprintf(stderr, "writer output is not a fixed point:\n%s---\n%s", once.c_str(),
                     twice.c_str());
        std::abort();
    }
    // Canonical text holds nothing that the reader ignores or replaces, and nothing past what
    // the simulation keeps, which lint reports as well.
    if (const auto findings = brinmote::lint_particle(once);
        !findings.empty() && effect.max_particles <= brinmote::particle_cap) {
        std::fprintf(stderr, "canonical text has a finding at line %zu: %s\n%s",
                     findings.front().line, findings.front().message.c_str(), once.c_str());
        std::abort();
    }
    // The same for the layered reader and writer, which `mote fmt` uses.
    const brinmote::LayeredEffect layered = brinmote::LayeredEffect::parse(input);
    const std::string layered_once = brinmote::to_text(layered);
    const std::string layered_twice =
        brinmote::to_text(brinmote::LayeredEffect::parse(layered_once));
    if (layered_once != layered_twice) {
        std::fprintf(stderr, "layered writer output is not a fixed point:\n%s---\n%s",
                     layered_once.c_str(), layered_twice.c_str());
        std::abort();
    }
    const bool within_cap =
        std::ranges::all_of(layered.layers, [](const brinmote::EffectLayer& layer) {
            return layer.emitter.max_particles <= brinmote::particle_cap;
        });
    if (const auto findings = brinmote::lint_particle(layered_once);
        !findings.empty() && within_cap) {
        std::fprintf(stderr, "canonical layered text has a finding at line %zu: %s\n%s",
                     findings.front().line, findings.front().message.c_str(), layered_once.c_str());
        std::abort();
    }
    (void)brinmote::lint_particle(input);
    check_numbers(input);
    return 0;
}
