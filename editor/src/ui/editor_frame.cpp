#include "editor/src/ui/editor_frame.h"

#include "editor/src/ui/build_ui.h"
#include "editor/src/ui/file_dialog_view.h"
#include "editor/src/ui/file_menu.h"
#include "editor/src/ui/gui_activity.h"
#include "editor/src/ui/preview_view.h"
#include "editor/src/ui/root_background.h"

namespace brinmote_editor {

void build_editor_frame(EditorApp& app) {
    app.take_outside_changes();
    app.take_live_sizes();
    app.editor().drop_areas = {};  // laid out again below
    file_menu(app);
    // Also takes the shortcuts and records the frame's finished gesture as an undo step.
    app.controls_built(build_ui(app.editor()));
    file_dialog_window(app.editor().chooser.dialog);
    app.take_chooser_answer();
    app.follow_texture_file();
    const float frame_time = app.advance_clock();
    const std::optional<ScreenRect> shown =
        preview_view(app.preview(), app.editor(), frame_time, app.frame_start());
    // Where a dropped image becomes the texture, besides the texture field.
    app.editor().drop_areas.preview =
        shown ? std::optional(DropArea{shown->min.x, shown->min.y, shown->max.x, shown->max.y})
              : std::nullopt;
    // The window draws no background of its own; the preview's image covers its part.
    paint_background_around(shown);
    app.gui_busy(gui_busy());
}

}  // namespace brinmote_editor
