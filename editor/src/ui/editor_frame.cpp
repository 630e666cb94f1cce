#include "editor/src/ui/editor_frame.h"

#include "editor/src/ui/build_ui.h"
#include "editor/src/ui/file_dialog_view.h"
#include "editor/src/ui/file_menu.h"
#include "editor/src/ui/preview_view.h"
#include "editor/src/ui/root_background.h"

namespace brinmote_editor {

void build_editor_frame(EditorApp& app) {
    app.take_outside_changes();
    app.take_live_sizes();
    file_menu(app);
    // Also takes the shortcuts and records the frame's finished gesture as an undo step.
    app.controls_built(build_ui(app.editor()));
    file_dialog_window(app.editor().chooser.dialog);
    app.take_chooser_answer();
    app.follow_texture_file();
    const float frame_time = app.advance_clock();
    // The window draws no background of its own; the preview's image covers its part.
    paint_background_around(
        preview_view(app.preview(), app.editor(), frame_time, app.frame_start()));
}

}  // namespace brinmote_editor
