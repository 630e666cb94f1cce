#pragma once
// Paint callbacks: GPU drawing that runs inside the GUI's render pass, in a rectangle of the
// GUI. The editor's preview blit is one. A callback is added to an ImGui draw list; the GUI
// renderer calls prepare and finish_prepare before the pass and paint inside it, with the
// viewport set to the callback's rectangle in physical pixels and the scissor to its clip
// rectangle.

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/handles.h"

namespace motestudio {

struct PaintCallbackInfo {
    // The callback's rectangle in physical pixels of the target (x, y, width, height); the
    // viewport covers its part inside the target.
    float viewport_x = 0.0f, viewport_y = 0.0f, viewport_width = 0.0f, viewport_height = 0.0f;
    // The scissor in physical pixels (the draw list's clip rectangle inside the target).
    uint32_t clip_x = 0, clip_y = 0, clip_width = 0, clip_height = 0;
    float pixels_per_point = 1.0f;
    uint32_t target_width = 0, target_height = 0;
};

// The one interface of the program that is implemented by inheritance.
class PaintCallback {
  public:
    virtual ~PaintCallback() = default;

    // Before the GUI pass, once per frame: may record into `encoder` (the GUI's own encoder) or
    // return command buffers, which are submitted before the GUI's.
    virtual std::vector<gpu::CommandBuffer> prepare(WGPUDevice device, WGPUQueue queue,
                                                    WGPUCommandEncoder encoder) {
        (void)device, (void)queue, (void)encoder;
        return {};
    }
    // After every callback's prepare, in the same order.
    virtual std::vector<gpu::CommandBuffer> finish_prepare(WGPUDevice device, WGPUQueue queue,
                                                           WGPUCommandEncoder encoder) {
        (void)device, (void)queue, (void)encoder;
        return {};
    }
    // Records the drawing into the GUI pass. The renderer restores its own state afterwards.
    virtual void paint(const PaintCallbackInfo& info, WGPURenderPassEncoder pass) const = 0;
};

// One callback of a frame, as the draw command's user data points to it.
struct PaintCallbackEntry {
    ImVec2 min;  // the callback's rectangle in GUI points
    ImVec2 max;
    std::shared_ptr<PaintCallback> callback;
};

// Adds `callback` for the rectangle [min, max) (GUI points) to `draw_list`, clipped by the draw
// list's current clip rectangle. The entry lives until the context's next NewFrame.
void add_paint_callback(ImDrawList* draw_list, ImVec2 min, ImVec2 max,
                        std::shared_ptr<PaintCallback> callback);

// The entry of a draw command made by add_paint_callback; null for every other command.
const PaintCallbackEntry* paint_callback_entry(const ImDrawCmd& command);

}  // namespace motestudio
