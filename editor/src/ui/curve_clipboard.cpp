/*
 * Turns a curve or a gradient into one line of text and back. Copying joins a key word, a space
 * and the output of to_text. Pasting runs in stages: last_value picks the line, pasted_entries
 * hands its value to a reader and turns a skipped token or an empty result into a PasteRefusal,
 * and only a complete set of entries reaches from_keys or from_stops. paste_refusal_text then
 * words the refusal for the user.
 */
#include "editor/src/ui/curve_clipboard.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/src/locale/locale.h"
#include "header_parsing/unicode_space.h"
#include "src/effect/list_values.h"
#include "src/effect/particle_effect.h"

namespace brinmote_editor {
namespace {

// Copy writes these words and Paste looks for them, so changing one changes both sides, and text
// copied before the change no longer pastes.
constexpr std::string_view k_curve_key = "curve";
constexpr std::string_view k_gradient_key = "gradient";

// The value of the last line of `text` whose key is `key`; as in a file, a later line wins.
std::optional<std::string_view> last_value(std::string_view text, std::string_view key) {
    std::optional<std::string_view> value;
    for (std::size_t start = 0; start < text.size();) {
        // Without a further line break find gives npos, which min cuts to the end of the text.
        // start then passes text.size() and the loop ends, so a last line without a break is still
        // read.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = header_parsing::trim(text.substr(start, end - start));
        start = end + 1;
        if (const auto key_line = brinmote::split_key_line(line);
            key_line && key_line->key == key) {
            value = key_line->value;
        }
    }
    return value;
}

}  // namespace

std::string curve_line(const brinmote::Curve& curve) {
    std::string line(k_curve_key);
    line += ' ';
    line += brinmote::to_text(curve);
    return line;
}

std::string gradient_line(const brinmote::Gradient& gradient) {
    std::string line(k_gradient_key);
    line += ' ';
    line += brinmote::to_text(gradient);
    return line;
}

namespace {

// The entries `read` reads from the value of the last `key` line of `text`, or why there are
// none to take.
template <typename Read>
auto pasted_entries(std::string_view text, std::string_view key, Read read)
    -> std::expected<decltype(read(std::string_view{}, brinmote::SkippedToken{})), PasteRefusal> {
    const auto value = last_value(text, key);
    if (!value) {
        return std::unexpected(PasteRefusal{});
    }
    std::optional<std::string> skipped;
    auto entries = read(*value, [&skipped](std::string_view token) {
        // The reader reports the tokens it passes over. Only the first is kept, as a copy, because
        // the refusal carries it out of this function.
        if (!skipped) {
            skipped = std::string(token);
        }
    });
    if (skipped) {
        return std::unexpected(PasteRefusal{std::move(*skipped)});
    }
    if (entries.empty()) {
        // Nothing was skipped, so there is no bad token to name, and the refusal is the same empty
        // one as for a missing line.
        return std::unexpected(PasteRefusal{});
    }
    return entries;
}

}  // namespace

std::expected<brinmote::Curve, PasteRefusal> pasted_curve(std::string_view text) {
    auto keys = pasted_entries(text, k_curve_key,
                               [](std::string_view value, const brinmote::SkippedToken& skipped) {
                                   return brinmote::read_curve_keys(value, skipped);
                               });
    if (!keys) {
        return std::unexpected(std::move(keys.error()));
    }
    return brinmote::Curve::from_keys(std::move(*keys));
}

std::expected<brinmote::Gradient, PasteRefusal> pasted_gradient(std::string_view text) {
    auto stops = pasted_entries(text, k_gradient_key,
                                [](std::string_view value, const brinmote::SkippedToken& skipped) {
                                    return brinmote::read_gradient_stops(value, skipped);
                                });
    if (!stops) {
        return std::unexpected(std::move(stops.error()));
    }
    return brinmote::Gradient::from_stops(std::move(*stops));
}

std::string paste_refusal_text(const PasteRefusal& refusal, bool gradient) {
    if (refusal.token.empty()) {
        return std::string(t(gradient ? "status_paste_no_gradient" : "status_paste_no_curve"));
    }
    std::string text(t(gradient ? "status_paste_bad_stop" : "status_paste_bad_key"));
    // Only the first placeholder is filled; a message without one is returned as it stands,
    // without the token.
    const std::size_t at = text.find("{}");
    if (at != std::string::npos) {
        text.replace(at, 2, refusal.token);
    }
    return text;
}

}  // namespace brinmote_editor
