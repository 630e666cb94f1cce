#pragma once

namespace motestudio {

// The window's contents until the editor application takes the root region over: the dressed
// control panel on the left and an empty preview area. Call inside the root region.
void placeholder_ui();

}  // namespace motestudio
