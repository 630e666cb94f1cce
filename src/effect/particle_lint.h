#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinmote {

// One line that the reader ignores, in part or whole, or whose value falls back.
struct LintFinding {
    std::size_t line = 0;  // 1-based
    std::string message;

    friend bool operator==(const LintFinding&, const LintFinding&) = default;
};

// Reads `text` exactly as `LayeredEffect::parse` does and lists, in line order, everything
// that the reader ignores or replaces by a fallback value.
std::vector<LintFinding> lint_particle(std::string_view text);

// The first `limit` findings of `lint_particle`, and how many more there are: a file of
// millions of bad lines is reported in memory of its own size, not gigabytes of messages.
struct LintReport {
    std::vector<LintFinding> findings;
    std::size_t more = 0;
};
LintReport lint_particle(std::string_view text, std::size_t limit);

// The line (1-based) of the `texture` setting the reader takes for the first layer, the last
// one in it; 0 when there is none. Whether the texture can be drawn is for whoever knows where its
// file is.
std::size_t texture_line(std::string_view text);

// The same for each layer the reader gives, in layer order (one entry for a file without layers).
std::vector<std::size_t> layer_texture_lines(std::string_view text);

// Why `bytes` should not be overwritten with an effect's text unless the user insists, if they
// look like something else: they are not UTF-8 (a picture), or the reader takes fewer of their
// lines as keys, whatever the values, than it ignores whole (a letter, a README or a script
// whose heading or comment happens to name a section). Such bytes read as the default effect or
// close to it, so writing the effect back would lose them. Empty text is an effect.
std::optional<std::string> not_an_effect(std::string_view bytes);

}  // namespace brinmote
