/*
 * Keeps undo steps as three parallel deques of texts, documents and layer selections, with one
 * index marking the step shown. start_history makes the first step, record cuts off whatever lies
 * after the index and appends, and undo and redo only move the index. undone_layer and
 * redone_layer read the index as those moves leave it, so they are called afterwards.
 */
#include "editor/src/app/history.h"

#include <cassert>
#include <utility>

namespace brinmote_editor {

History start_history(std::string text, std::uint64_t document) {
    History history;
    history.steps.push_back(std::move(text));
    history.documents.push_back(document);
    history.layers.push_back({});
    return history;
}

const std::string& current_text(const History& history) {
    assert(history.current < history.steps.size() && "the current step lies outside the history");
    return history.steps[history.current];
}

std::uint64_t current_document(const History& history) {
    return history.current < history.documents.size() ? history.documents[history.current] : 0;
}

bool record(History& history, std::string text, std::uint64_t document, StepLayers layers) {
    if (text == current_text(history) && document == current_document(history)) {
        return false;
    }
    // A history built by hand may lack the documents; they are then all the first one.
    history.documents.resize(history.steps.size(), 0);
    history.layers.resize(history.steps.size());
    // With five steps and the current one at index 2, steps 3 and 4 go and the new one becomes
    // index 3. All three deques are cut alike, or their indices would stop matching.
    const auto after = std::ptrdiff_t(history.current) + 1;
    history.steps.erase(history.steps.begin() + after, history.steps.end());
    history.documents.erase(history.documents.begin() + after, history.documents.end());
    history.layers.erase(history.layers.begin() + after, history.layers.end());
    history.steps.push_back(std::move(text));
    history.documents.push_back(document);
    history.layers.push_back(layers);
    // The step just added survives even a limit of 0.
    while (history.steps.size() > history.limit && history.steps.size() > 1) {
        history.steps.pop_front();
        history.documents.pop_front();
        history.layers.pop_front();
    }
    history.current = history.steps.size() - 1;
    return true;
}

std::size_t undone_layer(const History& history) {
    // After an undo the step taken back sits just past the current one: going from 2 to 1 reads
    // layers[2].before.
    const std::size_t left = history.current + 1;
    return left < history.layers.size() ? history.layers[left].before : 0;
}

std::size_t redone_layer(const History& history) {
    return history.current < history.layers.size() ? history.layers[history.current].after : 0;
}

bool can_undo(const History& history) {
    return history.current > 0;
}

bool can_redo(const History& history) {
    return history.current + 1 < history.steps.size();
}

// The view points into the stored step and dangles once record drops that step.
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
