// When the editor lets the frame loop rest: real editor frames in a window-less GUI, each case
// checked at the end of a frame, where the shell asks.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "document_state/recovery.h"
#include "editor/src/app/editor_app.h"
#include "editor/src/textures/image_texture.h"
#include "editor/src/ui/editor_frame.h"
#include "editor_panels/fonts.h"
#include "tests/app_test_support.h"
#include "tests/gpu_test_context.h"
#include "tests/image_fixtures.h"

namespace brinmote_editor {
namespace {

using namespace std::chrono_literals;

const ImVec2 k_display(640, 400);
// Over the preview, right of the panel.
const ImVec2 k_over_preview(500, 300);
// A text field of the test's own, clear of the panel.
const ImVec2 k_probe_at(420, 40);

// The editor in a window-less GUI, as the shell runs it.
class EditorFrames {
  public:
    EditorFrames()
        : imgui_(ImGui::CreateContext()),
          app(gpu_test::shared_context().device.get(), gpu_test::shared_context().queue.get(),
              WGPUTextureFormat_RGBA8Unorm) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = k_display;
        io.DeltaTime = 1.0f / 60.0f;
        editor_panels::load_fonts(io, 1.0f);
        io.Fonts->Build();
    }
    ~EditorFrames() { ImGui::DestroyContext(imgui_); }
    EditorFrames(const EditorFrames&) = delete;
    EditorFrames& operator=(const EditorFrames&) = delete;

    // One frame with the pointer at `mouse` (none when negative), the primary button held when
    // `pressed`, and a text field of the test's own when `probe`.
    void frame(ImVec2 mouse = ImVec2(-1, -1), bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse.x < 0 ? ImVec2(-FLT_MAX, -FLT_MAX) : mouse;
        io.MouseDown[0] = pressed;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBackground);
        if (probe) {
            ImGui::SetNextWindowPos(k_probe_at);
            ImGui::SetNextWindowSize(ImVec2(200, 60));
            ImGui::Begin("probe", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
            ImGui::InputText("##probe", probe_text, sizeof probe_text);
            ImGui::End();
        }
        build_editor_frame(app);
        ImGui::End();
        ImGui::Render();
    }

    // Frames without input until the editor lets the loop rest; false when it never does.
    bool settle() {
        for (int i = 0; i < 20; ++i) {
            frame(last_mouse_);
            if (!app.wants_frames()) {
                return true;
            }
        }
        return false;
    }

    // Pauses the preview and lets the frames settle.
    void pause_and_settle() {
        app.editor().playback.paused = true;
        ASSERT_TRUE(settle()) << "a paused editor never rests";
    }

    void move_to(ImVec2 at) {
        last_mouse_ = at;
        frame(at);
    }

  private:
    ImGuiContext* imgui_;
    ImVec2 last_mouse_ = ImVec2(-1, -1);

  public:
    EditorApp app;
    bool probe = false;
    char probe_text[32] = "";
};

class FrameDemandTest : public ::testing::Test {
  protected:
    app_test::TempWorkdir workdir;
};

TEST_F(FrameDemandTest, WhatKeepsFramesComingAndWhatLetsTheLoopRest) {
    struct Case {
        const char* name;
        // After the paused editor settled: brings the case about, leaving the frame's end.
        std::function<void(EditorFrames&)> act;
        bool wants_frames;
    };
    const Case cases[] = {
        {"paused and untouched", [](EditorFrames&) {}, false},
        {"playing",
         [](EditorFrames& f) {
             f.app.editor().playback.paused = false;
             f.frame();
             f.frame();
         },
         true},
        {"a non-looping effect ended while paused",
         [](EditorFrames& f) {
             f.app.editor().playback.ended = true;
             f.frame();
         },
         false},
        {"a non-looping effect that ended and replays",
         [](EditorFrames& f) {
             f.app.editor().playback.ended = true;
             f.app.editor().playback.paused = false;
             f.frame();
         },
         true},
        // The playback bar is built after the preview took this frame's requests.
        {"play pressed after the preview's frame",
         [](EditorFrames& f) { f.app.editor().playback.paused = false; }, true},
        {"a step asked for after the preview's frame",
         [](EditorFrames& f) { f.app.editor().playback.step = true; }, true},
        {"a restart asked for after the preview's frame",
         [](EditorFrames& f) { f.app.editor().playback.restart = true; }, true},
        {"the view changed: its new pass is drawn, the next frame judges it",
         [](EditorFrames& f) {
             f.app.editor().background = {0.5f, 0.2f, 0.1f};
             f.frame();
         },
         true},
        // A slow preview is drawn every Nth frame only: until its turn comes, the frames that
        // skip it owe the change its pass.
        {"a slow preview skipped this frame, a change waiting for its turn",
         [](EditorFrames& f) {
             PreviewCadence& cadence = f.app.seam().preview.cadence;
             cadence.every = 3;
             cadence.frames_since = 0;
             cadence.last_drew = false;
             f.app.editor().background = {0.5f, 0.2f, 0.1f};
             f.frame();
         },
         true},
        // A paused preview whose last pass still shows everything owes nothing: frames kept
        // coming only until its turn would be a busy loop's worth at a slow cadence.
        {"a slow preview skipped this frame with nothing waiting for its turn",
         [](EditorFrames& f) {
             PreviewCadence& cadence = f.app.seam().preview.cadence;
             cadence.every = 3;
             cadence.frames_since = 0;
             cadence.last_drew = false;
             f.frame();
         },
         false},
        {"a slow preview skipped this frame, the camera asked to turn",
         [](EditorFrames& f) {
             PreviewCadence& cadence = f.app.seam().preview.cadence;
             cadence.every = 3;
             cadence.frames_since = 0;
             cadence.last_drew = false;
             PreviewInput turned;
             turned.drag = std::array{4.0f, 0.0f};
             f.app.seam().preview.held_input = turned;
             f.frame();
         },
         true},
        {"the pointer moved",
         [](EditorFrames& f) {
             f.move_to(k_over_preview);
             f.frame(ImVec2(k_over_preview.x + 5, k_over_preview.y));
         },
         true},
        {"the pointer came to rest",
         [](EditorFrames& f) {
             f.move_to(k_over_preview);
             f.frame(k_over_preview);
             f.frame(k_over_preview);
         },
         false},
        {"a mouse button held still",
         [](EditorFrames& f) {
             f.move_to(k_over_preview);
             for (int i = 0; i < 3; ++i) {
                 f.frame(k_over_preview, true);
             }
         },
         true},
        {"a mouse button let go in this frame",
         [](EditorFrames& f) {
             f.move_to(k_over_preview);
             f.frame(k_over_preview, true);
             f.frame(k_over_preview, false);
         },
         true},
        {"a key held (the GUI repeats it)",
         [](EditorFrames& f) {
             ImGui::GetIO().KeysDown[65] = true;
             f.frame();
             f.frame();
         },
         true},
        {"a key let go in this frame",
         [](EditorFrames& f) {
             ImGui::GetIO().KeysDown[65] = true;
             f.frame();
             ImGui::GetIO().KeysDown[65] = false;
             f.frame();
         },
         true},
        {"a key let go a frame ago",
         [](EditorFrames& f) {
             ImGui::GetIO().KeysDown[65] = true;
             f.frame();
             ImGui::GetIO().KeysDown[65] = false;
             f.frame();
             f.frame();
         },
         false},
        {"text typed without a field to take it",
         [](EditorFrames& f) {
             ImGui::GetIO().AddInputCharacter('x');
             f.frame();
         },
         true},
        {"a text field being typed into, its caret blinking",
         [](EditorFrames& f) {
             f.probe = true;
             const ImVec2 field(k_probe_at.x + 50, k_probe_at.y + 15);
             f.move_to(field);
             f.frame(field, true);
             for (int i = 0; i < 3; ++i) {
                 f.frame(field, false);
             }
         },
         true},
        {"a recovery copy waiting to be restored",
         [](EditorFrames& f) { f.app.seam().recovery.pending = document_state::RecoveryCopy{}; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFrames frames;
        ASSERT_NO_FATAL_FAILURE(frames.pause_and_settle());
        c.act(frames);
        EXPECT_EQ(frames.app.wants_frames(), c.wants_frames);
    }
}

// An image is decoded on a thread of its own, which wakes the loop when it is done: only the
// finished decode, waiting to be taken up, needs a frame.
TEST_F(FrameDemandTest, AnImageBeingDecodedLetsTheLoopRestAndItsResultDoesNot) {
    image_fixtures::write_bytes(workdir.work() / "smoke.png",
                                image_fixtures::solid_png(4, 4, {0, 255, 0, 255}));
    EditorFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.pause_and_settle());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ImageTexture& file = frames.app.seam().preview.image_texture;
    file.decode = [released](const std::filesystem::path& path) {
        released.wait();
        return decode_texture_file(path);
    };
    selected_emitter_mut(frames.app.editor()).texture = "smoke.png";
    frames.frame();
    ASSERT_TRUE(file.loading.has_value());
    ASSERT_TRUE(frames.settle()) << "a decode under way keeps the frames coming";

    release.set_value();
    wait_for_load(file);
    EXPECT_TRUE(frames.app.wants_frames()) << "the decoded image waits for no frame";
    frames.frame();
    EXPECT_TRUE(frames.app.seam().preview.renderer.textures.contains("smoke.png"));
    EXPECT_TRUE(frames.settle());
}

TEST_F(FrameDemandTest, FramesDueByTheClockAloneAreTheRecoveryWriteAndABrokenFilesGraceEnd) {
    EditorFrames frames;
    ASSERT_NO_FATAL_FAILURE(frames.pause_and_settle());
    EXPECT_FALSE(frames.app.next_timed_frame().has_value()) << "nothing to do, nothing timed";

    // An unsaved edit: its recovery copy falls due however long the loop rests.
    selected_emitter_mut(frames.app.editor()).rate += 10.0f;
    frames.app.editor().effect_changed = true;
    const auto edited = std::chrono::steady_clock::now();
    frames.frame();
    const auto due = frames.app.next_timed_frame();
    ASSERT_TRUE(due.has_value());
    EXPECT_GE(*due, edited + document_state::recovery_interval);
    EXPECT_LE(*due, std::chrono::steady_clock::now() + document_state::recovery_interval);

    // A file broken under its drawn image loses the image once its grace ends, if that comes
    // first.
    const auto broke = std::chrono::steady_clock::now();
    frames.app.seam().preview.image_texture.broken = BrokenFile{broke, image_files::ImageError{}};
    EXPECT_EQ(frames.app.next_timed_frame(), broke + k_broken_file_grace);
}

TEST_F(FrameDemandTest, TheTimeTheLoopRestedIsNoFrameTime) {
    EditorFrames frames;
    auto now = std::chrono::steady_clock::now();
    frames.app.preview().set_clock([&now] { return now; });
    (void)frames.app.advance_clock();
    now += 5s;
    frames.app.rested();
    now += 20ms;
    EXPECT_FLOAT_EQ(frames.app.advance_clock(), 0.02f);
}

}  // namespace
}  // namespace brinmote_editor
