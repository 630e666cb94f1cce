/*
 * Compares the new view with the last pass's, checking that one exists before dereferencing it.
 */
#include "editor/src/app/pass_reuse.h"

namespace brinmote_editor {

bool needs_new_pass(const std::optional<PassView>& last, const PassView& now,
                    bool particles_moved) {
    return particles_moved || !last || *last != now;
}

}  // namespace brinmote_editor
