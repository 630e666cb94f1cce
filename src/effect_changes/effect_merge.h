#pragma once
// The three-way merge of effects by key, per layer and section, not by line: a key changed on
// one side only takes that side's value; changed alike on both, that value; changed differently
// on both, a conflict. Layers are matched by name: one added on either side is kept (added on
// both with the same name but other keys, both are kept, the second under a new name); one
// removed on a side and untouched on the other is removed; removed on one side and changed on
// the other, a conflict around the whole layer. A new order of the layers on one side is taken.

#include <string>

#include "src/effect/layered_effect.h"
#include "src/effect_changes/effect_entries.h"

namespace effect_changes {

struct MergeResult {
    // The merged effect's canonical text. Each conflict is written as git writes one, around
    // the one key line (or the one layer) it concerns:
    //   <<<<<<< ours
    //   rate 80
    //   =======
    //   rate 120
    //   >>>>>>> theirs
    // A side without the key (or layer) has nothing between its markers.
    std::string text;
    std::size_t conflicts = 0;
};

MergeResult merge_effects(const brinmote::LayeredEffect& base, const brinmote::LayeredEffect& ours,
                          const brinmote::LayeredEffect& theirs);

}  // namespace effect_changes
