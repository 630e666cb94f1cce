// Framing by projection: through the fitted camera every sprite corner lands inside the view,
// and on the tighter axis the extremes touch the fill's edge on both sides.

#include "editor/src/scene/projected_framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "editor/src/scene/preview_scene.h"
#include "math/matrix4.h"

namespace brinmote_editor {
namespace {

using simple_vectors::Vector;

struct Sprite {
    Vector position;
    float size = 0.0f;
};

TEST(ProjectedFraming, EverySpriteFitsAndTheTighterAxisIsFilled) {
    std::mt19937 random(4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const float yaw = unit(random) * 6.0f - 3.0f;
        const float pitch = unit(random) * 2.4f - 1.2f;
        const PixelSize size{static_cast<std::uint32_t>(40 + random() % 300),
                             static_cast<std::uint32_t>(40 + random() % 300)};
        const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
        const Vector centre{unit(random) * 20.0f - 10.0f, unit(random) * 5.0f,
                            unit(random) * 4.0f - 2.0f};
        const Vector spread{0.1f + unit(random) * 4.0f, 0.1f + unit(random) * 6.0f,
                            0.1f + unit(random) * 3.0f};
        std::vector<Sprite> sprites(1 + random() % 30);
        ProjectedExtents extents = projected_extents(yaw, pitch, aspect);
        for (Sprite& sprite : sprites) {
            sprite.position =
                centre + Vector{(unit(random) - 0.5f) * spread.x, (unit(random) - 0.5f) * spread.y,
                                (unit(random) - 0.5f) * spread.z};
            sprite.size = unit(random) * 0.5f;
            include_sprite(extents, sprite.position, sprite.size, 0.0f);
        }
        const std::optional<Framing> framing = fit_projected(extents);
        ASSERT_TRUE(framing.has_value());
        const Vector eye = orbit_eye(yaw, pitch, framing->distance, framing->target);
        const matrix4::Matrix4 camera = preview_view_projection(eye, size, framing->target);
        // The camera's own axes, as the sprites face it.
        float x_low = 2.0f, x_high = -2.0f, y_low = 2.0f, y_high = -2.0f;
        for (const Sprite& sprite : sprites) {
            for (const float dx : {-0.5f, 0.5f}) {
                for (const float dy : {-0.5f, 0.5f}) {
                    const Vector corner = sprite.position + extents.right * (dx * sprite.size) +
                                          extents.up * (dy * sprite.size);
                    const auto clip =
                        camera * matrix4::Matrix4::Column{corner.x, corner.y, corner.z, 1.0f};
                    ASSERT_GT(clip[3], near_plane);
                    x_low = std::min(x_low, clip[0] / clip[3]);
                    x_high = std::max(x_high, clip[0] / clip[3]);
                    y_low = std::min(y_low, clip[1] / clip[3]);
                    y_high = std::max(y_high, clip[1] / clip[3]);
                }
            }
        }
        const float tolerance = 2e-3f;
        EXPECT_GE(x_low, -k_projected_fill - tolerance);
        EXPECT_LE(x_high, k_projected_fill + tolerance);
        EXPECT_GE(y_low, -k_projected_fill - tolerance);
        EXPECT_LE(y_high, k_projected_fill + tolerance);
        // The tighter axis reaches the fill on both sides (unless the effect is so small that the
        // camera's closest distance holds it back). The other has room to spare, not always
        // the same on both sides: its extremes may lie at different depths.
        const bool x_tight = x_high - x_low >= y_high - y_low - tolerance;
        const float low = x_tight ? x_low : y_low;
        const float high = x_tight ? x_high : y_high;
        if (framing->distance > min_distance + 1e-3f) {
            EXPECT_NEAR(low, -k_projected_fill, tolerance);
            EXPECT_NEAR(high, k_projected_fill, tolerance);
        }
    }
}

TEST(ProjectedFraming, NothingSeenGivesNoFraming) {
    EXPECT_FALSE(fit_projected(projected_extents(0.0f, 0.35f, 1.0f)).has_value());
    ProjectedExtents far = projected_extents(0.0f, 0.35f, 1.0f);
    include_sprite(far, {std::nanf(""), 0.0f, 0.0f}, 1.0f, 0.0f);
    EXPECT_FALSE(fit_projected(far).has_value());
}

}  // namespace
}  // namespace brinmote_editor
