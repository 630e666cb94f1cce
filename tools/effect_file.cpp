/*
 * Reads an effect file once and returns its bytes together with the effect parsed from them; a
 * failed read is passed on as its reason before any parsing.
 */
#include "tools/effect_file.h"

#include "src/effect_documents/particle_file_format.h"
#include "tools/file_text.h"

namespace mote_tool {

std::expected<EffectFile, std::string> read_effect_file(const std::string& path) {
    auto bytes = read_file_text(path);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    // Parsing comes before the return, which moves `*bytes` away.
    brinmote::LayeredEffect effect =
        *document_state::FileFormat<brinmote::LayeredEffect>::load(*bytes, path);
    return EffectFile{std::move(*bytes), std::move(effect)};
}

}  // namespace mote_tool
