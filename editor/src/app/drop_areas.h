#pragma once

#include <optional>

namespace brinmote_editor {

// Where a dropped file can land, as the last frame laid it out, in the window's coordinates
// (points): a rectangle [min, max) each, none while not shown.
struct DropArea {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
    bool contains(float x, float y) const {
        return x >= min_x && x < max_x && y >= min_y && y < max_y;
    }
};

struct DropAreas {
    std::optional<DropArea> texture_field;
    std::optional<DropArea> preview;
};

}  // namespace brinmote_editor
