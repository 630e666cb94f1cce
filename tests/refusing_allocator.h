#pragma once
// A global operator new that refuses blocks above a limit, as a machine without that much memory
// would, so that running out of memory is tested without allocating gigabytes. Link
// refusing_allocator.cpp into a test executable of its own: it replaces operator new for the
// whole program.

#include <cstddef>
#include <limits>

namespace refusing_allocator {

inline constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

// Blocks larger than `bytes` throw std::bad_alloc from now on; `no_limit` lifts the limit.
void refuse_above(std::size_t bytes);

}  // namespace refusing_allocator
