#pragma once

// How far each field of the effect moves under the pointer and how far a typed value may go,
// in one table. The drag range is where a slider's ends lie; a value typed into the field may
// pass it up to the valid bounds, which keep the simulation sound. Values read from a file are
// shown as they are, even outside both.

#include <array>
#include <limits>
#include <string_view>

#include "editor/src/ui/widgets.h"
#include "src/effect/spawn.h"

namespace brinmote_editor {

struct FieldRangeRow {
    std::string_view field;
    FieldRange range;
};

namespace field_bounds {
// Any finite float.
inline constexpr double any = std::numeric_limits<float>::max();
// A particle lives at least this long; the spawner would raise a shorter lifetime to it anyway.
inline constexpr double min_lifetime = brinmote::min_lifetime;
// The most particles one emitter may hold, and so the largest burst that can all be alive.
inline constexpr double max_particles = 10'000'000;
// More cells per side than any sprite sheet uses; a typo such as 1600 stays harmless.
inline constexpr double max_sheet_cells = 256;
}  // namespace field_bounds

// clang-format off
inline constexpr std::array k_field_ranges = {
    //            field             drag min  drag max   valid min                   valid max
    FieldRangeRow{"rate",           {0.0,     400.0,     0.0,                        field_bounds::any}},
    FieldRangeRow{"rate_distance",  {0.0,     200.0,     0.0,                        field_bounds::any}},
    FieldRangeRow{"lifetime_min",   {0.05,    4.0,       field_bounds::min_lifetime, field_bounds::any}},
    FieldRangeRow{"lifetime_max",   {0.05,    4.0,       field_bounds::min_lifetime, field_bounds::any}},
    FieldRangeRow{"speed_min",      {0.0,     12.0,      0.0,                        field_bounds::any}},
    FieldRangeRow{"speed_max",      {0.0,     12.0,      0.0,                        field_bounds::any}},
    FieldRangeRow{"gravity",        {-20.0,   20.0,      -field_bounds::any,         field_bounds::any}},
    FieldRangeRow{"drag",           {0.0,     5.0,       0.0,                        field_bounds::any}},
    FieldRangeRow{"spin",           {-12.0,   12.0,      -field_bounds::any,         field_bounds::any}},
    FieldRangeRow{"max_particles",  {1.0,     100000.0,  1.0,                        field_bounds::max_particles}},
    // A burst larger than max_particles is cut at max_particles by the spawner; the field does
    // not follow max_particles, so that editing one never rewrites the other.
    FieldRangeRow{"burst",          {0.0,     1000.0,    0.0,                        field_bounds::max_particles}},
    FieldRangeRow{"duration",       {0.05,    10.0,      0.0,                        field_bounds::any}},
    FieldRangeRow{"sheet_cells",    {1.0,     16.0,      1.0,                        field_bounds::max_sheet_cells}},
    FieldRangeRow{"radius",         {0.0,     3.0,       0.0,                        field_bounds::any}},
    FieldRangeRow{"cone_angle",     {0.0,     90.0,      0.0,                        180.0}},
    FieldRangeRow{"box_size",       {0.0,     5.0,       0.0,                        field_bounds::any}},
    FieldRangeRow{"line_length",    {0.0,     8.0,       0.0,                        field_bounds::any}},
    FieldRangeRow{"rect_size",      {0.0,     8.0,       0.0,                        field_bounds::any}},
    FieldRangeRow{"key_time",       {0.0,     1.0,       0.0,                        1.0}},
    FieldRangeRow{"key_size",       {0.0,     8.0,       0.0,                        field_bounds::any}},
    FieldRangeRow{"stop_time",      {0.0,     1.0,       0.0,                        1.0}},
};
// clang-format on

// The row of `field`; a name missing from the table does not compile where it is used in a
// constant expression.
consteval FieldRange field_range(std::string_view field) {
    for (const FieldRangeRow& row : k_field_ranges) {
        if (row.field == field) {
            return row.range;
        }
    }
    throw "no such field in k_field_ranges";
}

}  // namespace brinmote_editor
