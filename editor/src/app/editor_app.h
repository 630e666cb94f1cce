#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document_state/wake.h"
#include "editor/src/app/editor.h"
#include "editor/src/app/live_sizes.h"
#include "editor/src/app/preview.h"
#include "editor/src/app/recovery_session.h"
#include "gpu/handles.h"

namespace brinmote_editor {

// The editor as one object: the edited document with its view settings, its recovery copies and
// the preview that plays it. The shell creates it once and builds each frame with
// `build_editor_frame` (ui/editor_frame.h), which calls the steps below in order.
class EditorApp {
  public:
    // Sets up the preview for targets of `format` (the surface's), plays the default effect and
    // starts the preview emitter at the origin.
    EditorApp(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format);

    // Opens a file chosen outside the user interface (the command line). The path field shows
    // `path` whatever the outcome; a path without a file starts the default effect to be saved
    // there ("New file: <path>"); another failure is reported on the status line and keeps the
    // current document. The opened file starts a fresh undo history; unsaved changes an earlier
    // run left for the file (also for a missing file) are restored over it in the next frame.
    void open(const std::filesystem::path& path);

    // The File commands on the document (see file_commands.h); the preview plays the result
    // from the next frame on.
    void new_effect();
    void open_file(const std::filesystem::path& typed);
    void open_recent(const std::filesystem::path& file);
    // Files dropped on the window with the pointer at (x, y) in points (see drop.h).
    void dropped(const std::vector<std::filesystem::path>& files, float x, float y);
    // Quit: the shell closes the window as on a close, keeping unsaved changes.
    void quit() { editor_.quit_requested = true; }
    // Acts on the file chooser's answer once it has one (opens, saves or imports the path).
    void take_chooser_answer();

    // The window is closing: unsaved changes are kept as a recovery copy, written before this
    // returns. The error says which copy could not be written and why.
    std::expected<void, std::string> close();

    // Plays a copy of the document's effect, capped at the particle budget, in the preview;
    // says so on the status line when the cap starts to apply.
    void register_effect();

    // The steps of a frame, in this order.
    // Seconds since the last frame. Measured every frame, so time spent with the preview hidden
    // is skipped, not accumulated.
    float advance_clock();
    // A recovery copy waiting to be restored, and the file changed on disk.
    void take_outside_changes();
    // A few live particles for the size graph, while the overlay is shown and stays cheap.
    void take_live_sizes();
    // After the controls were built: the preview gets the edited effect and the recovery writer
    // the edited text.
    void controls_built(bool edited);
    // The image files the layers' textures name, with what the status line says of them.
    void follow_texture_file();

    // Resting between frames. The frame loop may wait for an event instead of drawing the next
    // frame while `wants_frames` is false, but no longer than until `next_timed_frame`; after a
    // wait it calls `rested`. The threads that watch files, write recovery copies and decode
    // images call `wake` (from any thread) when their work waits for a frame.
    void wake_with(document_state::Wake wake);
    // At the end of a frame: whether the next one is needed at once, because the preview plays
    // or changes (see `Preview::wants_frames`), the GUI took input or holds something (see
    // `gui_busy`), or a recovery copy waits to be restored.
    bool wants_frames() const;
    // When a frame is due by the clock alone: the next periodic recovery write, a broken
    // texture file's grace running out. None when nothing is timed.
    std::optional<std::chrono::steady_clock::time_point> next_timed_frame() const;
    // Set by the frame's GUI: it took input this frame or holds something.
    void gui_busy(bool busy) { gui_busy_ = busy; }
    // The loop waited since the last frame: that time is not counted as frame time.
    void rested();

    Editor& editor() { return editor_; }
    const Editor& editor() const { return editor_; }
    Preview& preview() { return preview_; }
    // When the frame that is running started (by the preview's clock).
    std::chrono::steady_clock::time_point frame_start() const { return last_frame_; }

    // For tests: the state behind the calls above, to set up and inspect.
    struct Seam {
        RecoverySession& recovery;
        std::chrono::steady_clock::time_point& last_frame;
        PreviewState& preview;
    };
    struct ConstSeam {
        const RecoverySession& recovery;
        const std::chrono::steady_clock::time_point& last_frame;
        const PreviewState& preview;
    };
    Seam seam() { return {recovery_, last_frame_, preview_.state_for_tests()}; }
    ConstSeam seam() const { return {recovery_, last_frame_, preview_.state_for_tests()}; }

  private:
    Editor editor_;
    Preview preview_;
    std::chrono::steady_clock::time_point last_frame_;
    // Recovery copies of unsaved changes, written off the frame.
    RecoverySession recovery_;
    // What the status line was last told about the texture's file (cleared once the file
    // loads, if the line still says it).
    std::string texture_status_;
    // The recent-files list on disk, and the file last recorded in it.
    std::filesystem::path recent_list_;
    std::optional<std::filesystem::path> recorded_file_;
    // What finding the live particles for the size graph costs; too much turns them off.
    LiveSizesCost live_sizes_cost_;
    // Whom the threads wake; given to each document the editor comes to show.
    document_state::Wake wake_;
    bool gui_busy_ = false;
};

}  // namespace brinmote_editor
