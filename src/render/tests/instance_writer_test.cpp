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

// With a look, the instances are still the draw records turned into instances: the scale and
// tint in size and colour, the aligned velocity, the width from the aspect, the height from the
// stretch.
TEST(InstanceWriterTest, WritesTheLookAsTheDrawRecordsHaveIt) {
    std::vector<Particle> particles = varied_particles(150);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const float f = static_cast<float>(i);
        particles[i].velocity = {f * 0.25f - 10.0f, 1.0f, f * -0.125f};
        particles[i].scale = 0.5f + f * 0.01f;
        particles[i].tint = static_cast<float>(i % 10) / 10.0f;
    }
    const Curve size = Curve::from_keys({{0.0f, 0.1f}, {0.3f, 0.5f}, {1.0f, 0.0f}});
    const Gradient color = Gradient::linear({1.0f, 0.5f, 0.25f, 1.0f}, {0.0f, 0.25f, 1.0f, 0.0f});
    const Color tint{0.5f, 0.25f, 1.0f, 0.75f};
    const std::array<float, 2> sheet = instance_sheet(1, 1);
    LookModules stretched;
    stretched.align = Align::Stretch;
    stretched.speed_curve = Curve::linear(2.0f, 0.0f);
    stretched.stretch_factor = 0.125f;
    stretched.stretch_min = 0.5f;
    stretched.aspect = 0.25f;
    stretched.tint_min = {1.0f, 0.0f, 0.0f, 1.0f};
    stretched.tint_max = {0.0f, 1.0f, 1.0f, 0.5f};
    LookModules velocity;
    velocity.align = Align::Velocity;
    velocity.aspect = 3.0f;
    for (const LookModules& look : {LookModules{}, stretched, velocity}) {
        std::vector<ParticleRender> records;
        render_particles(particles.data(), particles.size(), size, color, tint, records, &look);
        std::vector<InstanceRaw> expected;
        for (const ParticleRender& r : records) {
            expected.push_back(instance_of(r, sheet));
        }
        alignas(64) static InstanceRaw output[150];
        write_instances(particles.data(), particles.size(), size, color, tint, sheet, output,
                        &look);
        EXPECT_EQ(std::memcmp(output, expected.data(), expected.size() * sizeof(InstanceRaw)), 0)
            << align_name(look.align);
        if (look.align == Align::Stretch) {
            EXPECT_EQ(expected[3].size, records[3].size * records[3].stretch);
            EXPECT_EQ(expected[3].width, records[3].size * 0.25f);
            EXPECT_NE(records[3].stretch, 1.0f);
        }
    }
}

}  // namespace
}  // namespace brinmote
