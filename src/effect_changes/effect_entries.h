#pragma once
// An effect as keyed entries: each line of its canonical text is a key in a section of a layer,
// with the rest of the line as its value. Values are the writer's own text, so two effects that
// read the same have the same entries whatever their files looked like ("1.0" and "1", lines in
// another order).

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/effect/layered_effect.h"

namespace effect_changes {

struct Entry {
    std::vector<std::string> section;  // the headers above the key, outermost first; empty at
                                       // the layer's top
    std::string key;                   // as written
    std::size_t occurrence = 1;        // 2, 3... for a key met again in the same section
    std::string value;                 // the rest of the line, as the writer wrote it
    std::size_t line = 0;              // where it stands in the text it was read from (from 0)

    bool same_key(const Entry& other) const {
        return key == other.key && occurrence == other.occurrence && section == other.section;
    }
    friend bool operator==(const Entry&, const Entry&) = default;
};

struct LayerEntries {
    std::string name;            // empty for the lone layer of a file without layer headers
    std::vector<Entry> entries;  // in the writer's order
    std::size_t first_line = 0;  // the layer's header, or its first line
    std::size_t end_line = 0;    // one past its last line that is not empty
};

struct EffectEntries {
    bool lone = true;  // written without layer headers: one layer, named ""
    std::vector<LayerEntries> layers;
};

// The entries of the effect's canonical text.
EffectEntries effect_entries(const brinmote::LayeredEffect& effect);

// The entries of text as the writer writes it (one "# layer NAME" header per layer, or none).
EffectEntries text_entries(std::string_view text);

// Text that the reader reads back as the effect of `entries` (not necessarily canonical).
std::string entries_text(const EffectEntries& entries);

// "emit.rate", "size.curve", "texture"; a repeated key adds "#2", "#3"...
std::string entry_name(const Entry& entry);

// The key's line as the writer writes it: "rate 80".
std::string entry_line(const Entry& entry);

// Where one of two effects has layer headers and the other not, the lone layer is compared
// under the name the reader gives a layer without one: "layer 1".
void name_lone_layers(EffectEntries& a, EffectEntries& b);

// What stands for a missing file beside `other`: no keys in a lone layer when `other` is lone,
// else no layers.
EffectEntries no_entries_like(const EffectEntries& other);

// The layer named `name`, or none.
const LayerEntries* find_layer(const EffectEntries& effect, std::string_view name);

// The entry with `entry`'s key, or none.
const Entry* find_entry(const LayerEntries& layer, const Entry& entry);

// `first` in its order with the items of `second` it lacks, each placed after the items it
// follows in `second` (and after the items of `first` alone that come next): the order in which
// two versions of a list are walked together.
template <class T, class Same>
std::vector<T> merged_order(const std::vector<T>& first, const std::vector<T>& second,
                            const Same& same) {
    std::vector<T> result = first;
    const auto index_in = [&](const std::vector<T>& list, const T& item) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (same(list[i], item)) {
                return std::optional<std::size_t>(i);
            }
        }
        return std::optional<std::size_t>();
    };
    std::size_t next = 0;  // where an item of `second` alone goes
    for (const T& item : second) {
        if (const auto found = index_in(result, item)) {
            next = std::max(next, *found + 1);
            continue;
        }
        while (next < result.size() && !index_in(second, result[next])) {
            ++next;
        }
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(next), item);
        ++next;
    }
    return result;
}

}  // namespace effect_changes
