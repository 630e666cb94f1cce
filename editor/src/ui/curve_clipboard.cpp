#include "editor/src/ui/curve_clipboard.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "header_parsing/unicode_space.h"
#include "src/effect/list_values.h"
#include "src/effect/particle_effect.h"

namespace brinmote_editor {
namespace {

constexpr std::string_view k_curve_key = "curve";
constexpr std::string_view k_gradient_key = "gradient";

// The value of the last line of `text` whose key is `key`; as in a file, a later line wins.
std::optional<std::string_view> last_value(std::string_view text, std::string_view key) {
    std::optional<std::string_view> value;
    for (std::size_t start = 0; start < text.size();) {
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

std::optional<brinmote::Curve> pasted_curve(std::string_view text) {
    const auto value = last_value(text, k_curve_key);
    if (!value) {
        return std::nullopt;
    }
    std::vector<brinmote::CurveKey> keys = brinmote::read_curve_keys(*value);
    if (keys.empty()) {
        return std::nullopt;
    }
    return brinmote::Curve::from_keys(std::move(keys));
}

std::optional<brinmote::Gradient> pasted_gradient(std::string_view text) {
    const auto value = last_value(text, k_gradient_key);
    if (!value) {
        return std::nullopt;
    }
    std::vector<brinmote::GradientStop> stops = brinmote::read_gradient_stops(*value);
    if (stops.empty()) {
        return std::nullopt;
    }
    return brinmote::Gradient::from_stops(std::move(stops));
}

}  // namespace brinmote_editor
