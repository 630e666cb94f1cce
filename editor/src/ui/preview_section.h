#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// The preview's own settings (motion, wind, background, axes, camera reset). They are never
// saved: nothing here touches the document or reports a change of the effect.
void preview_section(Editor& editor);

}  // namespace brinmote_editor
