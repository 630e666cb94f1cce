#pragma once
// The simulation step that `--dt` may ask for. Shorter steps take minutes to simulate a
// second; longer ones jump over an effect's whole life and overflow the step counts.

#include <string_view>

namespace mote_tool {

inline constexpr float k_shortest_step = 0.0001f;
inline constexpr float k_longest_step = 10.0f;

// Whether `dt` is a finite step within the bounds (NaN is not).
constexpr bool is_valid_step(float dt) {
    return dt >= k_shortest_step && dt <= k_longest_step;
}

// The start of the error for any other value.
inline constexpr std::string_view k_step_rule =
    "--dt must be a number of seconds from 0.0001 to 10";

}  // namespace mote_tool
