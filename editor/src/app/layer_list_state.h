#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace brinmote_editor {

// What the layer list keeps between frames: the row being renamed in place with the text typed
// so far, and whether the path field of "Import layers…" is open, with its text.
struct LayerListState {
    std::optional<std::size_t> renaming;
    std::string rename_text;
    bool rename_started = false;  // the name field is yet to take the keyboard
    bool import_open = false;
    std::string import_path;
};

}  // namespace brinmote_editor
