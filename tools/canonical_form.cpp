/*
 * Gets the canonical text of an effect by loading the bytes and storing the result, and finds the
 * first line where a file departs from it.
 */
#include "tools/canonical_form.h"

#include <algorithm>

#include "src/effect/layered_effect.h"
#include "src/effect_documents/particle_file_format.h"

namespace mote_tool {

std::string canonical_text(std::string_view bytes) {
    using Format = document_state::FileFormat<brinmote::LayeredEffect>;
    return Format::store(*Format::load(bytes, {}));
}

std::size_t first_non_canonical_line(std::string_view bytes) {
    const std::string canonical = canonical_text(bytes);
    if (canonical == bytes) {
        return 0;
    }
    // When `bytes` is a mere prefix of the canonical text, `differs` is its end, so the line
    // reported is the one where the text stops.
    const auto [differs, unused] = std::ranges::mismatch(bytes, canonical);
    return 1 + static_cast<std::size_t>(std::count(bytes.begin(), differs, '\n'));
}

}  // namespace mote_tool
