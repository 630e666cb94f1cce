#include "src/render/instance_writer.h"

#include <cstdint>

#include "src/effect/particle_kernels.h"
#include "src/effect/particle_render_loop.h"

#if defined(__SSE__)
#include <immintrin.h>
#define MOTE_HAVE_STREAM_STORES 1
#else
#define MOTE_HAVE_STREAM_STORES 0
#endif

namespace brinmote {
namespace {

// Instances go out with streaming stores where the output allows them: nothing reads them back
// on this side, and a plain store first reads each line it writes, a third more memory traffic
// on a loop that memory bandwidth limits. The stored bytes are the same either way.
#if MOTE_HAVE_STREAM_STORES
[[gnu::always_inline]] inline bool can_stream(const InstanceRaw* output) {
    return reinterpret_cast<std::uintptr_t>(output) % 16 == 0;
}

[[gnu::always_inline]] inline void stream(InstanceRaw* to, const InstanceRaw& instance) {
    static_assert(sizeof(InstanceRaw) == 4 * sizeof(__m128));
    const auto* from = reinterpret_cast<const float*>(&instance);
    auto* out = reinterpret_cast<float*>(to);
    _mm_stream_ps(out, _mm_loadu_ps(from));
    _mm_stream_ps(out + 4, _mm_loadu_ps(from + 4));
    _mm_stream_ps(out + 8, _mm_loadu_ps(from + 8));
    _mm_stream_ps(out + 12, _mm_loadu_ps(from + 12));
}

// Streaming stores are weakly ordered: fenced before the threads join and the GPU copies them.
[[gnu::always_inline]] inline void finish_streaming() {
    _mm_sfence();
}
#else
[[gnu::always_inline]] inline bool can_stream(const InstanceRaw*) {
    return false;
}
[[gnu::always_inline]] inline void stream(InstanceRaw* to, const InstanceRaw& instance) {
    *to = instance;
}
[[gnu::always_inline]] inline void finish_streaming() {}
#endif

// The draw-record loop's two builds, as in particle_kernels.cpp, each record stored as the
// instance it becomes.
template <bool Hardware, bool Stream>
[[gnu::always_inline]] inline void write_as(const Particle* particles, std::size_t count,
                                            const Curve& size, const Gradient& color,
                                            const Color& tint, std::array<float, 2> sheet,
                                            InstanceRaw* output, const LookModules* look) {
    render_loop::render<Hardware>(
        particles, count, size, color, tint,
        [&](std::size_t i, const ParticleRender& r) {
            const InstanceRaw instance = instance_of(r, sheet);
            if constexpr (Stream) {
                stream(output + i, instance);
            } else {
                output[i] = instance;
            }
        },
        look);
}

template <bool Hardware>
[[gnu::always_inline]] inline void write(const Particle* particles, std::size_t count,
                                         const Curve& size, const Gradient& color,
                                         const Color& tint, std::array<float, 2> sheet,
                                         InstanceRaw* output, const LookModules* look) {
    if (can_stream(output)) {
        write_as<Hardware, true>(particles, count, size, color, tint, sheet, output, look);
        finish_streaming();
    } else {
        write_as<Hardware, false>(particles, count, size, color, tint, sheet, output, look);
    }
}

void write_portable(const Particle* particles, std::size_t count, const Curve& size,
                    const Gradient& color, const Color& tint, std::array<float, 2> sheet,
                    InstanceRaw* output, const LookModules* look) {
    write<false>(particles, count, size, color, tint, sheet, output, look);
}

MOTE_TARGET_FMA void write_fma(const Particle* particles, std::size_t count, const Curve& size,
                               const Gradient& color, const Color& tint, std::array<float, 2> sheet,
                               InstanceRaw* output, const LookModules* look) {
    write<MOTE_HAVE_FMA_BUILD != 0>(particles, count, size, color, tint, sheet, output, look);
}

}  // namespace

void write_instances(const Particle* particles, std::size_t count, const Curve& size,
                     const Gradient& color, const Color& tint, std::array<float, 2> sheet,
                     InstanceRaw* output, const LookModules* look) {
    if (kernel_builds::cpu_has_fma()) {
        write_fma(particles, count, size, color, tint, sheet, output, look);
    } else {
        write_portable(particles, count, size, color, tint, sheet, output, look);
    }
}

}  // namespace brinmote
