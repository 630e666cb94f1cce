#pragma once
// The toolkit reads each key as held or not once per frame. A key pressed and released between
// two frames (a quick tap while frames are slow, or a tool typing) would never be seen held, so
// Enter, Ctrl+S or Ctrl+Z could be lost. The latch lets such a release wait for one frame.

#include <bitset>
#include <vector>

namespace motestudio {

// Key codes the latch tracks (GLFW's codes run up to 348).
inline constexpr int k_latched_keys = 512;

struct KeyLatch {
    std::bitset<k_latched_keys> unseen_press;     // pressed since the current frame began
    std::bitset<k_latched_keys> release_waiting;  // released before a frame saw it held
    std::bitset<k_latched_keys> release_due;      // seen held by one frame: release next frame
};

// Whether a key event (press 1, release 0, repeat 2) goes on to the GUI now; a held-back
// release is handed out later by `begin_latched_frame`.
inline bool pass_key_event(KeyLatch& latch, int key, int action) {
    if (key < 0 || key >= k_latched_keys) {
        return true;
    }
    constexpr int k_release = 0, k_press = 1;
    if (action == k_press) {
        latch.unseen_press.set(std::size_t(key));
        // A new press outlives the releases held back for an earlier one.
        latch.release_waiting.reset(std::size_t(key));
        latch.release_due.reset(std::size_t(key));
        return true;
    }
    // While a press waits to be seen, every release waits with it: a modifier let go right after
    // a quick Ctrl+Z must still be held when the frame sees the Z.
    if (action == k_release && latch.unseen_press.any()) {
        latch.release_waiting.set(std::size_t(key));
        return false;
    }
    return true;
}

// Called as a frame begins: the keys whose held-back release is due now (their press was seen
// by the previous frame). The releases held back since go out at the next frame.
inline std::vector<int> begin_latched_frame(KeyLatch& latch) {
    std::vector<int> due;
    for (int key = 0; key < k_latched_keys; ++key) {
        if (latch.release_due.test(std::size_t(key))) {
            due.push_back(key);
        }
    }
    latch.release_due = latch.release_waiting;
    latch.release_waiting.reset();
    latch.unseen_press.reset();
    return due;
}

}  // namespace motestudio
