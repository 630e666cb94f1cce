#include "editor/src/app/editor_app.h"
#include "editor/src/app/file_commands.h"
#include "editor/src/ui/editor_frame.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document_state/recovery.h"
#include "editor/src/app/layer_ops.h"
#include "editor/src/app/preview.h"
#include "editor/src/app/preview_budget.h"
#include "editor/src/app/preview_playback.h"
#include "editor/src/app/recovery_session.h"
#include "editor/src/locale/locale.h"
#include "editor/src/scene/orbit_camera.h"
#include "editor/src/ui/figures_readout.h"
#include "editor/src/ui/file_menu.h"
#include "editor/src/ui/history_controls.h"
#include "editor/src/ui/playback_controls.h"
#include "editor_panels/fonts.h"
#include "gpu/gpu.h"
#include "gui/gui_renderer.h"
#include "gui/paint_callback.h"
#include "tests/app_test_support.h"
#include "tests/gpu_test_context.h"
#include "tests/image_fixtures.h"

namespace brinmote_editor {
namespace {

using app_test::read_text;
using app_test::TempWorkdir;
using app_test::write_text;
using namespace std::chrono_literals;

gpu::GpuContext& context() {
    return gpu_test::shared_context();
}

constexpr WGPUTextureFormat k_format = WGPUTextureFormat_RGBA8Unorm;

struct Pixel {
    int r, g, b;
};

// An editor in a window-less GUI: every frame runs `build_editor_frame` in a borderless region
// covering the display, with a chosen frame time, and can draw the GUI (with the preview's blit)
// into a texture that is read back.
class EditorWindow {
  public:
    explicit EditorWindow(ImVec2 points = ImVec2(320, 240), float scale = 1.0f,
                          WGPUTextureFormat format = k_format)
        : format_(format),
          imgui_(ImGui::CreateContext()),
          app(context().device.get(), context().queue.get(), format) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = points;
        io.DisplayFramebufferScale = ImVec2(scale, scale);
        io.DeltaTime = 1.0f / 60.0f;
        editor_panels::load_fonts(io, scale);
        gui_ =
            motestudio::create_gui_renderer({.device = context().device.get(),
                                             .queue = context().queue.get(),
                                             .target_format = format,
                                             .target_is_srgb = motestudio::is_srgb_format(format)});
        motestudio::upload_fonts(gui_, *io.Fonts);
        // The preview's cadence times its work by the machine's clock: on a loaded machine a
        // frame here may pass the budget, and frames a test expects the preview in would skip
        // it. Tests of the cadence turn it back on with a clock of their own.
        app.seam().preview.cadence.most_every = 1;
    }
    ~EditorWindow() { ImGui::DestroyContext(imgui_); }
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // One GUI pass whose frame time is `dt` seconds (when `dt` is negative, the time the app's
    // clock gives since the last frame), with the mouse at `mouse` (outside the
    // window when negative) and the primary button held when `pressed`. `before` runs inside
    // the region ahead of the editor.
    void frame(float dt = 0.02f, ImVec2 mouse = ImVec2(-1, -1), bool pressed = false,
               const std::function<void()>& before = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse.x < 0 ? ImVec2(-FLT_MAX, -FLT_MAX) : mouse;
        io.MouseDown[0] = pressed;
        if (dt >= 0.0f) {
            app.seam().last_frame = app.preview().now() -
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(dt));
        }
        ImGui::NewFrame();
        // The File menu's bar is the region's first row; unless a test looks at it, it sits just
        // above the display, so that the preview's geometry is the display's.
        const float bar = menu_in_view ? 0.0f : ImGui::GetFrameHeight();
        ImGui::SetNextWindowPos(ImVec2(0, -bar));
        ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y + bar));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        // As the shell's root region: no background of its own, the editor paints it.
        ImGui::Begin("root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
        ImGui::PopStyleVar(3);
        if (before) {
            before();
        }
        build_editor_frame(app);
        ImGui::End();
        ImGui::Render();
    }

    // Draws the last frame's GUI into a fresh target and reads it back.
    gpu::Rgba8Image draw() {
        const ImDrawData* data = ImGui::GetDrawData();
        const ImGuiIO& io = ImGui::GetIO();
        const uint32_t width = uint32_t(io.DisplaySize.x * io.DisplayFramebufferScale.x);
        const uint32_t height = uint32_t(io.DisplaySize.y * io.DisplayFramebufferScale.y);
        WGPUDevice device = context().device.get();
        const WGPUTextureDescriptor texture_descriptor{
            .label = gpu::to_wgpu("test_surface"),
            .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc,
            .dimension = WGPUTextureDimension_2D,
            .size = {width, height, 1},
            .format = format_,
        };
        const gpu::Texture target =
            gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &texture_descriptor));
        const gpu::TextureView view =
            gpu::TextureView::adopt(wgpuTextureCreateView(target.get(), nullptr));
        const gpu::CommandEncoder encoder =
            gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
        std::vector<gpu::CommandBuffer> extra =
            motestudio::prepare_frame(gui_, data, encoder.get());
        const WGPURenderPassColorAttachment attachment{
            .view = view.get(),
            .loadOp = WGPULoadOp_Clear,
            .storeOp = WGPUStoreOp_Store,
            .clearValue = {0.0, 0.0, 0.0, 1.0},
        };
        const WGPURenderPassDescriptor pass_descriptor{
            .label = gpu::to_wgpu("test_gui_pass"),
            .colorAttachmentCount = 1,
            .colorAttachments = &attachment,
        };
        const gpu::RenderPassEncoder pass = gpu::RenderPassEncoder::adopt(
            wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
        motestudio::render_draw_data(gui_, data, pass.get(), {width, height});
        wgpuRenderPassEncoderEnd(pass.get());
        std::vector<WGPUCommandBuffer> buffers;
        for (const gpu::CommandBuffer& buffer : extra) {
            buffers.push_back(buffer.get());
        }
        const gpu::CommandBuffer own =
            gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
        buffers.push_back(own.get());
        wgpuQueueSubmit(context().queue.get(), buffers.size(), buffers.data());
        auto image = gpu::read_rgba8(context(), target.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image ? std::move(*image) : gpu::Rgba8Image{};
    }

    // The paint callbacks of the last frame.
    static std::vector<const motestudio::PaintCallbackEntry*> paint_callbacks() {
        std::vector<const motestudio::PaintCallbackEntry*> entries;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; i < data->CmdListsCount; ++i) {
            for (const ImDrawCmd& command : data->CmdLists[i]->CmdBuffer) {
                if (const auto* entry = motestudio::paint_callback_entry(command)) {
                    entries.push_back(entry);
                }
            }
        }
        return entries;
    }

  private:
    WGPUTextureFormat format_;
    ImGuiContext* imgui_;
    motestudio::GuiRenderer gui_;

  public:
    EditorApp app;
    bool menu_in_view = false;
};

class EditorAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set(Language::English);
        context().errors->clear();
    }
    void TearDown() override {
        gpu::process_events(context().instance.get());
        EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
    }

    TempWorkdir workdir;
};

Pixel pixel(const gpu::Rgba8Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.at(x, y);
    return {p[0], p[1], p[2]};
}

// A 64 x 48 preview without drag or hover.
PreviewInput still_input(float frame_time) {
    PreviewInput input;
    input.size = {64, 48};
    input.frame_time = frame_time;
    return input;
}

bool is_background(Pixel p) {
    // (0.04, 0.05, 0.08) in 8 bits.
    return std::abs(p.r - 10) <= 1 && std::abs(p.g - 13) <= 1 && std::abs(p.b - 20) <= 1;
}

// Pixels in [x0, x1) x [y0, y1) that differ from the background.
int drawn_pixels(const gpu::Rgba8Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    int count = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            count += !is_background(pixel(image, x, y));
        }
    }
    return count;
}

TEST_F(EditorAppTest, ASlowPreviewIsDrawnEveryNthFrameAndCatchesUpWhenItIs) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    // Every reading of the clock comes 20 ms after the one before: the preview's own work, which
    // reads it several times, takes well over the budget.
    std::chrono::steady_clock::time_point now{};
    app.preview().set_clock([&now] { return now += 20ms; });
    app.seam().preview.cadence.most_every = k_most_frames_per_preview;
    app.seam().last_frame = now;
    for (int i = 0; i < 10; ++i) {
        window.frame(-1.0f);
    }
    const PreviewState& preview = app.seam().preview;
    ASSERT_GT(preview.cadence.every, 1);
    int drawn = 0;
    for (int i = 0; i < 30; ++i) {
        const float time = preview.system.emitters.at(0).emitter.time;
        const float waiting = preview.cadence.elapsed;
        window.frame(-1.0f);
        const float stepped = preview.system.emitters.at(0).emitter.time - time;
        if (preview.cadence.last_drew) {
            ++drawn;
            // The frames since the last preview frame, and this one.
            EXPECT_GT(stepped, waiting);
        } else {
            EXPECT_EQ(stepped, 0.0f);
        }
        // Every frame shows the preview's image, drawn or kept.
        EXPECT_EQ(EditorWindow::paint_callbacks().size(), 1u);
    }
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, 30 / preview.cadence.every + 1);
    EXPECT_EQ(app.preview().figures(app.editor()).preview_every, preview.cadence.every);
}

TEST_F(EditorAppTest, NewEditorPlaysTheDefaultEffectFromOneEmitterAtTheOrigin) {
    EditorWindow window;
    const EditorApp& app = window.app;
    ASSERT_EQ(app.seam().preview.system.effects.count("preview"), 1u);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter, default_effect());
    ASSERT_EQ(app.seam().preview.system.emitters.size(), 1u);
    EXPECT_EQ(app.seam().preview.system.emitters[0].id, app.seam().preview.emitter);
    EXPECT_EQ(app.seam().preview.system.emitters[0].position, (Vector{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(app.seam().preview.offscreen.has_value());
    EXPECT_EQ(app.seam().preview.format, k_format);
    EXPECT_EQ(app.seam().preview.phase, 0.0f);
    EXPECT_EQ(app.seam().preview.wind_offset, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(app.seam().preview.renderer.textures.count("grid"), 1u);
    EXPECT_EQ(app.editor().path, "effect.particle");
    EXPECT_EQ(app.editor().status, "");
}

TEST_F(EditorAppTest, OpeningAMissingFileStartsANewEffectForThatPath) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.open("fresh.particle");
    EXPECT_EQ(app.editor().path, "fresh.particle");
    EXPECT_EQ(app.editor().status, "New file: fresh.particle");
    EXPECT_EQ(app.editor().document.value(), default_effect());

    // A following save writes to the new path.
    app.editor().save();
    EXPECT_EQ(app.editor().status, "Saved: fresh.particle");
    EXPECT_TRUE(std::filesystem::exists(workdir.work() / "fresh.particle"));
}

// A file of layers opens with all its layers, plays them all, and saves back as it was.
TEST_F(EditorAppTest, AFileOfLayersOpensPlaysEveryLayerAndSavesBackUnchanged) {
    const std::string layers = brinmote::to_text(brinmote::LayeredEffect::parse(
        "# layer a\n# emit\nrate 3\n\n# layer b\noffset 1 0 0\n# emit\nrate 4\n"));
    write_text(workdir.work() / "fire.particle", layers);
    EditorWindow window;
    EditorApp& app = window.app;
    app.open(workdir.work() / "fire.particle");
    window.frame();
    EXPECT_EQ(app.editor().path, (workdir.work() / "fire.particle").string());
    ASSERT_EQ(app.editor().document.value().layers.size(), 2u);
    EXPECT_EQ(selected_emitter(app.editor()).rate, 3.0f);
    const brinmote::LayeredEffect& played = app.seam().preview.system.effects.at("preview");
    ASSERT_EQ(played.layers.size(), 2u);
    EXPECT_EQ(played.layers[1].emitter.rate, 4.0f);
    EXPECT_EQ(played.layers[1].offset.x, 1.0f);
    app.editor().save();
    EXPECT_EQ(read_text(workdir.work() / "fire.particle"), layers);
}

TEST_F(EditorAppTest, OpeningAFileRegistersItsEffectAtOnceAndLeavesTheStatusAlone) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = 5.0f;
    effect.texture = "grid";
    write_text(workdir.work() / "sparks.particle", brinmote::to_text(effect));

    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().status = "earlier status";
    app.open(workdir.work() / "sparks.particle");
    EXPECT_EQ(app.editor().path, (workdir.work() / "sparks.particle").string());
    EXPECT_EQ(app.editor().status, "earlier status");
    EXPECT_TRUE(app.editor().effect_changed);
    EXPECT_EQ(selected_emitter(app.editor()).rate, 5.0f);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter,
              app.editor().document.value());
    EXPECT_TRUE(app.editor().document.watched());
}

TEST_F(EditorAppTest, AChangedEffectIsRegisteredInTheNextFrameAndTheFlagCleared) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    window.frame();

    selected_emitter_mut(app.editor()).rate = 33.0f;
    selected_emitter_mut(app.editor()).gravity = {1.0f, 2.0f, 3.0f};
    window.frame();
    // Nothing asked for it: the simulation keeps its copy.
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 80.0f);

    app.editor().effect_changed = true;
    const std::uint64_t emitter = app.seam().preview.emitter;
    const std::size_t particles = app.seam().preview.system.emitters[0].emitter.particles.size();
    ASSERT_GT(particles, 0u);
    window.frame(0.0f);
    EXPECT_FALSE(app.editor().effect_changed);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter,
              app.editor().document.value());
    // The running emitter and its particles carry on with the new parameters.
    EXPECT_EQ(app.seam().preview.emitter, emitter);
    EXPECT_EQ(app.seam().preview.system.emitters[0].emitter.particles.size(), particles);
}

TEST_F(EditorAppTest, LoadedEffectReachesTheSimulationInTheNextFrame) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = 3.0f;
    write_text(workdir.work() / "effect.particle", brinmote::to_text(effect));

    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().load();
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 80.0f);
    window.frame();
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 3.0f);
    EXPECT_FALSE(app.editor().effect_changed);
}

TEST_F(EditorAppTest, AFileChangedOnDiskIsReloadedAndPlayedWhileTheDocumentIsClean) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().path = "watched.particle";
    app.editor().save();
    ASSERT_EQ(app.editor().status, "Saved: watched.particle");

    brinmote::ParticleEffect changed = default_effect();
    changed.rate = 7.0f;
    write_text(workdir.work() / "watched.particle", brinmote::to_text(changed));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (app.editor().status != "Reloaded: watched.particle" &&
           std::chrono::steady_clock::now() < deadline) {
        window.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(app.editor().status, "Reloaded: watched.particle");
    EXPECT_EQ(selected_emitter(app.editor()).rate, 7.0f);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 7.0f);
    EXPECT_FALSE(app.editor().effect_changed);
}

// Polls until `done` holds or five seconds pass: the watcher reports from its own thread.
void frames_until(EditorWindow& window, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        window.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(EditorAppTest, AFileChangedOnDiskDuringUnsavedEditsIsLeftAlone) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().path = "watched.particle";
    app.editor().save();
    selected_emitter_mut(app.editor()).rate = 9.0f;

    brinmote::ParticleEffect changed = default_effect();
    changed.rate = 7.0f;
    write_text(workdir.work() / "watched.particle", brinmote::to_text(changed));
    // The conflict notice shows that the change has arrived and been looked at.
    frames_until(window, [&] { return app.editor().changed_on_disk; });
    ASSERT_TRUE(app.editor().changed_on_disk);
    EXPECT_EQ(app.editor().status, "Saved: watched.particle");
    EXPECT_EQ(selected_emitter(app.editor()).rate, 9.0f);
}

std::string effect_with_rate(float rate) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = rate;
    return brinmote::to_text(effect);
}

// Replaces `path` in one step, as editors save, so no poll can read it half written.
void replace_text(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    write_text(temporary, text);
    std::filesystem::rename(temporary, path);
}

TEST_F(EditorAppTest, AReloadNamesTheBoundFileAndIsAnUndoStep) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().path = "watched.particle";
    app.editor().save();
    app.editor().path = "typed-but-not-saved.particle";
    window.frame();

    replace_text(workdir.work() / "watched.particle", effect_with_rate(7.0f));
    frames_until(window, [&] { return selected_emitter(app.editor()).rate == 7.0f; });
    EXPECT_EQ(app.editor().status, "Reloaded: watched.particle");
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 7.0f);

    app.editor().undo();
    window.frame();
    EXPECT_EQ(selected_emitter(app.editor()).rate, 80.0f);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 80.0f);
}

TEST_F(EditorAppTest, AnOutsideChangeDuringUnsavedEditsRaisesTheNotice) {
    EditorWindow window(ImVec2(800, 1200));
    EditorApp& app = window.app;
    app.editor().path = "watched.particle";
    app.editor().save();
    selected_emitter_mut(app.editor()).rate = 9.0f;
    app.editor().show_controls = false;
    window.frame();

    write_text(workdir.work() / "watched.particle", effect_with_rate(7.0f));
    frames_until(window, [&] { return app.editor().changed_on_disk; });
    EXPECT_TRUE(app.editor().changed_on_disk);
    EXPECT_TRUE(app.editor().show_controls);  // the hidden panel comes back with the notice
    EXPECT_EQ(selected_emitter(app.editor()).rate, 9.0f);
    window.frame();
    window.frame();
    EXPECT_TRUE(app.editor().changed_on_disk);  // it lasts
}

// A file opened through a symbolic link is watched where the link leads: another program's
// rewrite of the real file reloads a clean document and raises the notice over unsaved edits.
TEST_F(EditorAppTest, AFileOpenedThroughALinkFollowsTheRealFile) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "unsaved edits" : "clean");
        const std::filesystem::path real = workdir.work() / "real";
        const std::filesystem::path other = workdir.work() / "other";
        std::filesystem::remove_all(real);
        std::filesystem::remove_all(other);
        std::filesystem::create_directories(real);
        std::filesystem::create_directories(other);
        write_text(real / "e.particle", effect_with_rate(5.0f));
        std::filesystem::create_symlink("../real/e.particle", other / "link.particle");

        EditorWindow window;
        EditorApp& app = window.app;
        app.open("other/link.particle");
        app.editor().show_controls = false;
        window.frame();
        ASSERT_EQ(selected_emitter(app.editor()).rate, 5.0f);
        if (edited) {
            selected_emitter_mut(app.editor()).rate = 9.0f;
        }
        replace_text(real / "e.particle", effect_with_rate(7.0f));
        frames_until(window, [&] {
            return app.editor().changed_on_disk || selected_emitter(app.editor()).rate == 7.0f;
        });
        EXPECT_EQ(app.editor().changed_on_disk, edited);
        EXPECT_EQ(selected_emitter(app.editor()).rate, edited ? 9.0f : 7.0f);
    }
}

TEST_F(EditorAppTest, ThePreviewFollowsUndoAndRedoInTheSameFrame) {
    EditorWindow window;
    EditorApp& app = window.app;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Z] = 'Z';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    window.frame();
    selected_emitter_mut(app.editor()).rate = 33.0f;
    app.editor().effect_changed = true;
    window.frame();
    ASSERT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 33.0f);

    io.KeyCtrl = true;
    io.KeysDown['Z'] = true;
    window.frame();
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 80.0f);
    io.KeysDown['Z'] = false;
    window.frame();
    io.KeysDown['Y'] = true;
    window.frame();
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 33.0f);
    io.KeysDown['Y'] = false;
    io.KeyCtrl = false;
}

TEST_F(EditorAppTest, CtrlSSavesWithThePointerOverThePreview) {
    EditorWindow window(ImVec2(300, 200));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    selected_emitter_mut(app.editor()).rate = 12.0f;
    window.frame(0.02f, ImVec2(150, 100));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeysDown[key_code_s] = true;
    window.frame(0.02f, ImVec2(150, 100));
    io.KeysDown[key_code_s] = false;
    io.KeyCtrl = false;
    EXPECT_EQ(app.editor().status, "Saved: effect.particle");
    EXPECT_EQ(read_text(workdir.work() / "effect.particle"), effect_with_rate(12.0f));
}

// One frame with Ctrl (and Shift when `shift`) held and the key `code` pressed; all let go after.
void press_ctrl(EditorWindow& window, int code, bool shift = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeyShift = shift;
    io.KeysDown[code] = true;
    window.frame();
    io.KeysDown[code] = false;
    io.KeyCtrl = false;
    io.KeyShift = false;
    window.frame();
}

// A Save As answered in the frame the window closes in (no frame after it) still puts the file
// first in the recent list, as the next start shows it.
TEST_F(EditorAppTest, AFileSavedJustBeforeClosingIsFirstInTheRecentList) {
    EditorWindow window;
    EditorApp& app = window.app;
    window.frame();
    save_effect_as(app.editor(), workdir.work() / "last.particle");
    ASSERT_TRUE(std::filesystem::exists(workdir.work() / "last.particle")) << app.editor().status;
    ASSERT_TRUE(app.close().has_value());
    const RecentFiles recent = read_recent(workdir.state_home() / "motestudio" / "recent");
    ASSERT_FALSE(recent.paths.empty());
    EXPECT_EQ(recent.paths.front(), workdir.work() / "last.particle");
}

// The File shortcuts through the whole frame: Ctrl+N keeps the edits and starts an untitled
// effect, whose Ctrl+S asks where (typing a name and Enter saves there, and the file becomes the
// newest recent one); Ctrl+Shift+S asks again; Ctrl+Q asks the shell to close.
TEST_F(EditorAppTest, TheFileShortcutsRunTheCommandsThroughTheFrame) {
    EditorWindow window(ImVec2(800, 500));
    EditorApp& app = window.app;
    write_text(workdir.work() / "first.particle", effect_with_rate(5.0f));
    app.open(workdir.work() / "first.particle");
    window.frame();
    selected_emitter_mut(app.editor()).rate = 44.0f;
    window.frame();

    press_ctrl(window, key_code_n);
    EXPECT_EQ(window_title(app.editor()), "untitled \xE2\x80\x94 brinmote editor");
    EXPECT_TRUE(app.editor().status.starts_with("Unsaved changes kept in: "))
        << app.editor().status;
    EXPECT_EQ(selected_emitter(app.editor()).rate, default_effect().rate);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate,
              default_effect().rate);

    press_ctrl(window, key_code_s);
    ASSERT_EQ(app.editor().chooser.purpose, ChooserPurpose::save_as);
    EXPECT_EQ(app.editor().chooser.dialog.folder, workdir.work());
    window.frame();
    app.editor().chooser.dialog.name.clear();
    window.frame();
    for (const char c : std::string("named")) {
        ImGui::GetIO().AddInputCharacter(c);
    }
    window.frame();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = 257;
    io.KeysDown[257] = true;
    window.frame();
    io.KeysDown[257] = false;
    window.frame();
    EXPECT_FALSE(app.editor().chooser.purpose.has_value());
    EXPECT_EQ(read_text(workdir.work() / "named.particle"),
              effect_with_rate(default_effect().rate));
    EXPECT_EQ(window_title(app.editor()), "named.particle \xE2\x80\x94 brinmote editor");
    const RecentFiles recent = read_recent(workdir.state_home() / "motestudio" / "recent");
    ASSERT_FALSE(recent.paths.empty());
    EXPECT_EQ(recent.paths.front(), workdir.work() / "named.particle");

    press_ctrl(window, key_code_s, true);
    EXPECT_EQ(app.editor().chooser.purpose, ChooserPurpose::save_as);
    EXPECT_FALSE(app.editor().quit_requested);
    press_ctrl(window, key_code_q);
    EXPECT_TRUE(app.editor().quit_requested);
}

TEST_F(EditorAppTest, AnOpenedFileDrawnWithThePanelIsNotUnsavedUntilItIsEdited) {
    write_text(workdir.work() / "fountain.particle", effect_with_rate(42.0f));
    EditorWindow window(ImVec2(800, 1200));
    EditorApp& app = window.app;
    app.open("fountain.particle");
    for (int i = 0; i < 3; ++i) {
        window.frame();
    }
    EXPECT_EQ(window_title(app.editor()), "fountain.particle \u2014 brinmote editor");
    EXPECT_FALSE(can_undo(app.editor().history));  // the session starts at the file

    selected_emitter_mut(app.editor()).rate = 43.0f;
    window.frame();
    EXPECT_EQ(window_title(app.editor()), "fountain.particle \u2022 \u2014 brinmote editor");
    app.editor().undo();
    window.frame();
    EXPECT_EQ(window_title(app.editor()), "fountain.particle \u2014 brinmote editor");
}

TEST_F(EditorAppTest, ANonLoopingEffectIsRespawnedWhenItsLastParticleDies) {
    EditorWindow window;
    EditorApp& app = window.app;
    brinmote::ParticleEffect once = default_effect();
    once.looping = false;
    once.duration = 0.05f;
    once.rate = 0.0f;
    once.burst = 4;
    once.lifetime_min = 0.12f;
    once.lifetime_max = 0.12f;
    app.editor().document.value_mut() = once;
    app.register_effect();
    app.editor().motion = PreviewMotion::Circle;

    const PreviewInput input = still_input(0.03f);
    std::vector<std::uint64_t> emitters = {app.seam().preview.emitter};
    for (int step = 0; step < 40; ++step) {
        app.preview().advance(app.editor(), input);
        ASSERT_EQ(app.seam().preview.system.emitters.size(), 1u) << "step " << step;
        EXPECT_EQ(app.seam().preview.system.emitters[0].id, app.seam().preview.emitter);
        if (app.seam().preview.emitter != emitters.back()) {
            emitters.push_back(app.seam().preview.emitter);
            // The new emitter starts where the preview emitter is now.
            const EmitterPose pose =
                path_pose(PreviewMotion::Circle, app.seam().preview.phase, 2.0f);
            EXPECT_EQ(app.seam().preview.system.emitters[0].position, pose.position);
        }
    }
    // 1.2 s of a burst that lives 0.12 s: replayed again and again without any user action.
    EXPECT_GE(emitters.size(), 5u);
}

TEST_F(EditorAppTest, ALoopingEffectKeepsItsEmitter) {
    EditorWindow window;
    EditorApp& app = window.app;
    const std::uint64_t emitter = app.seam().preview.emitter;
    for (int step = 0; step < 20; ++step) {
        app.preview().advance(app.editor(), still_input(0.1f));
    }
    EXPECT_EQ(app.seam().preview.emitter, emitter);
    EXPECT_EQ(app.seam().preview.system.emitters.size(), 1u);
}

TEST_F(EditorAppTest, WindReachesTheSimulationAndTheEmitterMovesRelativeToTheAir) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().wind = {2.0f, -1.0f, 0.5f};
    app.editor().motion = PreviewMotion::Line;
    app.preview().advance(app.editor(), still_input(0.05f));
    EXPECT_EQ(app.seam().preview.system.wind, (Vector{2.0f, -1.0f, 0.5f}));
    const EmitterPose pose = path_pose(PreviewMotion::Line, app.seam().preview.phase, 2.0f);
    EXPECT_EQ(app.seam().preview.system.emitters[0].position, pose.position);
    EXPECT_EQ(app.seam().preview.system.emitters[0].velocity,
              (pose.velocity - Vector{2.0f, -1.0f, 0.5f}));
    // The indicator drifts with the wind as the view shows it.
    const Vector eye = camera_eye(app.editor().motion, app.editor().yaw, app.editor().pitch,
                                  app.editor().distance, app.editor().target);
    const std::array<float, 2> on_screen = wind_on_screen(
        {2.0f, -1.0f, 0.5f}, eye, camera_look_at(app.editor().motion, app.editor().target));
    EXPECT_FLOAT_EQ(app.seam().preview.wind_offset[0], 0.05f * 0.5f * on_screen[0]);
    EXPECT_FLOAT_EQ(app.seam().preview.wind_offset[1], 0.05f * 0.5f * on_screen[1]);
}

TEST_F(EditorAppTest, AStalledFrameAdvancesTheSimulationByATenthOfASecondAtMost) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    window.frame(0.02f);
    const float time = app.seam().preview.system.emitters[0].emitter.time;
    window.frame(5.0f);
    EXPECT_NEAR(app.seam().preview.system.emitters[0].emitter.time - time, 0.1f, 1e-6f);
}

TEST_F(EditorAppTest, TheSizeGraphGetsLiveParticlesUntilFindingThemCostsTooMuch) {
    EditorWindow window;
    EditorApp& app = window.app;
    std::chrono::steady_clock::time_point now{};
    app.preview().set_clock([&now] { return now; });
    for (int i = 0; i < 10; ++i) {
        window.frame();
    }
    ASSERT_FALSE(app.editor().live_sizes.empty());
    const brinmote::Curve& size =
        app.seam().preview.system.effects.at("preview").layers[0].emitter.size;
    for (const brinmote::CurveKey& point : app.editor().live_sizes) {
        EXPECT_EQ(point.y, size.sample(point.x));
    }
    // Every reading of the clock now finds a millisecond gone.
    app.preview().set_clock([&now] { return now += 1ms; });
    for (int i = 0; i < 20 && app.editor().list_edits.show_live_sizes; ++i) {
        window.frame();
    }
    EXPECT_FALSE(app.editor().list_edits.show_live_sizes);
    EXPECT_TRUE(app.editor().live_sizes.empty());
}

TEST_F(EditorAppTest, NoRoomForThePreviewPausesItAndResumesWithoutALargeStep) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    std::chrono::steady_clock::time_point now{};
    app.preview().set_clock([&now] { return now; });
    app.seam().last_frame = now;
    const auto fill_region = [] { ImGui::Dummy(ImGui::GetContentRegionAvail()); };
    const float time = app.seam().preview.system.emitters[0].emitter.time;
    for (int i = 0; i < 3; ++i) {
        now += 5s;
        window.frame(-1.0f, ImVec2(-1, -1), false, fill_region);
    }
    EXPECT_EQ(app.seam().preview.system.emitters[0].emitter.time, time);
    EXPECT_FALSE(app.seam().preview.offscreen.has_value());
    EXPECT_TRUE(EditorWindow::paint_callbacks().empty());

    // The paused frames measured their time too: the next step covers only the time since the
    // last of them, not the whole pause (which the cap would have cut to its largest step).
    now += 30ms;
    window.frame(-1.0f);
    const float step = app.seam().preview.system.emitters[0].emitter.time - time;
    EXPECT_NEAR(step, 0.03f, 1e-4f);
}

TEST_F(EditorAppTest, TheTargetFollowsThePixelSizeAndIsKeptOtherwise) {
    EditorWindow window(ImVec2(200, 100));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    window.frame();
    ASSERT_TRUE(app.seam().preview.offscreen.has_value());
    EXPECT_EQ(app.seam().preview.offscreen->size, (PixelSize{200, 100}));
    const WGPUTextureView first = app.seam().preview.offscreen->view.get();

    window.frame();
    EXPECT_EQ(app.seam().preview.offscreen->view.get(), first);

    // The same window at twice the GUI scale: recreated once.
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(2.0f, 2.0f);
    window.frame();
    EXPECT_EQ(app.seam().preview.offscreen->size, (PixelSize{400, 200}));
    const WGPUTextureView second = app.seam().preview.offscreen->view.get();
    EXPECT_NE(second, first);
    window.frame();
    EXPECT_EQ(app.seam().preview.offscreen->view.get(), second);
}

TEST_F(EditorAppTest, ThePreviewIsCompositedByOneBlitCallbackOverItsRectangle) {
    EditorWindow window(ImVec2(300, 200));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    window.frame();
    const auto callbacks = EditorWindow::paint_callbacks();
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0]->min.x, 0.0f);
    EXPECT_EQ(callbacks[0]->min.y, 0.0f);
    EXPECT_EQ(callbacks[0]->max.x, 300.0f);
    EXPECT_EQ(callbacks[0]->max.y, 200.0f);
    const auto* blit = dynamic_cast<const BlitCallback*>(callbacks[0]->callback.get());
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->pipeline(), app.seam().preview.blit.pipeline);
    EXPECT_EQ(blit->bind_group(), app.seam().preview.offscreen->bind_group);
}

TEST_F(EditorAppTest, ThePanelTakesTheLeftAndThePreviewTheRest) {
    EditorWindow window(ImVec2(800, 400));
    EditorApp& app = window.app;
    window.frame();
    const auto callbacks = EditorWindow::paint_callbacks();
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_GT(callbacks[0]->min.x, 100.0f);
    EXPECT_EQ(callbacks[0]->max.x, 800.0f);
    ASSERT_TRUE(app.seam().preview.offscreen.has_value());
    EXPECT_EQ(app.seam().preview.offscreen->size.width,
              uint32_t(800.0f - callbacks[0]->min.x + 0.5f));
}

TEST_F(EditorAppTest, DraggingThePreviewOrbitsTheCameraExceptInMouseFollow) {
    EditorWindow window(ImVec2(300, 200));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    window.frame(0.02f, ImVec2(150, 100), false);
    window.frame(0.02f, ImVec2(150, 100), true);
    window.frame(0.02f, ImVec2(170, 110), true);
    EXPECT_NEAR(app.editor().yaw, -0.2f, 1e-6f);
    EXPECT_NEAR(app.editor().pitch, 0.45f, 1e-6f);
    window.frame(0.02f, ImVec2(170, 110), false);

    app.editor().motion = PreviewMotion::MouseFollow;
    window.frame(0.02f, ImVec2(150, 100), false);
    window.frame(0.02f, ImVec2(150, 100), true);
    window.frame(0.02f, ImVec2(190, 150), true);
    EXPECT_NEAR(app.editor().yaw, -0.2f, 1e-6f);
    EXPECT_NEAR(app.editor().pitch, 0.45f, 1e-6f);
    window.frame(0.02f, ImVec2(190, 150), false);

    // Dragging with the secondary or middle button does nothing.
    app.editor().motion = PreviewMotion::Circle;
    for (int button : {1, 2}) {
        ImGuiIO& io = ImGui::GetIO();
        window.frame(0.02f, ImVec2(150, 100), false);
        io.MouseDown[button] = true;
        window.frame(0.02f, ImVec2(150, 100), false);
        window.frame(0.02f, ImVec2(200, 160), false);
        io.MouseDown[button] = false;
        window.frame(0.02f, ImVec2(200, 160), false);
        EXPECT_NEAR(app.editor().yaw, -0.2f, 1e-6f) << "button " << button;
        EXPECT_NEAR(app.editor().pitch, 0.45f, 1e-6f) << "button " << button;
    }

    // However far the drag goes, pitch stops at 1.4 and yaw keeps turning.
    window.frame(0.02f, ImVec2(60, 60), false);
    window.frame(0.02f, ImVec2(60, 60), true);
    window.frame(0.02f, ImVec2(290, 190), true);
    window.frame(0.02f, ImVec2(290, 190), false);
    window.frame(0.02f, ImVec2(60, 60), true);
    window.frame(0.02f, ImVec2(290, 190), true);
    EXPECT_FALSE(app.editor().show_controls);
    EXPECT_NEAR(app.editor().yaw, -0.2f - 4.6f, 1e-5f);
    EXPECT_EQ(app.editor().pitch, 1.4f);
}

TEST_F(EditorAppTest, MouseFollowSteersTheEmitterToTheCursorInPixels) {
    EditorWindow window(ImVec2(300, 200), 2.0f);
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().motion = PreviewMotion::MouseFollow;
    app.editor().follow_delay = 0.0f;
    window.frame(0.02f);  // ImGui finds the window under the cursor from the frame before
    window.frame(0.02f, ImVec2(75, 50));
    const Vector target = follow_target({150.0f, 100.0f}, 600.0f, 400.0f);
    EXPECT_EQ(app.seam().preview.follow_position, target);
    EXPECT_EQ(app.seam().preview.system.emitters[0].position, target);

    // The cursor leaves the preview: the emitter stays where it was.
    window.frame(0.02f);
    EXPECT_EQ(app.seam().preview.follow_position, target);
    EXPECT_EQ(app.seam().preview.system.emitters[0].position, target);
    EXPECT_EQ(app.seam().preview.system.emitters[0].velocity, (Vector{0.0f, 0.0f, 0.0f}));
}

TEST_F(EditorAppTest, ThePreviewShowsTheOrangeConeOverTheBackgroundWithTheAxes) {
    EditorWindow window(ImVec2(320, 240));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    for (int i = 0; i < 20; ++i) {
        window.frame(0.03f);
    }
    const gpu::Rgba8Image image = window.draw();

    // Bottom-left is clear of the particles, the gizmo and the reopen button.
    EXPECT_TRUE(is_background(pixel(image, 4, 235)));
    EXPECT_TRUE(is_background(pixel(image, 100, 230)));

    // Around the origin (a little below the middle) the additive sparks are bright and orange.
    int orange = 0;
    for (uint32_t y = 60; y < 170; ++y) {
        for (uint32_t x = 110; x < 210; ++x) {
            const Pixel p = pixel(image, x, y);
            orange += p.r > 120 && p.r > p.g && p.g > p.b + 20;
        }
    }
    EXPECT_GT(orange, 50);

    // The gizmo sits in the top-right corner.
    const int gizmo = drawn_pixels(image, 320 - 14 - 110, 14, 320 - 14, 14 + 110);
    EXPECT_GT(gizmo, 100);

    app.editor().show_axes = false;
    window.frame(0.0f);
    const gpu::Rgba8Image without_axes = window.draw();
    EXPECT_LT(drawn_pixels(without_axes, 320 - 14 - 40, 14, 320 - 14, 14 + 40), 5);
}

// Two layers of different colours at offsets -1 and +1 play together from one spawn, left and
// right of the middle; with the first soloed only its colour shows.
TEST_F(EditorAppTest, EveryLayerPlaysInThePreviewAndASoloLeavesOnlyItsOwn) {
    const auto layer = [](const char* name, const char* offset, const char* color) {
        return std::string("# layer ") + name + "\noffset " + offset +
               " 0 0\ntexture circle\nblend alpha\nloop true\n# emit\nrate 200\nshape point\n"
               "# life\nlifetime 1 1\nspeed 0 0\ngravity 0 0 0\n# size\ncurve 0:0.4 1:0.4\n"
               "# color\ngradient 0:" +
               color + " 1:" + color + "\n";
    };
    const brinmote::LayeredEffect effect = brinmote::LayeredEffect::parse(
        layer("red", "-1", "#ff0000ff") + "\n" + layer("green", "1", "#00ff00ff"));
    ASSERT_EQ(effect.layers.size(), 2u);

    EditorWindow window(ImVec2(320, 240));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().show_axes = false;
    app.editor().show_figures = false;  // the readout's corner would hide the right-hand layer
    app.editor().document.value_mut() = effect;
    app.editor().effect_changed = true;
    for (int i = 0; i < 10; ++i) {
        window.frame(0.05f);
    }
    // Pixels mostly of one colour in each half of the preview.
    const auto count = [](const gpu::Rgba8Image& image, bool red, uint32_t x0, uint32_t x1) {
        int n = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                const Pixel p = pixel(image, x, y);
                n += red ? (p.r > 150 && p.g < 80) : (p.g > 150 && p.r < 80);
            }
        }
        return n;
    };
    const gpu::Rgba8Image both = window.draw();
    const uint32_t middle = both.width / 2;
    EXPECT_GT(count(both, true, 0, middle), 20);
    EXPECT_EQ(count(both, true, middle, both.width), 0);
    EXPECT_GT(count(both, false, middle, both.width), 20);
    EXPECT_EQ(count(both, false, 0, middle), 0);

    toggle_solo(app.editor(), 0);
    for (int i = 0; i < 3; ++i) {
        window.frame(0.05f);
    }
    const gpu::Rgba8Image solo = window.draw();
    EXPECT_GT(count(solo, true, 0, middle), 20);
    EXPECT_EQ(count(solo, false, 0, solo.width), 0);
    EXPECT_EQ(effect_text(app.editor().document.value()), effect_text(effect)) << "solo is no edit";
}

TEST_F(EditorAppTest, TheBackgroundSettingClearsThePreview) {
    EditorWindow window(ImVec2(120, 90));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().show_axes = false;
    app.editor().background = {1.0f, 0.0f, 1.0f};
    window.frame(0.0f);
    const gpu::Rgba8Image image = window.draw();
    const Pixel corner = pixel(image, 2, 87);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 0);
    EXPECT_EQ(corner.b, 255);
}

TEST_F(EditorAppTest, OnAnSrgbSurfaceThePreviewKeepsItsColoursThroughTheBlit) {
    EditorWindow window(ImVec2(120, 90), 1.0f, WGPUTextureFormat_RGBA8UnormSrgb);
    EditorApp& app = window.app;
    EXPECT_EQ(app.seam().preview.format, WGPUTextureFormat_RGBA8UnormSrgb);
    app.editor().show_controls = false;
    window.frame(0.0f);
    window.frame(0.02f);
    const gpu::Rgba8Image image = window.draw();
    // The clear colour is linear; the sRGB target stores it encoded: (0.04, 0.05, 0.08) reads
    // back as about (56, 63, 80).
    const Pixel corner = pixel(image, 2, 87);
    EXPECT_NEAR(corner.r, 56, 2);
    EXPECT_NEAR(corner.g, 63, 2);
    EXPECT_NEAR(corner.b, 80, 2);
}

// An effect allowing `max_particles` that bursts `burst` particles living ten seconds.
brinmote::ParticleEffect burst_effect(std::uint64_t burst, std::uint64_t max_particles) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = 0.0f;
    effect.burst = burst;
    effect.max_particles = max_particles;
    effect.lifetime_min = 10.0f;
    effect.lifetime_max = 10.0f;
    return effect;
}

TEST_F(EditorAppTest, ThePreviewBudgetFollowsTheDevicesLargestBuffer) {
    EditorWindow window;
    WGPULimits limits{};
    ASSERT_EQ(wgpuDeviceGetLimits(context().device.get(), &limits), WGPUStatus_Success);
    EXPECT_EQ(window.app.seam().preview.budget.limit,
              std::min(preview_particle_budget, device_particle_budget(limits.maxBufferSize)));
}

TEST_F(EditorAppTest, ThePreviewCapsTheLiveParticlesAtItsBudgetAndSaysSoOnce) {
    write_text(workdir.work() / "many.particle", brinmote::to_text(burst_effect(500, 100000)));
    EditorWindow window;
    EditorApp& app = window.app;
    app.seam().preview.budget.limit = 50;
    app.open(workdir.work() / "many.particle");
    EXPECT_EQ(app.editor().status, "Preview limited to 50 particles");
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.max_particles, 50u);
    // The document keeps what the file says.
    EXPECT_EQ(selected_emitter(app.editor()).max_particles, 100000u);

    app.preview().advance(app.editor(), still_input(0.02f));
    EXPECT_EQ(app.seam().preview.system.live_particles(), 50u);

    // Edits of the same capped effect do not repeat it over other messages.
    app.editor().status = "Saved: many.particle";
    selected_emitter_mut(app.editor()).speed_max = 2.0f;
    app.register_effect();
    EXPECT_EQ(app.editor().status, "Saved: many.particle");

    // Within the budget again, then over it: said again.
    selected_emitter_mut(app.editor()).max_particles = 40;
    app.register_effect();
    selected_emitter_mut(app.editor()).max_particles = 60;
    app.register_effect();
    EXPECT_EQ(app.editor().status, "Preview limited to 50 particles");
}

TEST_F(EditorAppTest, RunningOutOfMemoryHalvesTheBudgetAndThePreviewRunsOn) {
    write_text(workdir.work() / "many.particle", brinmote::to_text(burst_effect(1000, 100000)));
    EditorWindow window;
    EditorApp& app = window.app;
    app.open(workdir.work() / "many.particle");
    EXPECT_EQ(app.editor().status, "");
    app.preview().advance(app.editor(), still_input(0.02f));
    ASSERT_EQ(app.seam().preview.system.live_particles(), 1000u);

    set(Language::German);
    app.preview().shed_particles(app.editor());
    EXPECT_EQ(app.seam().preview.budget.limit, 500u);
    EXPECT_EQ(app.seam().preview.system.live_particles(), 500u);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.max_particles,
              500u);
    EXPECT_EQ(app.editor().status, "Vorschau auf 500 Partikel begrenzt");

    app.preview().advance(app.editor(), still_input(0.02f));
    app.preview().render(app.editor(), {64, 48});
    EXPECT_EQ(app.seam().preview.system.live_particles(), 500u);
}

// Playback and the camera in the running editor.

constexpr int k_key_space = 32;  // GLFW_KEY_SPACE, as the shell's backend maps ImGuiKey_Space

// One frame with `key` held, then one with it released, each of `dt` seconds.
void press_key(EditorWindow& window, int key, float dt = 0.02f) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Space] = k_key_space;
    io.KeysDown[key] = true;
    window.frame(dt);
    io.KeysDown[key] = false;
    window.frame(dt);
}

float emitter_time(const EditorApp& app) {
    return app.seam().preview.system.emitters.at(0).emitter.time;
}

TEST_F(EditorAppTest, PausedTheSimulationHoldsAndAStepAdvancesExactlyOneFrame) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    for (int i = 0; i < 10; ++i) {
        window.frame(0.02f);
    }
    press_key(window, k_key_space);
    ASSERT_TRUE(app.editor().playback.paused);
    const float time = emitter_time(app);
    const std::vector<brinmote::Particle> particles =
        app.seam().preview.system.emitters[0].emitter.particles;
    ASSERT_FALSE(particles.empty());
    for (const float dt : {0.02f, 0.5f, 5.0f}) {
        window.frame(dt);
    }
    EXPECT_EQ(emitter_time(app), time);
    EXPECT_EQ(app.seam().preview.system.emitters[0].emitter.particles.size(), particles.size());
    EXPECT_EQ(app.seam().preview.system.emitters[0].emitter.particles[0].position,
              particles[0].position);

    // One step is one frame of 1/60 s, whatever the frame time.
    press_key(window, key_code_period, 0.5f);
    EXPECT_EQ(emitter_time(app), time + step_seconds);
    window.frame(0.5f);
    EXPECT_EQ(emitter_time(app), time + step_seconds);

    press_key(window, k_key_space);
    EXPECT_FALSE(app.editor().playback.paused);
    EXPECT_GT(emitter_time(app), time + step_seconds);
}

TEST_F(EditorAppTest, RestartClearsTheParticlesAndStartsTheEmitterAtTimeZero) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().motion = PreviewMotion::Circle;
    for (int i = 0; i < 10; ++i) {
        window.frame(0.05f);
    }
    const std::uint64_t before = app.seam().preview.emitter;
    press_key(window, k_key_space);  // paused, so the restart shows as it is
    press_key(window, key_code_r);
    ASSERT_EQ(app.seam().preview.system.emitters.size(), 1u);
    EXPECT_NE(app.seam().preview.emitter, before);
    EXPECT_EQ(app.seam().preview.system.emitters[0].id, app.seam().preview.emitter);
    EXPECT_EQ(emitter_time(app), 0.0f);
    EXPECT_TRUE(app.seam().preview.system.emitters[0].emitter.particles.empty());
    // Where the preview emitter is on its path.
    EXPECT_EQ(app.seam().preview.system.emitters[0].position,
              path_pose(PreviewMotion::Circle, app.seam().preview.phase, 2.0f).position);
    EXPECT_TRUE(app.editor().playback.paused);
}

TEST_F(EditorAppTest, ANonLoopingEffectSteppedToItsEndWaitsForRestartOrPlay) {
    EditorWindow window;
    EditorApp& app = window.app;
    brinmote::ParticleEffect once = default_effect();
    once.looping = false;
    once.duration = 0.05f;
    once.rate = 0.0f;
    once.burst = 4;
    once.lifetime_min = 0.1f;
    once.lifetime_max = 0.1f;
    app.editor().document.value_mut() = once;
    app.register_effect();
    app.editor().playback.paused = true;

    for (int step = 0; step < 20; ++step) {
        app.editor().playback.step = true;
        app.preview().advance(app.editor(), still_input(0.5f));
    }
    EXPECT_TRUE(app.seam().preview.system.emitters.empty()) << "it was played again on its own";
    EXPECT_TRUE(app.editor().playback.ended);
    EXPECT_EQ(figure_lines(app.preview().figures(app.editor())).front(),
              "Ended \u2014 Restart (R)");

    app.editor().playback.paused = false;
    app.preview().advance(app.editor(), still_input(0.02f));
    ASSERT_EQ(app.seam().preview.system.emitters.size(), 1u);
    EXPECT_FALSE(app.editor().playback.ended);

    // Playing, it starts again by itself as before.
    for (int step = 0; step < 10; ++step) {
        app.preview().advance(app.editor(), still_input(0.05f));
        EXPECT_EQ(app.seam().preview.system.emitters.size(), 1u) << "step " << step;
    }
}

TEST_F(EditorAppTest, TheTimeScaleSlowsAndSpeedsTheSimulation) {
    EditorWindow window;
    EditorApp& app = window.app;
    for (const auto& [scale, expected] :
         {std::pair{0.5f, 0.02f}, std::pair{4.0f, 0.1f}, std::pair{2.0f, 0.08f}}) {
        app.editor().playback.time_scale = scale;
        const float before = emitter_time(app);
        app.preview().advance(app.editor(), still_input(0.04f));
        EXPECT_NEAR(emitter_time(app) - before, expected, 1e-6f) << scale;
    }
}

TEST_F(EditorAppTest, TheWheelZoomsMiddleDragPansAndResetViewReturns) {
    EditorWindow window(ImVec2(300, 200));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    ImGuiIO& io = ImGui::GetIO();
    window.frame(0.02f, ImVec2(150, 100));
    io.MouseWheel = 2.0f;
    window.frame(0.02f, ImVec2(150, 100));
    io.MouseWheel = 0.0f;
    EXPECT_NEAR(app.editor().distance, 5.0f * 0.85f * 0.85f, 1e-5f);

    // Middle drag, then Shift with the primary button: both pan, neither turns.
    window.frame(0.02f, ImVec2(150, 100));
    io.MouseDown[2] = true;
    window.frame(0.02f, ImVec2(150, 100));
    window.frame(0.02f, ImVec2(180, 100));
    io.MouseDown[2] = false;
    window.frame(0.02f, ImVec2(180, 100));
    const Vector panned = app.editor().target;
    EXPECT_LT(panned.x, camera_target.x - 0.1f) << "the scene follows the pointer to the right";
    io.KeyShift = true;
    window.frame(0.02f, ImVec2(150, 100), true);
    window.frame(0.02f, ImVec2(150, 130), true);
    io.KeyShift = false;
    window.frame(0.02f, ImVec2(150, 130), false);
    EXPECT_GT(app.editor().target.y, panned.y + 0.1f) << "dragged down, the target rises";
    EXPECT_EQ(app.editor().yaw, initial_yaw);
    EXPECT_EQ(app.editor().pitch, initial_pitch);

    app.editor().reset_view();
    EXPECT_EQ(app.editor().distance, camera_distance);
    EXPECT_EQ(app.editor().target, camera_target);

    // The mouse-follow camera does not zoom.
    app.editor().motion = PreviewMotion::MouseFollow;
    io.MouseWheel = 3.0f;
    window.frame(0.02f, ImVec2(150, 100));
    io.MouseWheel = 0.0f;
    EXPECT_EQ(app.editor().distance, camera_distance);
}

TEST_F(EditorAppTest, FFramesTheLiveParticlesOrTheEmitterShapeWhenThereAreNone) {
    EditorWindow window(ImVec2(300, 200));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    // A tall fountain: particles far above the default view.
    brinmote::ParticleEffect tall = burst_effect(50, 1000);
    tall.speed_min = 20.0f;
    tall.speed_max = 20.0f;
    tall.gravity = {0.0f, 0.0f, 0.0f};
    tall.drag = 0.0f;
    app.editor().document.value_mut() = tall;
    app.register_effect();
    for (int i = 0; i < 10; ++i) {
        window.frame(0.05f);
    }
    press_key(window, key_code_f);
    std::vector<brinmote::EffectDraw> draws;
    app.seam().preview.system.collect_into(draws);
    ASSERT_TRUE(particle_bounds(draws).has_value());
    EXPECT_GT(app.editor().target.y, 3.0f);
    EXPECT_GT(app.editor().distance, camera_distance);
    EXPECT_FALSE(app.editor().frame_effect);

    // With nothing alive, the emitter's shape (a cone of radius 0.1) is framed closely.
    app.seam().preview.system.emitters.clear();
    selected_emitter_mut(app.editor()).burst = 0;
    app.register_effect();
    app.editor().frame_effect = true;
    app.preview().advance(app.editor(), still_input(0.0f));
    EXPECT_EQ(app.editor().target, (Vector{0.0f, 0.0f, 0.0f}));
    EXPECT_LT(app.editor().distance, 2.0f);

    // With a second layer 4 to the right, both layers' shapes are framed.
    add_layer(app.editor());
    app.editor().document.value_mut().layers[1].offset = {4.0f, 0.0f, 0.0f};
    app.register_effect();
    app.seam().preview.system.emitters.clear();
    app.editor().frame_effect = true;
    app.preview().advance(app.editor(), still_input(0.0f));
    EXPECT_NEAR(app.editor().target.x, 2.0f, 0.2f);
    EXPECT_GT(app.editor().distance, 2.0f);
}

TEST_F(EditorAppTest, TheReadoutCountsTheParticlesAndTellsWhenTheCapSlowsTheEffect) {
    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    // Time set by hand, so that the figures are exact; the costs then read 0.
    std::chrono::steady_clock::time_point now{};
    app.preview().set_clock([&now] { return now; });
    app.seam().last_frame = now;
    const auto frames = [&](int count, std::chrono::milliseconds each) {
        for (int i = 0; i < count; ++i) {
            now += each;
            window.frame(-1.0f);
        }
    };
    // Four frames a second: each step is cut to 0.1 s, 0.4 s of effect per second.
    frames(3, 250ms);
    std::vector<std::string> lines = figure_lines(app.preview().figures(app.editor()));
    const auto shows = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(
        shows(std::to_string(app.seam().preview.system.live_particles()) + " / 256 particles"));
    EXPECT_TRUE(shows("250.0 ms \u00b7 4.0 fps"));
    EXPECT_TRUE(shows("sim 0.0 ms \u00b7 render 0.0 ms"));
    EXPECT_TRUE(shows("slow: 0.4\u00d7 real time"));

    // Fast frames at twice the speed: not slow, and the scale is shown.
    app.editor().playback.time_scale = 2.0f;
    frames(40, 20ms);
    lines = figure_lines(app.preview().figures(app.editor()));
    EXPECT_TRUE(shows("time \u00d72.00"));
    EXPECT_TRUE(shows("20.0 ms \u00b7 50 fps"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("slow"); }),
              0);
}

TEST_F(EditorAppTest, ThePauseButtonOverThePreviewPausesAndTheReadoutSaysSo) {
    EditorWindow window(ImVec2(400, 300));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    window.frame();
    window.frame();
    const ImGuiWindow* bar = ImGui::FindWindowByName("##playback");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(ImGui::FindWindowByName("##figures"), nullptr);
    EXPECT_TRUE(ImGui::FindWindowByName("##figures")->Active);
    // The bar's first button, at the start of its contents.
    const ImVec2 button(bar->Pos.x + bar->WindowPadding.x + 8.0f,
                        bar->Pos.y + bar->WindowPadding.y + 6.0f);
    window.frame(0.02f, button);
    window.frame(0.02f, button, true);
    window.frame(0.02f, button, false);
    EXPECT_TRUE(app.editor().playback.paused);
    EXPECT_EQ(app.editor().yaw, initial_yaw) << "the click went to the preview as well";
    EXPECT_EQ(figure_lines(app.preview().figures(app.editor())).front(), "Paused");

    app.editor().show_figures = false;
    window.frame();
    window.frame();
    EXPECT_FALSE(ImGui::FindWindowByName("##figures")->Active);
}

// Recovery copies: unsaved changes kept over a close or a crash.

mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::chrono::system_clock::time_point mtime_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

std::string effect_text(const brinmote::LayeredEffect& effect) {
    return brinmote::to_text(effect);
}

bool unsaved(const EditorApp& app) {
    return effect_text(app.editor().document.value()) != app.editor().document.disk_text();
}

class RecoveryTest : public EditorAppTest {
  protected:
    void SetUp() override {
        EditorAppTest::SetUp();
        saved.rate = 5.0f;
        write_text(file, effect_text(saved));
        file_bytes = read_text(file);
    }

    // An editor on `file` with the given rate typed in, closed like the window is.
    void edit_and_close(float rate) {
        EditorWindow window;
        EditorApp& app = window.app;
        app.editor().show_controls = false;
        app.open(file);
        window.frame();
        selected_emitter_mut(app.editor()).rate = rate;
        window.frame();
        ASSERT_TRUE(app.close().has_value());
    }

    // Opens `file` in a fresh editor and draws the frames a start-up draws first.
    static void open_and_draw(EditorWindow& window, const std::filesystem::path& path) {
        window.app.editor().show_controls = false;
        window.app.open(path);
        window.frame();
        window.frame();
    }

    // The one recovery copy kept for `path` (by any editor), or a path where none lies.
    static std::filesystem::path copy_of(const std::filesystem::path& path) {
        const std::filesystem::path folder = document_state::recovery_folder(path);
        std::vector<std::filesystem::path> copies;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".recovery") {
                copies.push_back(entry.path());
            }
        }
        EXPECT_LE(copies.size(), 1u) << "more than one copy for " << path;
        return copies.empty() ? folder / "no copy" : copies.front();
    }
    std::filesystem::path copy() const { return copy_of(file); }

    // The text a copy keeps, without what it records of its source.
    static std::string copy_text(const std::filesystem::path& path) {
        auto decoded = document_state::decode_recovery(read_text(path));
        EXPECT_TRUE(decoded.has_value()) << path;
        return decoded ? decoded->text : std::string();
    }

    // A copy of `path` holding `text`, as an editor that is gone left it, made from the file as
    // it is now.
    static std::filesystem::path plant_copy(const std::filesystem::path& path,
                                            const std::string& text) {
        const std::filesystem::path planted = document_state::recovery_path(path, k_gone);
        const std::string disk = std::filesystem::exists(path)
                                     ? effect_text(brinmote::ParticleEffect::parse(read_text(path)))
                                     : std::string();
        EXPECT_TRUE(document_state::write_recovery(
            planted, document_state::recovery_source(path, disk), text));
        return planted;
    }

    // The owner id of an editor that no longer runs.
    static constexpr const char* k_gone = "00000000deadbeef";

    brinmote::ParticleEffect saved = default_effect();
    std::filesystem::path file = workdir.work() / "fountain.particle";
    std::string file_bytes;
};

TEST_F(RecoveryTest, ClosingKeepsTheChangesAndTheNextStartOnTheFileRestoresThem) {
    edit_and_close(42.0f);
    EXPECT_EQ(read_text(file), file_bytes) << "the close changed the file";
    ASSERT_TRUE(std::filesystem::exists(copy()));
    EXPECT_EQ(mode_of(copy()), 0600);
    EXPECT_EQ(mode_of(copy().parent_path()), 0700);

    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.open(file);
    // The file's own version is shown first, so that undoing the restore goes back to it.
    window.frame();
    EXPECT_EQ(effect_text(app.editor().document.value()), file_bytes);
    window.frame();
    EXPECT_EQ(selected_emitter(app.editor()).rate, 42.0f);
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 42.0f);
    EXPECT_TRUE(unsaved(app));
    EXPECT_EQ(app.editor().document.disk_text(), file_bytes);
    EXPECT_EQ(read_text(file), file_bytes);
    EXPECT_EQ(app.editor().status,
              "Restored unsaved changes from " + local_time_text(mtime_of(copy())));
    // The copy stays until the changes are saved or dropped: a crash now loses nothing.
    EXPECT_TRUE(std::filesystem::exists(copy()));
}

// Restored edits are an undo step like any other: Undo goes back to the file's version (and
// the copy with it, once the document matches its file), Redo brings the edits back.
TEST_F(RecoveryTest, ARestoreIsUndoneToTheFilesVersionAndRedone) {
    edit_and_close(42.0f);
    EditorWindow window;
    EditorApp& app = window.app;
    open_and_draw(window, file);
    ASSERT_EQ(selected_emitter(app.editor()).rate, 42.0f);

    app.editor().undo();
    window.frame();
    EXPECT_EQ(effect_text(app.editor().document.value()), file_bytes);
    EXPECT_FALSE(unsaved(app));
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 5.0f);

    app.editor().redo();
    window.frame();
    EXPECT_EQ(selected_emitter(app.editor()).rate, 42.0f);
    EXPECT_TRUE(unsaved(app));
    EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate, 42.0f);
}

// Loading another file is no reason to lose the first one's edits: they are kept as on a close
// and come back when the first file is opened again.
TEST_F(RecoveryTest, LoadingAnotherFileKeepsTheEditsOfTheFirstForItsNextOpening) {
    brinmote::ParticleEffect sparks = default_effect();
    sparks.rate = 12.0f;
    write_text(workdir.work() / "sparks.particle", effect_text(sparks));
    {
        EditorWindow window;
        EditorApp& app = window.app;
        open_and_draw(window, file);
        selected_emitter_mut(app.editor()).rate = 44.0f;
        window.frame();
        app.editor().path = "sparks.particle";
        app.editor().load();
        window.frame();
        ASSERT_EQ(selected_emitter(app.editor()).rate, 12.0f);
        ASSERT_TRUE(app.close().has_value());
    }
    EXPECT_EQ(read_text(file), file_bytes);
    EditorWindow window;
    open_and_draw(window, file);
    EXPECT_EQ(selected_emitter(window.app.editor()).rate, 44.0f);
    EXPECT_TRUE(window.app.editor().status.starts_with("Restored unsaved changes from "))
        << window.app.editor().status;
}

// Undoing the Load shows the first file's edits again: the copy kept for them is the editor's
// own again, so saving them leaves nothing behind to be offered later.
TEST_F(RecoveryTest, UndoingTheLoadAndSavingLeavesNoCopyBehind) {
    write_text(workdir.work() / "sparks.particle", effect_text(saved));
    EditorWindow window;
    EditorApp& app = window.app;
    open_and_draw(window, file);
    selected_emitter_mut(app.editor()).rate = 44.0f;
    window.frame();
    app.editor().path = "sparks.particle";
    app.editor().load();
    window.frame();
    ASSERT_TRUE(std::filesystem::exists(copy())) << "the first file's edits were not kept";
    app.editor().undo();
    window.frame();
    ASSERT_EQ(selected_emitter(app.editor()).rate, 44.0f);
    app.editor().save();
    window.frame();
    app.seam().recovery.keeper.writer.wait_idle();
    EXPECT_FALSE(std::filesystem::exists(copy()));
    ASSERT_TRUE(app.close().has_value());
    EXPECT_FALSE(std::filesystem::exists(copy()));
}

TEST_F(RecoveryTest, TheRestoredStatusIsInTheInterfaceLanguage) {
    edit_and_close(42.0f);
    set(Language::German);
    EditorWindow window;
    open_and_draw(window, file);
    EXPECT_EQ(window.app.editor().status, "Ungespeicherte Änderungen vom " +
                                              local_time_text(mtime_of(copy())) +
                                              " wiederhergestellt");
}

TEST(RecoveryStatus, ShowsTheCopysTimeInLocalTime) {
    const char* previous = std::getenv("TZ");
    const std::optional<std::string> saved_tz =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    const auto time = std::chrono::system_clock::from_time_t(1797401222) + 900ms;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    EXPECT_EQ(local_time_text(time), "2026-12-16 06:07:02");
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    EXPECT_EQ(local_time_text(time), "2026-12-16 07:07:02");
    set(Language::English);
    EXPECT_EQ(restored_status(time), "Restored unsaved changes from 2026-12-16 07:07:02");
    if (saved_tz) {
        ::setenv("TZ", saved_tz->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(RecoveryTest, SavingRemovesTheCopy) {
    edit_and_close(42.0f);
    EditorWindow window;
    EditorApp& app = window.app;
    open_and_draw(window, file);
    ASSERT_EQ(selected_emitter(app.editor()).rate, 42.0f);
    app.editor().save();
    window.frame();
    app.seam().recovery.keeper.writer.wait_idle();
    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_EQ(read_text(file), effect_text(app.editor().document.value()));
    // Closing now has nothing to keep.
    ASSERT_TRUE(app.close().has_value());
    EXPECT_FALSE(std::filesystem::exists(copy()));
}

TEST_F(RecoveryTest, GoingBackToTheFilesTextRemovesTheCopy) {
    edit_and_close(42.0f);
    EditorWindow window;
    EditorApp& app = window.app;
    open_and_draw(window, file);
    ASSERT_EQ(selected_emitter(app.editor()).rate, 42.0f);
    selected_emitter_mut(app.editor()).rate = 5.0f;  // as an undo would
    window.frame();
    app.seam().recovery.keeper.writer.wait_idle();
    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_EQ(read_text(file), file_bytes);
}

// Changes made to a file that another program changed since are never dropped in silence, nor
// restored over the other program's version unasked: they are offered, and kept until the user
// chooses.
TEST_F(RecoveryTest, ChangesForAFileChangedSinceAreOfferedAndKeptUntilTheUserChooses) {
    brinmote::ParticleEffect theirs = saved;
    theirs.rate = 7.0f;
    struct Case {
        const char* what;
        std::function<void()> change;  // what the other program does after the copy was made
    };
    const Case cases[] = {
        {"a later rewrite", [&] { write_text(file, effect_text(theirs)); }},
        // cp -p, tar, rsync -t: another effect with an older time than the copy's.
        {"an older file put in place",
         [&] {
             const std::filesystem::path other = workdir.work() / "elsewhere.particle";
             write_text(other, effect_text(theirs));
             std::filesystem::last_write_time(
                 other, std::filesystem::last_write_time(copy()) - std::chrono::hours(24));
             std::filesystem::rename(other, file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_text(file, file_bytes);
        edit_and_close(42.0f);
        const std::filesystem::path kept = copy();
        const std::string kept_text = copy_text(kept);
        c.change();

        for (const bool restore : {false, true}) {
            EditorWindow window;
            EditorApp& app = window.app;
            open_and_draw(window, file);
            EXPECT_EQ(selected_emitter(app.editor()).rate, 7.0f) << "restored unasked";
            EXPECT_FALSE(unsaved(app));
            ASSERT_TRUE(app.editor().recovery_offer.has_value());
            EXPECT_EQ(offer_text(app.editor().recovery_offer->written_at),
                      "Unsaved changes from " + local_time_text(mtime_of(kept)) +
                          " were found for a file that has changed since:");
            EXPECT_TRUE(app.editor().show_controls) << "the offer must be seen";
            window.frame();
            EXPECT_EQ(copy_text(kept), kept_text) << "the copy is gone before the user chose";
            if (!restore) {
                ASSERT_TRUE(app.close().has_value());  // the user did not choose: next time again
                continue;
            }
            restore_offered(app.editor());
            window.frame();
            EXPECT_EQ(selected_emitter(app.editor()).rate, 42.0f);
            EXPECT_EQ(app.seam().preview.system.effects.at("preview").layers[0].emitter.rate,
                      42.0f);
            EXPECT_TRUE(unsaved(app));
            EXPECT_FALSE(app.editor().recovery_offer.has_value());
            app.editor().undo();  // the restore is a step like any other
            window.frame();
            EXPECT_EQ(selected_emitter(app.editor()).rate, 7.0f);
            app.editor().redo();
            ASSERT_TRUE(app.close().has_value());
        }
        // Restored and closed with the changes: kept again, now made from the file as it is.
        EditorWindow window;
        EditorApp& app = window.app;
        open_and_draw(window, file);
        EXPECT_EQ(selected_emitter(app.editor()).rate, 42.0f);
        EXPECT_FALSE(app.editor().recovery_offer.has_value());
        selected_emitter_mut(app.editor()).rate = 7.0f;  // as the file has it
        ASSERT_TRUE(app.close().has_value());
        EXPECT_FALSE(std::filesystem::exists(copy()));
    }
}

TEST_F(RecoveryTest, KeepTheFileMovesTheChangesAmongTheBackups) {
    edit_and_close(42.0f);
    const std::filesystem::path kept = copy();
    const std::string bytes = read_text(kept);
    brinmote::ParticleEffect theirs = saved;
    theirs.rate = 7.0f;
    write_text(file, effect_text(theirs));

    EditorWindow window;
    EditorApp& app = window.app;
    open_and_draw(window, file);
    ASSERT_TRUE(app.editor().recovery_offer.has_value());
    keep_file(app.editor());
    EXPECT_FALSE(app.editor().recovery_offer.has_value());
    EXPECT_EQ(selected_emitter(app.editor()).rate, 7.0f);
    EXPECT_FALSE(std::filesystem::exists(kept));
    // Beside the backups, under a name no later opening offers again.
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(kept.parent_path())) {
        if (entry.path().filename().string().find(".unsaved-") != std::string::npos) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_text(aside.front()), bytes);
    EXPECT_EQ(app.editor().status,
              "Unsaved changes moved to the backups: " + aside.front().string());
    ASSERT_TRUE(app.close().has_value());

    EditorWindow again;
    open_and_draw(again, file);
    EXPECT_FALSE(again.app.editor().recovery_offer.has_value());
    EXPECT_EQ(selected_emitter(again.app.editor()).rate, 7.0f);
}

// A copy that cannot be read is never taken for an empty effect: it is reported and kept.
TEST_F(RecoveryTest, AnUnreadableCopyIsReportedAndKept) {
    const std::string valid = effect_text(saved);
    const std::string cases[] = {
        "rate 42\n\xff\n",                                         // not UTF-8, no header
        "motestudio recovery\nfile none\ntext 0\n\nrate 4\xc3\n",  // not UTF-8 after it
        "motestudio recovery\nfile 1\n\nrate 42\n",                // a damaged header
    };
    for (const std::string& bytes : cases) {
        const std::filesystem::path planted = document_state::recovery_path(file, k_gone);
        ASSERT_TRUE(document_state::write_recovery_bytes(planted, bytes));
        EditorWindow window;
        EditorApp& app = window.app;
        open_and_draw(window, file);
        EXPECT_EQ(effect_text(app.editor().document.value()), file_bytes);
        EXPECT_FALSE(unsaved(app));
        EXPECT_TRUE(app.editor().status.starts_with(
            "Unsaved changes could not be read: " + planted.string() + ": "))
            << app.editor().status;
        EXPECT_EQ(read_text(planted), bytes);
        ASSERT_TRUE(app.close().has_value());
        EXPECT_EQ(read_text(planted), bytes);
        std::filesystem::remove(planted);
    }
}

// Another editor's copies are its own: a second editor on the file says so, and restores,
// replaces or removes none of them while the first one runs.
TEST_F(RecoveryTest, ASecondEditorOnTheFileSaysSoAndLeavesTheFirstOnesCopyAlone) {
    document_state::RecoveryOwner first;
    ASSERT_TRUE(first.claim().has_value());
    ASSERT_FALSE(document_state::mark_open(file, first.id()));
    brinmote::ParticleEffect theirs = saved;
    theirs.rate = 11.0f;
    const std::filesystem::path their_copy = document_state::recovery_path(file, first.id());
    ASSERT_TRUE(document_state::write_recovery(
        their_copy, document_state::recovery_source(file, file_bytes), effect_text(theirs)));
    const std::string their_bytes = read_text(their_copy);

    {
        EditorWindow window;
        EditorApp& app = window.app;
        open_and_draw(window, file);
        EXPECT_EQ(selected_emitter(app.editor()).rate, 5.0f) << "took a running editor's changes";
        EXPECT_NE(app.editor().status.find("(also open in another editor)"), std::string::npos)
            << app.editor().status;
        selected_emitter_mut(app.editor()).rate = 22.0f;
        window.frame();
        ASSERT_TRUE(app.close().has_value());
        // Saved and closed: only its own copy goes.
        app.editor().save();
        ASSERT_TRUE(app.close().has_value());
    }
    EXPECT_EQ(read_text(their_copy), their_bytes);

    // Once the first editor is gone, its changes are found, and offered, as the file changed.
    document_state::unmark_open(file, first.id());
    first = document_state::RecoveryOwner();
    EditorWindow window;
    open_and_draw(window, file);
    EXPECT_EQ(window.app.editor().status.find("another editor"), std::string::npos);
    ASSERT_TRUE(window.app.editor().recovery_offer.has_value());
    EXPECT_EQ(window.app.editor().recovery_offer->copy, their_copy);
}

// The text kept for recovery is taken again only when the document changed, whichever way: a
// Load replaces the document, and the copy must then follow the loaded effect, not the last text.
TEST_F(RecoveryTest, ALoadedDocumentIsNeverTakenForTheOneItReplaced) {
    std::chrono::steady_clock::time_point now{};
    EditorWindow window;
    EditorApp& app = window.app;
    app.seam().recovery.keeper.clock = [&] { return now; };
    app.editor().show_controls = false;
    window.frame();
    app.editor().path = "fountain.particle";
    app.editor().load();
    window.frame();
    now += 30s;
    window.frame();
    app.seam().recovery.keeper.writer.wait_idle();
    EXPECT_FALSE(std::filesystem::exists(copy())) << "a copy of the replaced effect";
    EXPECT_FALSE(unsaved(app));
}

TEST_F(RecoveryTest, ChangesKeptForAMissingFileAreRestoredOverTheDefaultEffect) {
    // Kept under the absolute path, opened under a relative one: the same file.
    brinmote::ParticleEffect kept = default_effect();
    kept.rate = 42.0f;
    const std::filesystem::path gone = workdir.work() / "gone.particle";
    plant_copy(gone, effect_text(kept));

    EditorWindow window;
    EditorApp& app = window.app;
    open_and_draw(window, "gone.particle");
    EXPECT_EQ(app.editor().path, "gone.particle");
    EXPECT_EQ(effect_text(app.editor().document.value()), effect_text(kept));
    EXPECT_TRUE(unsaved(app));
    EXPECT_TRUE(app.editor().status.starts_with("Restored unsaved changes from "))
        << app.editor().status;

    app.editor().save();
    window.frame();
    app.seam().recovery.keeper.writer.wait_idle();
    EXPECT_EQ(read_text(gone), effect_text(kept));
    EXPECT_FALSE(std::filesystem::exists(copy_of(gone)));
}

TEST_F(RecoveryTest, ADocumentWithoutAFileIsKeptUnderThePathItWillBeSavedTo) {
    brinmote::ParticleEffect edited = default_effect();
    {
        EditorWindow window;
        EditorApp& app = window.app;
        app.editor().show_controls = false;
        window.frame();
        app.editor().path = "mine.particle";
        selected_emitter_mut(app.editor()).rate = 42.0f;
        edited = selected_emitter(app.editor());
        window.frame();
        ASSERT_TRUE(app.close().has_value());
    }
    EXPECT_FALSE(std::filesystem::exists(workdir.work() / "mine.particle"));
    EXPECT_FALSE(std::filesystem::exists(copy_of("effect.particle")));
    EXPECT_EQ(copy_text(copy_of(workdir.work() / "mine.particle")), effect_text(edited));

    EditorWindow window;
    open_and_draw(window, "mine.particle");
    EXPECT_EQ(effect_text(window.app.editor().document.value()), effect_text(edited));
}

TEST_F(RecoveryTest, ACrashLosesAtMostTheLastThirtySeconds) {
    std::chrono::steady_clock::time_point now{};
    brinmote::ParticleEffect first = saved;
    {
        EditorWindow window;
        EditorApp& app = window.app;
        app.seam().recovery.keeper.clock = [&] { return now; };
        open_and_draw(window, file);
        selected_emitter_mut(app.editor()).rate = 42.0f;
        first = selected_emitter(app.editor());
        window.frame();
        now += 29s;
        window.frame();
        app.seam().recovery.keeper.writer.wait_idle();
        EXPECT_FALSE(std::filesystem::exists(copy())) << "written before it was due";
        now += 1s;
        window.frame();
        app.seam().recovery.keeper.writer.wait_idle();
        EXPECT_EQ(copy_text(copy()), effect_text(first));

        // Changes since the last copy wait for the next one.
        selected_emitter_mut(app.editor()).rate = 50.0f;
        window.frame();
        now += 29s;
        window.frame();
        app.seam().recovery.keeper.writer.wait_idle();
        EXPECT_EQ(copy_text(copy()), effect_text(first));
        // The editor goes away without closing, as in a crash.
    }
    EXPECT_EQ(read_text(file), file_bytes);

    EditorWindow window;
    open_and_draw(window, file);
    EXPECT_EQ(effect_text(window.app.editor().document.value()), effect_text(first));
}

TEST_F(RecoveryTest, ACopyThatCannotBeWrittenIsReportedOnTheStatusLine) {
    std::chrono::steady_clock::time_point now{};
    EditorWindow window;
    EditorApp& app = window.app;
    app.seam().recovery.keeper.clock = [&] { return now; };
    open_and_draw(window, file);
    // The data folder is a plain file (the fixture puts the real one back).
    write_text(workdir.root() / "plain", "x");
    ::setenv("XDG_DATA_HOME", (workdir.root() / "plain").c_str(), 1);

    selected_emitter_mut(app.editor()).rate = 42.0f;
    window.frame();
    now += 30s;
    window.frame();
    app.seam().recovery.keeper.writer.wait_idle();
    window.frame();
    EXPECT_EQ(app.editor().status, "Unsaved changes not kept: Not a directory");

    set(Language::German);
    now += 30s;
    window.frame();
    app.seam().recovery.keeper.writer.wait_idle();
    window.frame();
    EXPECT_EQ(app.editor().status,
              "Ungespeicherte \u00c4nderungen nicht gesichert: Not a directory");

    // Closing cannot keep them either, and says where and why.
    const auto closed = app.close();
    ASSERT_FALSE(closed.has_value());
    EXPECT_NE(closed.error().find("/fountain.particle." + app.seam().recovery.keeper.owner.id() +
                                  ".recovery: Not a directory"),
              std::string::npos)
        << closed.error();
}

TEST_F(RecoveryTest, ClosingWithoutChangesLeavesACopyOfAnotherRunAlone) {
    // A copy for the default path, left by a run that was not restored yet.
    const std::filesystem::path default_copy = plant_copy("effect.particle", "rate 42\n");

    EditorWindow window;
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    window.frame();
    window.frame();
    ASSERT_TRUE(app.close().has_value());
    EXPECT_EQ(copy_text(default_copy), "rate 42\n");
}

TEST_F(RecoveryTest, ClosingBeforeACopyWasRestoredKeepsIt) {
    edit_and_close(42.0f);
    const std::string kept = copy_text(copy());
    EditorWindow window;
    window.app.open(file);
    ASSERT_TRUE(window.app.close().has_value());
    EXPECT_EQ(copy_text(copy()), kept);
}

TEST_F(RecoveryTest, ClosingWithoutChangesWritesNoCopy) {
    EditorWindow window(ImVec2(800, 600));
    window.app.open(file);
    // With the panel drawn, as a person sees it: drawing is no change.
    for (int i = 0; i < 3; ++i) {
        window.frame();
    }
    ASSERT_TRUE(window.app.close().has_value());
    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_EQ(read_text(file), file_bytes);
}

// The effect's image file, as the preview loads it: beside the effect's file, reported when it
// cannot be used.
class TextureFileTest : public EditorAppTest {
  protected:
    // Opens an effect in the folder "fx" (not the working directory) that names `texture`.
    void open_effect_naming(EditorWindow& window, const std::string& texture) {
        std::filesystem::create_directory(workdir.work() / "fx");
        brinmote::ParticleEffect effect = default_effect();
        effect.texture = texture;
        write_text(workdir.work() / "fx" / "smoke.particle", brinmote::to_text(effect));
        window.app.open("fx/smoke.particle");
        window.app.editor().show_controls = false;
    }
};

// A frame, the end of the texture load it started, and the frame that takes the load up.
void frame_with_load(EditorWindow& window) {
    window.frame();
    wait_for_load(window.app.seam().preview.image_texture);
    window.frame();
}

// Frames, each after the texture load under way has finished, until `done` holds or five seconds
// pass: the watcher reports from its own thread.
void frames_with_loads_until(EditorWindow& window, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        window.frame();
        wait_for_load(window.app.seam().preview.image_texture);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(TextureFileTest, AMissingFileIsReportedOnTheStatusLineAndBesideTheField) {
    EditorWindow window;
    open_effect_naming(window, "smoke.png");
    frame_with_load(window);
    EXPECT_EQ(window.app.editor().status, "texture not found: smoke.png");
    EXPECT_EQ(window.app.editor().texture_problem, "texture not found: smoke.png");
    EXPECT_FALSE(window.app.seam().preview.renderer.textures.contains("smoke.png"));

    // The marker follows the language; the status line keeps what it said.
    set(Language::German);
    window.frame();
    EXPECT_EQ(window.app.editor().texture_problem, "Textur nicht gefunden: smoke.png");
    EXPECT_EQ(window.app.editor().status, "texture not found: smoke.png");
}

TEST_F(TextureFileTest, TheFileBesideTheEffectIsLoadedUnderItsName) {
    // The same name in the working directory is not the effect's.
    image_fixtures::write_bytes(workdir.work() / "smoke.png", {1, 2, 3});
    std::filesystem::create_directory(workdir.work() / "fx");
    image_fixtures::write_bytes(workdir.work() / "fx" / "smoke.png",
                                image_fixtures::solid_png(4, 4, {255, 255, 255, 128}));
    EditorWindow window;
    open_effect_naming(window, "smoke.png");
    window.app.editor().status = "earlier status";
    frame_with_load(window);
    EXPECT_TRUE(window.app.seam().preview.renderer.textures.contains("smoke.png"));
    EXPECT_EQ(window.app.editor().texture_problem, "");
    EXPECT_EQ(window.app.editor().status, "earlier status");
}

TEST_F(TextureFileTest, AnEffectWithoutAFileFindsImagesInTheWorkingDirectory) {
    image_fixtures::write_bytes(workdir.work() / "spark.png",
                                image_fixtures::solid_png(2, 2, {255, 0, 0, 255}));
    EditorWindow window;
    window.app.editor().show_controls = false;
    selected_emitter_mut(window.app.editor()).texture = "spark.png";
    frame_with_load(window);
    EXPECT_TRUE(window.app.seam().preview.renderer.textures.contains("spark.png"));
    EXPECT_EQ(window.app.editor().texture_problem, "");
}

TEST_F(TextureFileTest, AProblemClearsWhenTheFileArrives) {
    EditorWindow window;
    open_effect_naming(window, "late.png");
    frame_with_load(window);
    ASSERT_EQ(window.app.editor().texture_problem, "texture not found: late.png");

    image_fixtures::write_bytes(workdir.work() / "fx" / "late.png.part",
                                image_fixtures::solid_png(2, 2, {0, 255, 0, 255}));
    std::filesystem::rename(workdir.work() / "fx" / "late.png.part",
                            workdir.work() / "fx" / "late.png");
    frames_with_loads_until(window, [&] { return window.app.editor().texture_problem.empty(); });
    EXPECT_EQ(window.app.editor().texture_problem, "");
    EXPECT_TRUE(window.app.seam().preview.renderer.textures.contains("late.png"));
    EXPECT_EQ(window.app.editor().status, "") << "the status line still says the file is missing";
}

// A status line that has said something else since keeps it when the file arrives.
TEST_F(TextureFileTest, ANewerStatusStaysWhenTheFileArrives) {
    EditorWindow window;
    open_effect_naming(window, "late.png");
    frame_with_load(window);
    window.app.editor().status = "Saved: fx/smoke.particle";
    image_fixtures::write_bytes(workdir.work() / "fx" / "late.png.part",
                                image_fixtures::solid_png(2, 2, {0, 255, 0, 255}));
    std::filesystem::rename(workdir.work() / "fx" / "late.png.part",
                            workdir.work() / "fx" / "late.png");
    frames_with_loads_until(
        window, [&] { return window.app.seam().preview.renderer.textures.contains("late.png"); });
    ASSERT_TRUE(window.app.seam().preview.renderer.textures.contains("late.png"));
    EXPECT_EQ(window.app.editor().status, "Saved: fx/smoke.particle");
}

// The image of a file that was spoiled (random bytes, then truncated, then deleted) stays only
// while the file may be in the middle of a rewrite; a second later the preview draws the circle
// and the status line and the marker say the file is gone.
TEST_F(TextureFileTest, AFileThatStaysGoneIsReportedAfterASecond) {
    const std::filesystem::path image = workdir.work() / "fx" / "sprite.png";
    std::filesystem::create_directory(workdir.work() / "fx");
    const image_fixtures::Bytes png = image_fixtures::solid_png(4, 4, {255, 255, 255, 255});
    image_fixtures::write_bytes(image, png);
    EditorWindow window;
    EditorApp& app = window.app;
    auto now = std::chrono::steady_clock::now();
    app.preview().set_clock([&now] { return now; });
    open_effect_naming(window, "sprite.png");
    frame_with_load(window);
    ASSERT_TRUE(app.seam().preview.renderer.textures.contains("sprite.png"));

    image_fixtures::write_bytes(image, {0x3c, 0xa1, 0x07, 0xfe, 0x52});
    frames_with_loads_until(window,
                            [&] { return app.seam().preview.image_texture.broken.has_value(); });
    image_fixtures::write_bytes(image, image_fixtures::Bytes(png.begin(), png.begin() + 40));
    frames_with_loads_until(window, [&] {
        return app.seam().preview.image_texture.broken &&
               app.seam().preview.image_texture.broken->error.problem ==
                   image_files::ImageProblem::truncated;
    });
    std::filesystem::remove(image);
    frames_with_loads_until(window, [&] {
        return app.seam().preview.image_texture.broken &&
               app.seam().preview.image_texture.broken->error.problem ==
                   image_files::ImageProblem::not_found;
    });
    EXPECT_TRUE(app.seam().preview.renderer.textures.contains("sprite.png"))
        << "dropped within the second";
    EXPECT_EQ(app.editor().texture_problem, "");

    now += std::chrono::seconds(1);
    window.frame();
    EXPECT_FALSE(app.seam().preview.renderer.textures.contains("sprite.png"));
    EXPECT_EQ(app.editor().texture_problem, "texture not found: sprite.png");
    EXPECT_EQ(app.editor().status, "texture not found: sprite.png");
}

// A paused preview keeps its last image until something it shows changes: a texture file
// reloaded from disk is such a change.
TEST_F(TextureFileTest, APausedPreviewShowsTheReloadedImage) {
    const std::filesystem::path image = workdir.work() / "fx" / "sprite.png";
    std::filesystem::create_directory(workdir.work() / "fx");
    image_fixtures::write_bytes(image, image_fixtures::solid_png(4, 4, {255, 255, 255, 255}));
    EditorWindow window(ImVec2(160, 120));
    EditorApp& app = window.app;
    open_effect_naming(window, "sprite.png");
    app.editor().show_axes = false;
    frame_with_load(window);
    ASSERT_TRUE(app.seam().preview.renderer.textures.contains("sprite.png"));
    for (int i = 0; i < 10; ++i) {
        window.frame(0.03f);
    }
    app.editor().playback.paused = true;
    window.frame();
    app.seam().preview.preview_submitted.reset();
    window.frame();
    ASSERT_FALSE(app.seam().preview.preview_submitted.has_value())
        << "a paused preview keeps its image";
    const gpu::Rgba8Image before = window.draw();

    const std::filesystem::path incoming = workdir.work() / "fx" / "sprite.part";
    image_fixtures::write_bytes(incoming, image_fixtures::solid_png(4, 4, {0, 0, 255, 255}));
    std::filesystem::rename(incoming, image);
    frames_with_loads_until(window,
                            [&] { return app.seam().preview.preview_submitted.has_value(); });
    EXPECT_TRUE(app.seam().preview.preview_submitted.has_value())
        << "the reloaded image is not shown";
    EXPECT_NE(window.draw().pixels, before.pixels);
}

// An image that takes long to decode holds up no frame, no save and no close: the field says
// "loading…" meanwhile and the preview draws the circle until the image is there.
TEST_F(TextureFileTest, ASlowImageHoldsUpNothing) {
    std::filesystem::create_directory(workdir.work() / "fx");
    image_fixtures::write_bytes(workdir.work() / "fx" / "slow.png",
                                image_fixtures::solid_png(4, 4, {0, 255, 0, 255}));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    EditorWindow window;
    EditorApp& app = window.app;
    // Bounded, so that a decode on the GUI thread fails the test instead of hanging it.
    app.seam().preview.image_texture.decode = [released](const std::filesystem::path& path) {
        (void)released.wait_for(std::chrono::seconds(5));
        return decode_texture_file(path);
    };
    open_effect_naming(window, "slow.png");
    for (int i = 0; i < 3; ++i) {
        window.frame();
        EXPECT_TRUE(app.editor().texture_loading);
    }
    EXPECT_FALSE(app.seam().preview.renderer.textures.contains("slow.png"));
    selected_emitter_mut(app.editor()).rate = 12.0f;
    app.editor().save();
    EXPECT_EQ(app.editor().status, "Saved: fx/smoke.particle");
    EXPECT_TRUE(app.close().has_value());

    release.set_value();
    frame_with_load(window);
    EXPECT_FALSE(app.editor().texture_loading);
    EXPECT_TRUE(app.seam().preview.renderer.textures.contains("slow.png"));
}

// Frames, each after every texture load under way (any layer's) has finished, until `done` holds
// or five seconds pass.
void frames_with_layer_loads_until(EditorWindow& window, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        window.frame();
        const PreviewState& preview = window.app.seam().preview;
        wait_for_load(preview.image_texture);
        for (const auto& [name, file] : preview.layer_textures) {
            wait_for_load(file);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Every layer draws with its own image file, not only the selected one: each name a layer uses
// is loaded and registered, a name no layer uses any more goes, and a file another layer cannot
// use is reported on the status line while the field speaks only of the selected layer's.
TEST_F(TextureFileTest, EveryLayersImageFileIsLoadedAndANameNoLayerUsesGoes) {
    std::filesystem::create_directory(workdir.work() / "fx");
    for (const char* name : {"smoke.png", "spark.png", "ember.png"}) {
        image_fixtures::write_bytes(workdir.work() / "fx" / name,
                                    image_fixtures::solid_png(2, 2, {255, 128, 0, 255}));
    }
    brinmote::LayeredEffect effect;
    effect.layers.clear();
    for (const auto& [name, texture] :
         {std::pair{"flames", "smoke.png"}, {"sparks", "spark.png"}}) {
        brinmote::EffectLayer layer;
        layer.name = name;
        layer.emitter = default_effect();
        layer.emitter.texture = texture;
        effect.layers.push_back(layer);
    }
    write_text(workdir.work() / "fx" / "fire.particle", brinmote::to_text(effect));
    EditorWindow window;
    EditorApp& app = window.app;
    app.open("fx/fire.particle");
    app.editor().show_controls = false;
    ASSERT_EQ(app.editor().layer, 0u);
    const auto registered = [&](const char* name) {
        return app.seam().preview.renderer.textures.contains(name);
    };
    const auto layers = [&]() -> std::vector<brinmote::EffectLayer>& {
        return app.editor().document.value_mut().layers;
    };

    frames_with_layer_loads_until(
        window, [&] { return registered("smoke.png") && registered("spark.png"); });
    EXPECT_TRUE(registered("smoke.png"));
    EXPECT_TRUE(registered("spark.png")) << "the layer that is not selected";
    EXPECT_EQ(app.editor().texture_problem, "");

    layers()[1].emitter.texture = "ember.png";
    frames_with_layer_loads_until(
        window, [&] { return registered("ember.png") && !registered("spark.png"); });
    EXPECT_TRUE(registered("ember.png"));
    EXPECT_FALSE(registered("spark.png")) << "no layer names it any more";
    EXPECT_TRUE(registered("smoke.png"));

    // Selecting the other layer loads nothing again: both images stay drawn meanwhile.
    app.editor().layer = 1;
    window.frame();
    EXPECT_TRUE(registered("smoke.png"));
    EXPECT_TRUE(registered("ember.png"));

    // Both layers naming one file share it; a built-in name needs none.
    layers()[0].emitter.texture = "ember.png";
    frames_with_layer_loads_until(window, [&] { return !registered("smoke.png"); });
    EXPECT_FALSE(registered("smoke.png"));
    EXPECT_TRUE(registered("ember.png"));
    layers()[0].emitter.texture = "grid";
    window.frame();
    EXPECT_TRUE(registered("ember.png")) << "the selected layer still names it";

    layers()[0].emitter.texture = "gone.png";
    app.editor().status.clear();
    frames_with_layer_loads_until(window, [&] { return !app.editor().status.empty(); });
    EXPECT_EQ(app.editor().status, "texture not found: gone.png");
    EXPECT_EQ(app.editor().texture_problem, "") << "the selected layer's file is fine";
    EXPECT_TRUE(registered("ember.png"));
}

TEST_F(EditorAppTest, TheResolutionSettingScalesTheTargetAndTheBlitStillFillsThePreview) {
    EditorWindow window(ImVec2(200, 100));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    struct Case {
        PreviewResolution resolution;
        PixelSize target;
    };
    for (const Case& c :
         {Case{PreviewResolution::Half, {100, 50}}, Case{PreviewResolution::Quarter, {50, 25}},
          Case{PreviewResolution::Eighth, {25, 13}}, Case{PreviewResolution::Full, {200, 100}}}) {
        app.editor().resolution = c.resolution;
        window.frame();
        ASSERT_TRUE(app.seam().preview.offscreen.has_value());
        EXPECT_EQ(app.seam().preview.offscreen->size, c.target) << int(c.resolution);
        const auto callbacks = EditorWindow::paint_callbacks();
        ASSERT_EQ(callbacks.size(), 1u);
        EXPECT_EQ(callbacks[0]->max.x, 200.0f);
        EXPECT_EQ(callbacks[0]->max.y, 100.0f);
    }
}

// The panel fill is painted around the preview, not under it: every pixel of the window is the
// panel's or the preview's, none is left at the clear colour, also where the two meet at a
// fractional scale.
TEST_F(EditorAppTest, ThePanelFillMeetsThePreviewWithoutAGap) {
    for (const float scale : {1.0f, 1.25f, 2.0f}) {
        SCOPED_TRACE(scale);
        EditorWindow window(ImVec2(320, 240), scale);
        window.frame();
        window.frame();
        const gpu::Rgba8Image image = window.draw();
        ASSERT_GT(image.width, 0u);
        int cleared = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
                cleared += p[0] == 0 && p[1] == 0 && p[2] == 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(cleared, 0);
    }
}

TEST_F(EditorAppTest, AutoRendersSmallerWhileThePassMakesFramesSlow) {
    EditorWindow window(ImVec2(200, 100));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().resolution = PreviewResolution::Auto;
    std::chrono::steady_clock::time_point now{};
    app.preview().set_clock([&now] { return now; });
    app.seam().last_frame = now;
    // Frames of 60 ms, all of it after the pass was submitted.
    for (int i = 0; i < 6; ++i) {
        now += 60ms;
        window.frame(-1.0f);
    }
    EXPECT_EQ(app.preview().scale(app.editor()), 0.5f);
    now += 60ms;
    window.frame(-1.0f);
    EXPECT_EQ(app.seam().preview.offscreen->size, (PixelSize{100, 50}));

    // A fixed setting renders at its own scale, and Auto chosen again starts from full.
    app.editor().resolution = PreviewResolution::Full;
    now += 60ms;
    window.frame(-1.0f);
    EXPECT_EQ(app.seam().preview.offscreen->size, (PixelSize{200, 100}));
    app.editor().resolution = PreviewResolution::Auto;
    now += 60ms;
    window.frame(-1.0f);
    EXPECT_EQ(app.seam().preview.offscreen->size, (PixelSize{200, 100}));
}

TEST_F(EditorAppTest, TheGridAndTheOutlineAreDrawnOnlyWhenShown) {
    EditorWindow window(ImVec2(200, 150));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().show_axes = false;
    // The clock stands still: the particles stay where they are between the frames compared.
    std::chrono::steady_clock::time_point now{};
    app.preview().set_clock([&now] { return now; });
    app.seam().last_frame = now;
    const auto drawn = [&window](bool grid, bool outline) {
        window.app.editor().show_grid = grid;
        window.app.editor().show_outline = outline;
        window.frame(-1.0f);
        return window.draw();
    };
    drawn(false, false);  // the first frame starts the effect
    const gpu::Rgba8Image plain = drawn(false, false);
    const gpu::Rgba8Image grid = drawn(true, false);
    const gpu::Rgba8Image outline = drawn(false, true);
    const gpu::Rgba8Image again = drawn(false, false);
    EXPECT_EQ(again.pixels, plain.pixels);
    const auto differing = [&plain](const gpu::Rgba8Image& image, uint32_t y0, uint32_t y1) {
        int count = 0;
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                const uint8_t* a = image.at(x, y);
                const uint8_t* b = plain.at(x, y);
                count += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            }
        }
        return count;
    };
    // The ground lies below the horizon, in the lower half of the view; the top rows show sky.
    EXPECT_GT(differing(grid, 75, 150), 200);
    EXPECT_EQ(differing(grid, 0, 10), 0);
    // The default cone's outline around the emitter at the centre.
    EXPECT_GT(differing(outline, 50, 120), 20);
}

// With the outline shown, every layer that plays has its shape drawn where it emits: the
// selected one (left) as before, the other (right) fainter; a muted layer has none.
TEST_F(EditorAppTest, TheOtherLayersOutlinesAreDrawnFainterAtTheirOffsets) {
    const auto layer = [](const char* name, const char* offset) {
        return std::string("# layer ") + name + "\noffset " + offset +
               " 0 0\n# emit\nrate 0\nshape sphere 0.4\n";
    };
    EditorWindow window(ImVec2(320, 240));
    EditorApp& app = window.app;
    app.editor().show_controls = false;
    app.editor().show_axes = false;
    app.editor().show_figures = false;
    app.editor().document.value_mut() =
        brinmote::LayeredEffect::parse(layer("left", "-1") + layer("right", "1"));
    app.editor().effect_changed = true;
    ASSERT_EQ(app.editor().layer, 0u);
    const auto drawn = [&window](bool outline) {
        window.app.editor().show_outline = outline;
        window.frame(0.0f);
        return window.draw();
    };
    drawn(false);
    const gpu::Rgba8Image plain = drawn(false);
    // The strongest change from the plain image in columns [x0, x1).
    const auto strongest = [&plain](const gpu::Rgba8Image& image, uint32_t x0, uint32_t x1) {
        int most = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t* a = image.at(x, y);
                const uint8_t* b = plain.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    most = std::max(most, std::abs(int(a[c]) - int(b[c])));
                }
            }
        }
        return most;
    };
    const gpu::Rgba8Image both = drawn(true);
    const uint32_t middle = both.width / 2;
    const int selected = strongest(both, 0, middle);
    const int other = strongest(both, middle, both.width);
    EXPECT_GT(selected, 0);
    EXPECT_GT(other, 0) << "the other layer's outline";
    EXPECT_LT(other, selected) << "drawn fainter";

    app.editor().document.value_mut().layers[1].enabled = false;
    app.editor().effect_changed = true;
    const gpu::Rgba8Image muted = drawn(true);
    EXPECT_EQ(strongest(muted, middle, muted.width), 0);
}

}  // namespace
}  // namespace brinmote_editor
