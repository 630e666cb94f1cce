/*
 * Converts between an effect's text and a list of layers holding keyed entries, and offers the
 * lookups and names used to compare two such lists. An effect is first written as text, then read
 * line by line, with the headers met so far giving each key its section. Writing entries out goes
 * the other way and emits just the headers needed to get from one section to the next. The lone
 * flag must match the layers: it decides whether layer headers are written.
 */
#include "src/effect_changes/effect_entries.h"

#include <algorithm>

namespace effect_changes {
namespace {

constexpr std::string_view layer_header = "# layer ";

// The number of "#" a header line starts with; 0 for a key line.
std::size_t header_depth(std::string_view line) {
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '#') {
        ++depth;
    }
    return depth;
}

std::string_view header_name(std::string_view line, std::size_t depth) {
    line.remove_prefix(depth);
    while (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    return line;
}

}  // namespace

EffectEntries effect_entries(const brinmote::LayeredEffect& effect) {
    return text_entries(brinmote::to_text(effect));
}

EffectEntries text_entries(std::string_view text) {
    EffectEntries result;
    // The header has to open a line, either at the very start or after a newline, so "# layer "
    // inside a value does not count.
    result.lone = !text.starts_with(layer_header) &&
                  text.find("\n" + std::string(layer_header)) == std::string_view::npos;
    if (result.lone) {
        result.layers.emplace_back();
    }
    std::vector<std::string> section;
    std::size_t line_number = 0;
    // The line number advances in the loop header so that skipped lines count too. A last line
    // without a newline ends at text.size(), which puts `start` past the end and stops the loop.
    for (std::size_t start = 0; start < text.size(); ++line_number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        // Tested before the section headers, since a layer header also starts with "#" and would
        // otherwise be taken for a section of depth 1.
        if (!result.lone && line.starts_with(layer_header)) {
            LayerEntries layer;
            layer.name = std::string(line.substr(layer_header.size()));
            layer.first_line = line_number;
            result.layers.push_back(std::move(layer));
            section.clear();
        } else if (result.layers.empty()) {
            continue;  // nothing of the writer's stands before the first layer
        } else if (const std::size_t depth = header_depth(line); depth > 0) {
            // Keeps the levels above the new header. Under size and curve, "# emit" cuts to
            // nothing and gives emit; under size, "## curve" keeps size and gives size, curve.
            section.resize(std::min(section.size(), depth - 1));
            section.emplace_back(header_name(line, depth));
        } else {
            // Splits at the first space, so a value may hold spaces itself. Without a space,
            // substr takes the whole line as the key and the value is empty.
            const std::size_t space = line.find(' ');
            Entry entry;
            entry.section = section;
            entry.key = std::string(line.substr(0, space));
            entry.value =
                space == std::string_view::npos ? "" : std::string(line.substr(space + 1));
            entry.line = line_number;
            const auto& entries = result.layers.back().entries;
            // Counted before the entry is added, so the first "rate" in a section gets 1 and the
            // second gets 2.
            entry.occurrence =
                1 + static_cast<std::size_t>(std::ranges::count_if(entries, [&](const Entry& e) {
                    return e.key == entry.key && e.section == entry.section;
                }));
            result.layers.back().entries.push_back(std::move(entry));
        }
        // Empty lines never get here, so blank lines after a layer stay outside its range.
        result.layers.back().end_line = line_number + 1;
    }
    return result;
}

std::string entries_text(const EffectEntries& entries) {
    std::string out;
    for (const LayerEntries& layer : entries.layers) {
        if (!entries.lone) {
            out += std::string(layer_header) + layer.name + '\n';
        }
        std::vector<std::string> section;
        for (const Entry& entry : layer.entries) {
            if (entry.section != section) {
                // Headers for each level from the first that differs; a section met again is
                // opened again, which the reader takes as the same section.
                std::size_t same = 0;
                while (same < section.size() && same < entry.section.size() &&
                       section[same] == entry.section[same]) {
                    ++same;
                }
                // The target is a parent of the current section, or the part they share is all of
                // it, so no header would be written and the key would land in the deeper section.
                // From size, curve back to size, `same` drops from 1 to 0 and "# size" is written
                // again.
                if (same == entry.section.size() && same > 0) {
                    --same;  // back up to a section above: reopen it
                }
                // Going from size to size, curve leaves `same` at 1, so just "## curve" is
                // written.
                for (std::size_t depth = same; depth < entry.section.size(); ++depth) {
                    out += '\n' + std::string(depth + 1, '#') + ' ' + entry.section[depth] + '\n';
                }
                section = entry.section;
            }
            out += entry_line(entry) + '\n';
        }
        out += '\n';
    }
    return out;
}

std::string entry_name(const Entry& entry) {
    std::string name;
    for (const std::string& part : entry.section) {
        name += part + '.';
    }
    name += entry.key;
    if (entry.occurrence > 1) {
        name += '#' + std::to_string(entry.occurrence);
    }
    return name;
}

std::string entry_line(const Entry& entry) {
    // An empty value leaves a trailing space, which text_entries reads back as the same key with
    // an empty value.
    return entry.key + ' ' + entry.value;
}

void name_lone_layers(EffectEntries& a, EffectEntries& b) {
    // Two lone effects stay lone and two with headers keep their names; a name is needed just when
    // the forms differ.
    if (a.lone == b.lone) {
        return;
    }
    for (EffectEntries* effect : {&a, &b}) {
        if (effect->lone) {
            effect->lone = false;
            for (LayerEntries& layer : effect->layers) {
                layer.name = "layer 1";
            }
        }
    }
}

EffectEntries no_entries_like(const EffectEntries& other) {
    EffectEntries none;
    none.lone = other.lone;
    // Gives the lone form its one layer, so code that takes layers.front() of a lone effect still
    // works.
    if (other.lone) {
        none.layers.emplace_back();
    }
    return none;
}

const LayerEntries* find_layer(const EffectEntries& effect, std::string_view name) {
    // Returns the first match if a name occurs twice. The pointer leads into effect.layers and
    // lasts until that vector changes.
    const auto found = std::ranges::find(effect.layers, name, &LayerEntries::name);
    return found == effect.layers.end() ? nullptr : &*found;
}

const Entry* find_entry(const LayerEntries& layer, const Entry& entry) {
    // Compares section, key and occurrence but not value or line, so an entry from one effect
    // finds its counterpart in another.
    const auto found =
        std::ranges::find_if(layer.entries, [&](const Entry& e) { return e.same_key(entry); });
    return found == layer.entries.end() ? nullptr : &*found;
}

}  // namespace effect_changes
