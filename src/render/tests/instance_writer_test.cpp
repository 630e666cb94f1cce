#include "src/render/instance_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "src/effect/particle_kernels.h"
#include "src/render/particle_batches.h"

namespace brinmote {
namespace {

// Particles at ages all over their lives (before birth, past death and NaN too), more than
// one block's worth and not a whole number of blocks.
std::vector<Particle> varied_particles(std::size_t count) {
    std::vector<Particle> particles(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        Particle& p = particles[i];
        p.position = {f * 0.5f, -f, f * f * 0.001f};
        p.velocity = {1.0f, 2.0f, 3.0f};
        p.lifetime = 0.5f + static_cast<float>(i % 7) * 0.25f;
        p.age = p.lifetime * (static_cast<float>(i % 23) / 20.0f - 0.05f);
        p.rotation = f * 0.1f;
        p.spin = 1.0f;
    }
    particles[5].age = std::numeric_limits<float>::quiet_NaN();
    return particles;
}

// The instances straight from the particles are the bytes of the draw records turned into
// instances, wherever the output lies: on a 16-byte boundary (streamed) or off it (stored
// plainly).
TEST(InstanceWriterTest, WritesTheDrawRecordsAsInstancesAtAnyAlignment) {
    const std::vector<Particle> particles = varied_particles(150);
    const Curve size = Curve::from_keys({{0.0f, 0.1f}, {0.3f, 0.5f}, {1.0f, 0.0f}});
    const Gradient color = Gradient::linear({1.0f, 0.5f, 0.25f, 1.0f}, {0.0f, 0.25f, 1.0f, 0.0f});
    const Color tint{0.5f, 0.25f, 1.0f, 0.75f};
    const std::array<float, 2> sheet = instance_sheet(4, 2);

    std::vector<ParticleRender> records;
    render_particles(particles.data(), particles.size(), size, color, tint, records);
    std::vector<InstanceRaw> expected;
    for (const ParticleRender& r : records) {
        expected.push_back(InstanceRaw{
            .position = {r.position.x, r.position.y, r.position.z},
            .size = r.size,
            .color = r.color,
            .rotation = r.rotation,
            .life = r.life,
            .sheet = sheet,
            .velocity = {0.0f, 0.0f, 0.0f},
            .width = r.size,
        });
    }
    const std::size_t bytes = expected.size() * sizeof(InstanceRaw);

    for (const std::size_t offset : {0u, 4u, 8u, 16u}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        alignas(64) static unsigned char storage[150 * sizeof(InstanceRaw) + 64];
        std::memset(storage, 0xAB, sizeof(storage));
        auto* output = reinterpret_cast<InstanceRaw*>(storage + offset);
        write_instances(particles.data(), particles.size(), size, color, tint, sheet, output);
        EXPECT_EQ(std::memcmp(output, expected.data(), bytes), 0);
        // Nothing past the last instance is touched.
        for (std::size_t b = offset + bytes; b < sizeof(storage); ++b) {
            ASSERT_EQ(storage[b], 0xAB) << "byte " << b;
        }
    }
}

}  // namespace
}  // namespace brinmote
