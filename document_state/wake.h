#pragma once

#include <functional>

namespace document_state {

// Called from a thread of the file code when something it did waits for the GUI thread's next
// frame (a file changed, a recovery copy was written), so that a frame loop resting until the
// next event wakes up. Must be safe to call from any thread; empty: nobody rests.
using Wake = std::function<void()>;

}  // namespace document_state
