/*
 * Pins down how draws turn into instances and batches, how batches are cut to a range and how the
 * instance buffer's capacity grows. A draw with particles gives one batch that starts where the
 * previous one ended, and the renderer uses that start as its first instance. The output vectors
 * are meant to be reused from frame to frame, so several tests hand in vectors with old contents.
 * The threaded build is compared with the plain one, which serves as the reference.
 */
#include "src/render/particle_batches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace brinmote {
namespace {

// The scalar fields have different values, so a mix-up between size, rotation and life would show.
// The x coordinate is left to the caller as a way to tell particles apart.
ParticleRender particle(float x, float life = 0.5f) {
    ParticleRender p;
    p.color = {0.1f, 0.2f, 0.3f, 0.4f};
    p.position = {x, 2.0f, 3.0f};
    p.size = 0.75f;
    p.rotation = 1.25f;
    p.life = life;
    return p;
}

// Particle i gets x = i, so an instance's x coordinate tells its place within its draw.
EffectDraw draw_of(std::string texture, std::size_t count, BlendMode blend = BlendMode::Alpha,
                   std::uint32_t columns = 1, std::uint32_t rows = 1) {
    EffectDraw draw;
    draw.texture = std::move(texture);
    for (std::size_t i = 0; i < count; ++i) {
        draw.particles.push_back(particle(static_cast<float>(i)));
    }
    draw.sheet_columns = columns;
    draw.sheet_rows = rows;
    draw.blend = blend;
    return draw;
}

TEST(BuildBatches, DrawsWithoutParticlesYieldNothing) {
    // Both lists start out filled, so this also checks that old entries are cleared when there is
    // nothing to add.
    std::vector<InstanceRaw> instances(3);
    std::vector<Batch> batches(2);
    std::vector<EffectDraw> draws{draw_of("a", 0), draw_of("b", 0, BlendMode::Additive)};
    build_batches(draws, instances, batches);
    EXPECT_TRUE(instances.empty());
    EXPECT_TRUE(batches.empty());

    // An empty list of draws is a separate case from draws that are all empty.
    build_batches({}, instances, batches);
    EXPECT_TRUE(instances.empty());
    EXPECT_TRUE(batches.empty());
}

TEST(BuildBatches, OneBatchPerDrawNeverMerged) {
    std::vector<InstanceRaw> instances;
    std::vector<Batch> batches;
    // The two neighbouring "grid" draws agree in texture, blending and sheet, so they are the pair
    // a merge would join. The empty draw takes up no batch and does not move the start of the next
    // one.
    std::vector<EffectDraw> draws{draw_of("grid", 2), draw_of("grid", 3), draw_of("", 0),
                                  draw_of("spark", 1, BlendMode::Additive)};
    build_batches(draws, instances, batches);

    // The sizes are asserted rather than expected, because the lines below index into both
    // vectors.
    ASSERT_EQ(instances.size(), 6u);
    ASSERT_EQ(batches.size(), 3u);
    struct Expected {
        const char* texture;
        std::uint32_t start, count;
        bool additive;
    };
    const Expected expected[] = {
        {"grid", 0, 2, false}, {"grid", 2, 3, false}, {"spark", 5, 1, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(batches[i].texture, expected[i].texture) << i;
        EXPECT_EQ(batches[i].start, expected[i].start) << i;
        EXPECT_EQ(batches[i].count, expected[i].count) << i;
        EXPECT_EQ(batches[i].additive, expected[i].additive) << i;
    }
    // Within a draw the particles keep their order.
    EXPECT_EQ(instances[2].position[0], 0.0f);
    // The second draw starts at instance 2, so instance 4 is its third particle, with x = 4 - 2 =
    // 2.
    EXPECT_EQ(instances[4].position[0], 2.0f);
}

TEST(BuildBatches, CopiesEveryParticleField) {
    std::vector<InstanceRaw> instances;
    std::vector<Batch> batches;
    std::vector<EffectDraw> draws{draw_of("", 0)};
    // The negative x and the life of 0.875 differ from the helper's usual values, so a default
    // cannot pass for a copied field.
    draws[0].particles.push_back(particle(-4.5f, 0.875f));
    build_batches(draws, instances, batches);

    ASSERT_EQ(instances.size(), 1u);
    const InstanceRaw& raw = instances[0];
    EXPECT_EQ(raw.position, (std::array<float, 3>{-4.5f, 2.0f, 3.0f}));
    EXPECT_EQ(raw.size, 0.75f);
    EXPECT_EQ(raw.color, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(raw.rotation, 1.25f);
    EXPECT_EQ(raw.life, 0.875f);
    EXPECT_EQ(batches[0].texture, "");
}

TEST(BuildBatches, SheetDimensionsOfZeroBecomeOne) {
    struct Case {
        std::uint32_t columns, rows;
        std::array<float, 2> sheet;
    };
    // Columns and rows are corrected independently: 0 x 3 becomes 1 x 3, and 5 x 0 becomes 5 x 1.
    for (const Case& c : {Case{0, 0, {1.0f, 1.0f}}, Case{4, 2, {4.0f, 2.0f}},
                          Case{0, 3, {1.0f, 3.0f}}, Case{5, 0, {5.0f, 1.0f}}}) {
        std::vector<InstanceRaw> instances;
        std::vector<Batch> batches;
        std::vector<EffectDraw> draws{draw_of("grid", 2, BlendMode::Alpha, c.columns, c.rows)};
        build_batches(draws, instances, batches);
        for (const InstanceRaw& raw : instances) {
            EXPECT_EQ(raw.sheet, c.sheet) << c.columns << " x " << c.rows;
        }
    }
}

TEST(BuildBatches, KeepsCapacityAcrossFrames) {
    std::vector<InstanceRaw> instances;
    std::vector<Batch> batches;
    std::vector<EffectDraw> big{draw_of("a", 500), draw_of("b", 500)};
    build_batches(big, instances, batches);
    // Taken after the large frame of 1,000 instances. The small frame must leave both unchanged;
    // the pointer also rules out a new allocation of equal capacity.
    std::size_t capacity = instances.capacity();
    const InstanceRaw* storage = instances.data();

    std::vector<EffectDraw> small{draw_of("a", 3)};
    build_batches(small, instances, batches);
    EXPECT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances.capacity(), capacity);
    EXPECT_EQ(instances.data(), storage);
}

TEST(BuildBatches, ThreadsWriteTheSameInstancesAndBatches) {
    // Empty draws between full ones, sheets of 0, both blends, records that differ in every
    // field, and lists left over from a larger frame.
    std::vector<EffectDraw> draws{
        draw_of("a", 37, BlendMode::Additive, 0, 3), draw_of("", 0),  draw_of("b", 1),
        draw_of("a", 250, BlendMode::Alpha, 4, 0),   draw_of("c", 0), draw_of("d", 9)};
    float f = 0.0f;
    for (EffectDraw& draw : draws) {
        for (ParticleRender& p : draw.particles) {
            // f goes up by one for each particle across all draws, so an instance written to the
            // wrong place differs from the reference.
            p = {{f, f + 0.1f, f + 0.2f, f + 0.3f}, {f, -f, 2.0f * f}, f + 0.4f, f + 0.5f, f,
                 {-f, f + 0.6f, 0.5f * f},          f + 0.7f,          f + 0.8f};
            f += 1.0f;
        }
    }
    std::vector<InstanceRaw> expected;
    std::vector<Batch> expected_batches;
    build_batches(draws, expected, expected_batches);
    // The thread counts run from a single one to 8, which is more than the draws there are, so
    // draws and threads cannot match one to one.
    for (const std::size_t threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        ParticleThreads workers(threads);
        workers.parallel_from = 0;
        workers.adaptive = false;
        // The draws hold 37 + 1 + 250 + 9 = 297 particles, so these 1,000 old instances must
        // shrink, and each remaining one must be overwritten. The 7 old batches likewise become 4.
        std::vector<InstanceRaw> instances(
            1000, InstanceRaw{{9, 9, 9}, 9, {9, 9, 9, 9}, 9, 9, {9, 9}, {9, 9, 9}, 9});
        std::vector<Batch> batches(7, Batch{.texture = "stale", .start = 3, .count = 4});
        build_batches(draws, instances, batches, workers);
        ASSERT_EQ(instances.size(), expected.size());
        // Comparing bytes is stricter than comparing floats: the first particle has f = 0, and its
        // -f is a negative zero that would equal a positive one.
        EXPECT_EQ(
            std::memcmp(instances.data(), expected.data(), expected.size() * sizeof(InstanceRaw)),
            0);
        ASSERT_EQ(batches.size(), expected_batches.size());
        for (std::size_t b = 0; b < batches.size(); ++b) {
            EXPECT_EQ(batches[b].texture, expected_batches[b].texture) << b;
            EXPECT_EQ(batches[b].start, expected_batches[b].start) << b;
            EXPECT_EQ(batches[b].count, expected_batches[b].count) << b;
            EXPECT_EQ(batches[b].additive, expected_batches[b].additive) << b;
        }
    }
}

// The range includes first and leaves out end. The three batches cover instances 0 to 3, 4 to 6
// and 7 to 11 without gaps.
TEST(BatchesWithin, CutsTheBatchesToARangeOfInstancesInOrder) {
    const std::vector<Batch> whole{
        {.texture = "a", .start = 0, .count = 4, .additive = false},
        {.texture = "b", .start = 4, .count = 3, .additive = true},
        {.texture = "a", .start = 7, .count = 5, .additive = false},
    };
    // (texture, start, count) of each batch in the part.
    using Part = std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>;
    struct Case {
        std::uint32_t first, end;
        Part expected;
    };
    // Range 2 to 9 cuts both outer batches: the first keeps instances 2 and 3, the middle one
    // stays whole, and the last keeps 7 and 8. An end beyond the last instance is allowed, so 9 to
    // 40 gives the 3 instances from 9 on. An empty range, or one starting at 12, gives no batches.
    const Case cases[] = {
        {0, 12, {{"a", 0, 4}, {"b", 4, 3}, {"a", 7, 5}}},
        {0, 4, {{"a", 0, 4}}},
        {2, 9, {{"a", 2, 2}, {"b", 4, 3}, {"a", 7, 2}}},
        {5, 6, {{"b", 5, 1}}},
        {9, 40, {{"a", 9, 3}}},
        {4, 4, {}},
        {12, 20, {}},
    };
    for (const Case& c : cases) {
        Part got;
        for (const Batch& batch : batches_within(whole, c.first, c.end)) {
            got.emplace_back(batch.texture, batch.start, batch.count);
            // A cut batch keeps its blending along with its texture; only "b" is additive here.
            EXPECT_EQ(batch.additive, batch.texture == "b");
        }
        EXPECT_EQ(got, c.expected) << c.first << ".." << c.end;
    }
    // The counts add up to 4 + 3 + 5 = 12, and an empty list must give 0.
    EXPECT_EQ(batched_instances(whole), 12u);
    EXPECT_EQ(batched_instances(std::span<const Batch>()), 0u);
}

TEST(InstanceCapacity, GrowsToPowersOfTwoAndNeverShrinks) {
    struct Case {
        std::uint64_t capacity, needed, expected;
    };
    // A capacity that suffices is returned as it is, even when it is no power of two: 1,024 * 48
    // fills 49,152 exactly. One instance more needs 49,200 bytes, which goes up to 65,536. The
    // last case needs 48,000,000 bytes and gets 2 to the power of 26, since the power below holds
    // only 33,554,432.
    for (const Case& c :
         {Case{49152, 48, 49152}, Case{49152, 1024 * 48, 49152}, Case{49152, 1025 * 48, 65536},
          Case{65536, 48, 65536}, Case{65536, 65536, 65536}, Case{65536, 65537, 131072},
          Case{49152, 1000000 * 48, 67108864}}) {
        EXPECT_EQ(grown_instance_capacity(c.capacity, c.needed), c.expected)
            << c.capacity << " for " << c.needed;
    }
    EXPECT_EQ(k_initial_instance_capacity, 65536u);  // 1,024 instances of 64 bytes
}

}  // namespace
}  // namespace brinmote
