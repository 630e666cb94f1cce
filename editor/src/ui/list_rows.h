#pragma once
// One frame of editing a sorted list (the size keys, the colour stops) through several widgets
// at once (the graph or strip and the rows): they all edit one working copy in the order the
// user sees, the model gets the sorted copy, and the order returns to the model's once nothing
// is held. The selected entry follows its entry through that sort.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "editor/src/app/list_edit_state.h"
#include "src/effect/total_order.h"

namespace brinmote_editor {

inline float entry_time(const brinmote::CurveKey& key) {
    return key.x;
}
inline float entry_time(const brinmote::GradientStop& stop) {
    return stop.t;
}

// The positions of `entries` in the model's order: a stable sort by time in the total order of
// floats, as `Curve::from_keys` and `Gradient::from_stops` sort.
template <typename Entry>
std::vector<std::size_t> sorted_order(const std::vector<Entry>& entries) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The usual case, checked first: a list of a million keys is drawn every frame.
    const auto earlier = [](const Entry& a, const Entry& b) {
        return brinmote::total_less(entry_time(a), entry_time(b));
    };
    if (std::ranges::is_sorted(entries, earlier)) {
        return order;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return brinmote::total_less(entry_time(entries[a]), entry_time(entries[b]));
    });
    return order;
}

template <typename Entry>
std::vector<Entry> sorted_entries(const std::vector<Entry>& entries) {
    if (std::ranges::is_sorted(entries, [](const Entry& a, const Entry& b) {
            return brinmote::total_less(entry_time(a), entry_time(b));
        })) {
        return entries;
    }
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : sorted_order(entries)) {
        sorted.push_back(entries[i]);
    }
    return sorted;
}

// Entries alike to the bit, so that a NaN read from a file does not make rows look stale.
template <typename Entry>
bool same_entries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    static_assert(std::is_trivially_copyable_v<Entry>);
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Entry)) == 0);
}

template <typename Entry>
bool same_entry(const Entry& a, const Entry& b) {
    static_assert(std::is_trivially_copyable_v<Entry>);
    return std::memcmp(&a, &b, sizeof(Entry)) == 0;
}

// The entries to show and edit this frame: those held from the last frame while sorting them
// still gives what the model holds (nothing else changed it meanwhile), else the model's own.
// A selection or a drag that no longer fits the list is dropped.
template <typename Entry>
std::vector<Entry> begin_list(ListEdit<Entry>& state, const std::vector<Entry>& model) {
    std::vector<Entry> entries = model;
    if (!state.held_rows.empty() && same_entries(sorted_entries(state.held_rows), model)) {
        entries = state.held_rows;
    } else {
        state.drag.reset();
    }
    if (state.selected && *state.selected >= entries.size()) {
        state.selected.reset();
    }
    if (state.drag && state.drag->index >= entries.size()) {
        state.drag.reset();
    }
    return entries;
}

// Keeps `entries` for the next frame while `held`, else lets the order go back to the model's,
// moving the selection along with its entry.
template <typename Entry>
void end_list(ListEdit<Entry>& state, std::vector<Entry> entries, bool held) {
    if (held) {
        state.held_rows = std::move(entries);
        return;
    }
    state.held_rows.clear();
    if (state.selected) {
        const std::vector<std::size_t> order = sorted_order(entries);
        const auto found = std::ranges::find(order, *state.selected);
        state.selected = static_cast<std::size_t>(found - order.begin());
    }
}

// Where "+ key" and "+ stop" put a new entry: halfway between the selected entry and the next
// one in time (the previous one for the last), or, with nothing selected or no other entry, in
// the middle of the widest gap that the entries leave in the particle's life [0, 1].
template <typename Entry>
float added_time(const std::vector<Entry>& entries, std::optional<std::size_t> selected) {
    if (selected && *selected < entries.size()) {
        const float from = entry_time(entries[*selected]);
        std::optional<float> next, previous;
        for (const Entry& entry : entries) {
            const float t = entry_time(entry);
            if (t > from && (!next || t < *next)) {
                next = t;
            }
            if (t < from && (!previous || t > *previous)) {
                previous = t;
            }
        }
        if (next || previous) {
            const float other = next ? *next : *previous;
            return from + (other - from) * 0.5f;
        }
    }
    std::vector<float> times = {0.0f, 1.0f};
    for (const Entry& entry : entries) {
        const float t = entry_time(entry);
        if (t > 0.0f && t < 1.0f) {
            times.push_back(t);
        }
    }
    std::sort(times.begin(), times.end());
    float start = 0.0f, widest = 0.0f;
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        if (times[i + 1] - times[i] > widest) {
            widest = times[i + 1] - times[i];
            start = times[i];
        }
    }
    return start + widest * 0.5f;
}

// Removes entry `index`, keeping the selection on the entry it was on (none when it was this).
template <typename Entry>
void remove_entry(std::vector<Entry>& entries, std::optional<std::size_t>& selected,
                  std::size_t index) {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (selected && *selected == index) {
        selected.reset();
    } else if (selected && *selected > index) {
        --*selected;
    }
}

}  // namespace brinmote_editor
