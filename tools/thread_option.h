#pragma once
// The threads that `--threads` may ask for to share the particle work. The results are the same
// bits for every count; 1 runs every step on the main thread alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "src/effect/float_text.h"

namespace mote_tool {

inline constexpr std::uint64_t k_most_threads = 256;

// The count `text` asks for, or nothing when it is not a whole number from 1 to the most.
inline std::optional<std::size_t> read_threads(std::string_view text) {
    const std::optional<std::uint64_t> count = brinmote::read_u64(text);
    if (!count || *count == 0 || *count > k_most_threads) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*count);
}

// The start of the error for any other value.
inline constexpr std::string_view k_threads_rule = "--threads must be a whole number from 1 to 256";

}  // namespace mote_tool
