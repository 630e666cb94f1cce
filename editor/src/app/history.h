#pragma once
// The undo history of the edited effect: whole `.particle` texts, one per step. An effect's text
// is well under a kilobyte, so keeping each step whole is cheap and undo can never apply a change
// wrongly; comparing texts decides whether anything changed.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace brinmote_editor {

// Steps kept before the oldest is dropped.
inline constexpr std::size_t history_limit = 1000;

// The layer a step concerns: the one selected before it (where undoing it lands) and after it
// (where redoing it lands).
struct StepLayers {
    std::size_t before = 0;
    std::size_t after = 0;
};

struct History {
    std::deque<std::string> steps;  // oldest first; never empty
    // The document each step belongs to, beside `steps`.
    std::deque<std::uint64_t> documents;
    // The layers each step concerns, beside `steps`.
    std::deque<StepLayers> layers;
    std::size_t current = 0;  // index of the step the effect is at
    std::size_t limit = history_limit;
};

// A history whose only step is `text`, of document `document`.
History start_history(std::string text, std::uint64_t document = 0);

// The text of the step the effect is at.
const std::string& current_text(const History& history);

// The document of the step the effect is at.
std::uint64_t current_document(const History& history);

// Adds `text` as the step after the current one when it differs from the current step's text.
// The steps that redo would have brought back are dropped, and the oldest step once there are
// more than `limit`. Says whether a step was added. `document` names the document the step
// belongs to (the editor's own numbering): a step of another document is added even when its
// text is the same, so that undo can go back to that document.
// `layers` is the layer selection the step concerns.
bool record(History& history, std::string text, std::uint64_t document = 0, StepLayers layers = {});

// The layer selection that the last undo (redo) moved to: the selection before the step it
// took back (after the step it brought back).
std::size_t undone_layer(const History& history);
std::size_t redone_layer(const History& history);

bool can_undo(const History& history);
bool can_redo(const History& history);

// Moves one step back (or forward) and gives that step's text; nothing when there is no such
// step.
std::optional<std::string_view> undo(History& history);
std::optional<std::string_view> redo(History& history);

}  // namespace brinmote_editor
