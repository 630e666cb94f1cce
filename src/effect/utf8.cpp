/*
 * Checks bytes for well-formed UTF-8 in one pass: the lead byte fixes the length of a sequence and
 * the range of its second byte, and the first malformed sequence ends the check. Empty input is
 * valid.
 */
#include "src/effect/utf8.h"

namespace brinmote {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const auto continuation = [&](std::size_t k) {
        // The index test comes first, so a sequence cut off by the end of the input fails without
        // a read past it.
        return k < bytes.size() && (at(k) & 0xC0) == 0x80;
    };
    while (i < bytes.size()) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;   // bounds of the second byte, excluding overlongs and
        unsigned char high = 0xBF;  // surrogates and code points above U+10FFFF
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // 0x80 to 0xBF cannot lead, 0xC0 and 0xC1 would only lead overlong forms, and 0xF5
            // upwards would pass U+10FFFF.
            return false;
        }
        // E0 80 80 fails here because 0x80 is below 0xA0, and ED A0 80, the surrogate U+D800,
        // because 0xA0 is above 0x9F.
        if (i + 1 >= bytes.size() || at(i + 1) < low || at(i + 1) > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!continuation(i + k)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

}  // namespace brinmote
