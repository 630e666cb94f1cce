#include "editor/src/app/history.h"

#include <cassert>
#include <utility>

namespace brinmote_editor {

History start_history(std::string text) {
    History history;
    history.steps.push_back(std::move(text));
    return history;
}

const std::string& current_text(const History& history) {
    assert(history.current < history.steps.size() && "the current step lies outside the history");
    return history.steps[history.current];
}

bool record(History& history, std::string text) {
    if (text == current_text(history)) {
        return false;
    }
    history.steps.erase(history.steps.begin() + std::ptrdiff_t(history.current) + 1,
                        history.steps.end());
    history.steps.push_back(std::move(text));
    while (history.steps.size() > history.limit && history.steps.size() > 1) {
        history.steps.pop_front();
    }
    history.current = history.steps.size() - 1;
    return true;
}

bool can_undo(const History& history) {
    return history.current > 0;
}

bool can_redo(const History& history) {
    return history.current + 1 < history.steps.size();
}

std::optional<std::string_view> undo(History& history) {
    if (!can_undo(history)) {
        return std::nullopt;
    }
    --history.current;
    return current_text(history);
}

std::optional<std::string_view> redo(History& history) {
    if (!can_redo(history)) {
        return std::nullopt;
    }
    ++history.current;
    return current_text(history);
}

}  // namespace brinmote_editor
