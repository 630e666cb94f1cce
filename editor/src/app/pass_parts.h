#pragma once
// A preview pass spread over frames. On a software GPU one pass of many large particles can take
// seconds, and the frame that submits it waits for it when it is presented; so a pass that
// takes longer than a frame may is drawn in parts, one part per preview frame, into a target of
// its own, while the preview shows the last complete image. A part's size follows what parts
// cost so far: its share of a frame stays near the budget whatever the whole pass costs.

#include <array>
#include <cstdint>
#include <optional>

#include "editor/src/app/pass_reuse.h"
#include "editor/src/scene/preview_scene.h"

namespace brinmote_editor {

// What one part may take of a frame, seconds: with the GUI's own work a frame stays within the
// preview's budget, so that a click is answered in a few frames.
inline constexpr float k_part_budget = 0.03f;
// The fewest instances a part draws, so that a pass always gets on.
inline constexpr std::uint32_t k_least_part = 16;
// Weight each earlier measurement keeps when a new one comes.
inline constexpr float k_part_memory = 0.8f;

// What parts cost so far. A part's span (from its submission to the next frame) is the rest of
// the frame, the same whatever the part, and the part's own work, which grows with its
// instances: the two are told apart by a least-squares line over the measurements (the older
// ones weighing less), so that a slow GUI never makes parts small.
struct PassParts {
    std::optional<std::uint32_t> last;  // instances the last part drew, until its span is known
    // The weighted sums of the measurements: weight, instances, spans, their squares and
    // products.
    double weight = 0.0;
    double instances = 0.0;
    double spans = 0.0;
    double instances_squared = 0.0;
    double products = 0.0;
    float rest = 0.0f;          // the span without the part, seconds
    float per_instance = 0.0f;  // the part's seconds per instance; 0 while none is known
    // The last part whose span is known: its instances and its span.
    std::uint32_t measured = 0;
    float measured_span = 0.0f;
    // Every pass is drawn whole, to compare with (the cadence alone then answers a slow pass).
    bool whole = false;

    friend bool operator==(const PassParts&, const PassParts&) = default;
};

// At the start of the frame after one that drew a part: `after` seconds passed since the part
// was submitted (the GPU's work for it, which a software GPU does before the frame is shown,
// and the rest of that frame).
void part_finished(PassParts& parts, float after);

// How many of the `left` instances the next part draws: as many as fit the budget (all of them
// until a cost is known), at least `k_least_part`, and after a part that took longer than the
// budget at most twice that part's, so that a cost misjudged low never makes one frame slow.
std::uint32_t next_part(const PassParts& parts, std::uint32_t left);

// The pass being drawn: what it shows and how, as it was when its first part was drawn, and how
// far it got.
struct PassInProgress {
    std::optional<PassView> view;  // empty: nothing may rely on the image showing anything
    PixelSize target;
    float scale = 1.0f;
    std::array<float, 3> background = {0.0f, 0.0f, 0.0f};
    bool veil = false;
    bool grid = false;
    bool outline = false;
    bool axes = false;
    std::uint32_t drawn = 0;  // instances drawn so far
    std::uint32_t total = 0;
    bool in_parts = false;  // drawn over several frames, into a target of its own
    // What the particles look like changed after its instances were written: the image is
    // shown once complete, but does not count as showing the present state.
    bool stale = false;
};

}  // namespace brinmote_editor
