// Runs the editor's preview in-process under an operator new that refuses large blocks, as a
// machine without that much memory would, without allocating gigabytes.

#include <gtest/gtest.h>

#include <optional>

#include "editor/src/app/editor_app.h"
#include "editor/src/app/preview.h"
#include "editor/src/locale/locale.h"
#include "gpu/gpu.h"
#include "tests/refusing_allocator.h"

namespace brinmote_editor {
namespace {

TEST(PreviewOutOfMemory, TheFrameLowersTheBudgetInsteadOfEndingTheEditor) {
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    set(Language::English);
    {
        EditorApp app(context->device.get(), context->queue.get(), WGPUTextureFormat_RGBA8Unorm);
        // A billion allowed, a hundred million at once: far more than 32 MB blocks hold.
        brinmote::ParticleEffect& effect = selected_emitter_mut(app.editor());
        effect.max_particles = 1'000'000'000;
        effect.burst = 100'000'000;
        effect.rate = 0.0f;
        effect.lifetime_min = 10.0f;
        effect.lifetime_max = 10.0f;
        app.register_effect();  // the emitter has not run yet: its burst is still to come
        const std::uint64_t first_limit = app.seam().preview.budget.limit;

        PreviewInput input;
        input.size = {64, 48};
        input.frame_time = 0.02f;
        refusing_allocator::refuse_above(std::size_t{32} << 20);
        app.preview().advance(app.editor(), input);
        app.preview().advance(app.editor(), input);
        refusing_allocator::refuse_above(refusing_allocator::no_limit);

        // The particle list gave out near 32 MB of 40-byte particles; half of those remain.
        EXPECT_LT(app.seam().preview.budget.limit, first_limit);
        EXPECT_LE(app.seam().preview.budget.limit, (std::uint64_t{32} << 20) / 40 / 2);
        ASSERT_EQ(app.seam().preview.system.emitters.size(), 1u);
        EXPECT_EQ(app.seam().preview.system.emitters[0].emitter.particles.size(),
                  app.seam().preview.budget.limit);
        EXPECT_EQ(
            app.editor().status,
            "Preview limited to " + std::to_string(app.seam().preview.budget.limit) + " particles");
        app.preview().render(app.editor(), input.size);
    }
    gpu::process_events(context->instance.get());
    EXPECT_TRUE(context->errors->empty()) << context->errors->describe();
}

}  // namespace
}  // namespace brinmote_editor
