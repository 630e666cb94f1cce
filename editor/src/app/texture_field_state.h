#pragma once

#include <string>
#include <vector>

namespace brinmote_editor {

// What the texture controls keep between frames.
struct TextureFieldState {
    // The image files the texture list offers, read from the effect's folder when it opens.
    std::vector<std::string> files;
    // The path field's text while the user types in it; the effect takes it when the field is
    // left, so that no half-typed name is loaded (and reported) on the way.
    std::string typed;
    bool typing = false;
};

}  // namespace brinmote_editor
