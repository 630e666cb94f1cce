#pragma once

namespace motestudio {

// The window's contents until the editor application takes the root region over: the dressed
// control panel on the left and an empty preview area. Call between NewFrame and Render.
void placeholder_ui();

// Begins the root layout region: a borderless window covering the whole display, without
// padding, in which the editor lays out its panel and preview. Pair with end_root_region.
void begin_root_region();
void end_root_region();

}  // namespace motestudio
