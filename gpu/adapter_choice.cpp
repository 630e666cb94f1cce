/*
 * Picks one adapter by index, working purely from the strings, types and probe times stored in the
 * candidates, so it makes no GPU calls and keeps no state. Both public functions start from the
 * same ranking. candidates_to_probe names the entries worth timing, the caller stores the times in
 * their probe fields, and choose_candidate then weighs those times. Without any times,
 * choose_candidate falls back to the ranking's own answer.
 */
#include "gpu/adapter_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace gpu {
namespace {

// Names software renderers give themselves in their device or driver strings.
constexpr std::array<std::string_view, 5> k_software_names{
    "llvmpipe", "lavapipe", "softpipe", "swiftshader", "microsoft basic render driver"};

std::string lowercase(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes in a driver string.
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool names_software(std::string_view text) {
    const std::string lower = lowercase(text);
    return std::ranges::any_of(k_software_names, [&lower](std::string_view name) {
        // A substring match, since drivers add details: "llvmpipe (LLVM 15.0.6, 256 bits)" matches
        // "llvmpipe". Only the text is lowered, so entries in the table must be lower case.
        return lower.find(name) != std::string::npos;
    });
}

bool is_opengl(WGPUBackendType backend) {
    return backend == WGPUBackendType_OpenGLES || backend == WGPUBackendType_OpenGL;
}

bool can_draw(const AdapterCandidate& candidate, std::optional<WGPUBackendType> forced) {
    // Undefined is the default of a candidate whose details were never filled in. Both values are
    // refused before `forced` is looked at, so forcing cannot bring them back.
    if (candidate.backend == WGPUBackendType_Null ||
        candidate.backend == WGPUBackendType_Undefined) {
        return false;
    }
    return !forced || candidate.backend == *forced;
}

int type_rank(WGPUAdapterType type) {
    switch (type) {
        case WGPUAdapterType_DiscreteGPU:
            return 0;
        case WGPUAdapterType_IntegratedGPU:
            return 1;
        default:
            return 2;
    }
}

// Hardware prefers the backends with the full feature set; software prefers the OpenGL ones.
int backend_rank(WGPUBackendType backend, bool software) {
    // Hardware ranks come out as 0 for Vulkan, Metal or D3D12, 1 for OpenGL ES and 2 for OpenGL;
    // software ranks as 0 for OpenGL ES, 1 for OpenGL and 2 for the rest.
    const int opengl_es = software ? 0 : 1;
    switch (backend) {
        case WGPUBackendType_OpenGLES:
            return opengl_es;
        case WGPUBackendType_OpenGL:
            return opengl_es + 1;
        default:
            return software ? 2 : 0;
    }
}

// Smaller is better: hardware before software, then by type and backend.
std::array<int, 3> rank(const AdapterCandidate& candidate) {
    const bool software = is_software(candidate);
    // Arrays compare element by element, so an earlier entry outweighs all later ones: discrete
    // OpenGL {0, 0, 2} beats integrated Vulkan {0, 1, 0}. Software gets a type of 0 so that its
    // backend alone decides.
    return {software ? 1 : 0, software ? 0 : type_rank(candidate.type),
            backend_rank(candidate.backend, software)};
}

// The best candidate by rank alone; among equals the first listed.
std::optional<size_t> best_by_rank(std::span<const AdapterCandidate> candidates,
                                   std::optional<WGPUBackendType> forced) {
    std::optional<size_t> best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (can_draw(candidates[i], forced) &&
            (!best || rank(candidates[i]) < rank(candidates[*best]))) {
            best = i;
        }
    }
    return best;
}

}  // namespace

bool is_software(const AdapterCandidate& candidate) {
    return candidate.type == WGPUAdapterType_CPU || names_software(candidate.device) ||
           names_software(candidate.driver) || names_software(candidate.vendor);
}

std::vector<size_t> candidates_to_probe(std::span<const AdapterCandidate> candidates,
                                        std::optional<WGPUBackendType> forced) {
    if (forced) {
        return {};
    }
    const std::optional<size_t> best = best_by_rank(candidates, forced);
    // If the best candidate is software, every other one that can draw is too, because hardware
    // ranks first. The loop below can therefore take Vulkan entries without testing them for
    // software again.
    if (!best || !is_software(candidates[*best]) || !is_opengl(candidates[*best].backend)) {
        return {};
    }
    std::vector<size_t> probed;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i == *best ||
            (can_draw(candidates[i], forced) && candidates[i].backend == WGPUBackendType_Vulkan)) {
            probed.push_back(i);
        }
    }
    // A single entry would be the best candidate itself, with nothing to compare its time against.
    return probed.size() > 1 ? probed : std::vector<size_t>{};
}

std::optional<size_t> choose_candidate(std::span<const AdapterCandidate> candidates,
                                       std::optional<WGPUBackendType> forced) {
    const std::optional<size_t> best = best_by_rank(candidates, forced);
    if (!best || forced || !is_software(candidates[*best]) ||
        !is_opengl(candidates[*best].backend) || !candidates[*best].probe) {
        return best;
    }
    // Only software renderers are left: a software Vulkan wins with a clearly faster probe.
    const double opengl_time = static_cast<double>(candidates[*best].probe->count());
    std::optional<size_t> chosen = best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const AdapterCandidate& candidate = candidates[i];
        if (!can_draw(candidate, forced) || candidate.backend != WGPUBackendType_Vulkan ||
            !candidate.probe) {
            continue;
        }
        const double time = static_cast<double>(candidate.probe->count());
        // The first test is against the OpenGL time, the second against the fastest Vulkan so far.
        // With OpenGL at 1000 µs, 800 is refused, 790 is taken, and a later 700 replaces it.
        if (time < k_software_vulkan_share * opengl_time &&
            time < static_cast<double>(candidates[*chosen].probe->count())) {
            chosen = i;
        }
    }
    return chosen;
}

}  // namespace gpu
