/*
 * Feeds hand-written adapter descriptions to the functions that tell software from hardware, pick
 * one adapter and decide which ones are worth timing. Small builders make the descriptions, some
 * with a probe time, and tables of cases combine them into lists. The answers are positions in the
 * list handed in, so the order inside a row is part of the case. No instance or device is made
 * here.
 */
#include "gpu/adapter_choice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::microseconds;

// Adapters as Dawn describes them on real machines.
gpu::AdapterCandidate lavapipe(std::optional<microseconds> probe = std::nullopt) {
    // The fields are filled by position, with the probe time last. An empty probe means the
    // adapter was not measured, which the choice treats differently from any measured time.
    return {WGPUBackendType_Vulkan,
            WGPUAdapterType_CPU,
            "mesa",
            "llvmpipe (LLVM 15.0.6, 256 bits)",
            "Mesa 23.2.1 (LLVM 15.0.6)",
            probe};
}
// Here the type is unknown and the vendor string empty, so the renderer's name in the strings is
// what can mark this one as software.
gpu::AdapterCandidate llvmpipe_gles(std::optional<microseconds> probe = std::nullopt) {
    return {WGPUBackendType_OpenGLES,
            WGPUAdapterType_Unknown,
            "",
            "llvmpipe (LLVM 15.0.6, 256 bits)",
            "OpenGL version OpenGL ES 3.2 Mesa 22.3.6",
            probe};
}
gpu::AdapterCandidate llvmpipe_gl(std::optional<microseconds> probe = std::nullopt) {
    return {WGPUBackendType_OpenGL,
            WGPUAdapterType_Unknown,
            "",
            "llvmpipe (LLVM 15.0.6, 256 bits)",
            "OpenGL version 4.5 (Core Profile) Mesa 22.3.6",
            probe};
}
gpu::AdapterCandidate radeon_vulkan() {
    return {WGPUBackendType_Vulkan,
            WGPUAdapterType_DiscreteGPU,
            "amd",
            "AMD Radeon RX 6600 (RADV NAVI23)",
            "radv Mesa 23.2.1",
            std::nullopt};
}
gpu::AdapterCandidate intel_vulkan() {
    return {WGPUBackendType_Vulkan,
            WGPUAdapterType_IntegratedGPU,
            "intel",
            "Intel(R) UHD Graphics 620 (KBL GT2)",
            "Intel open-source Mesa driver",
            std::nullopt};
}
// The same unknown type and empty vendor as llvmpipe on OpenGL ES, and "Mesa" in the strings too,
// yet this is hardware. Neither an unknown type nor the word Mesa may therefore count as software.
gpu::AdapterCandidate intel_gles() {
    return {WGPUBackendType_OpenGLES,
            WGPUAdapterType_Unknown,
            "",
            "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
            "OpenGL version OpenGL ES 3.2 Mesa 22.3.6",
            std::nullopt};
}
// A software Vulkan adapter that does not report the CPU type, so the name has to give it away.
gpu::AdapterCandidate swiftshader() {
    return {WGPUBackendType_Vulkan,         WGPUAdapterType_Unknown, "google",
            "SwiftShader Device (Subzero)", "SwiftShader driver",    std::nullopt};
}
gpu::AdapterCandidate null_backend() {
    return {WGPUBackendType_Null, WGPUAdapterType_CPU, "", "Null backend", "", std::nullopt};
}

TEST(AdapterChoice, SoftwareRenderersAreKnownByTypeOrName) {
    struct Case {
        const char* description;
        gpu::AdapterCandidate candidate;
        bool software;
    };
    const Case cases[] = {
        {"lavapipe, CPU type", lavapipe(), true},
        {"llvmpipe on OpenGL ES, unknown type", llvmpipe_gles(), true},
        {"llvmpipe on OpenGL, unknown type", llvmpipe_gl(), true},
        {"SwiftShader, unknown type", swiftshader(), true},
        {"softpipe named in the driver only",
         {WGPUBackendType_OpenGL, WGPUAdapterType_Unknown, "", "Gallium 0.4 on softpipe", "", {}},
         true},
        {"Windows' WARP",
         {WGPUBackendType_D3D12,
          WGPUAdapterType_Unknown,
          "microsoft",
          "Microsoft Basic Render Driver",
          "",
          {}},
         true},
        {"discrete Radeon", radeon_vulkan(), false},
        {"integrated Intel", intel_vulkan(), false},
        {"Intel through OpenGL ES, unknown type", intel_gles(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gpu::is_software(c.candidate), c.software) << c.description;
    }
}

// Checks the ranking row by row. In most rows the expected winner stands second, so picking the
// first entry would fail; the rows that expect 0 are a lone adapter and a Vulkan probe that
// clearly wins.
TEST(AdapterChoice, HardwareFirstThenOpenGLUnlessTheProbeShowsVulkanFaster) {
    struct Case {
        const char* description;
        std::vector<gpu::AdapterCandidate> candidates;
        // Empty means no backend is forced. A forced one limits the choice to that backend, even
        // when hardware is listed on another.
        std::optional<WGPUBackendType> forced;
        // Position of the winner in the candidates; empty when none of them may be used, as for an
        // empty list, a lone Null backend or a forced backend that is not listed.
        std::optional<size_t> chosen;
    };
    const auto gles = WGPUBackendType_OpenGLES;
    const auto gl = WGPUBackendType_OpenGL;
    const auto vulkan = WGPUBackendType_Vulkan;
    // Software Vulkan must beat OpenGL ES by a margin, not just by a little: 10,000 against 40,000
    // microseconds is a quarter of the time and wins, while 35,000 against 40,000 is 0.875 of it
    // and loses. A single measurement is no comparison, so 1,000 for lavapipe beside an unmeasured
    // llvmpipe still leaves OpenGL ES chosen.
    const Case cases[] = {
        {"llvmpipe only: OpenGL ES before OpenGL", {llvmpipe_gl(), llvmpipe_gles()}, {}, 1},
        {"lavapipe listed first, no probe", {lavapipe(), llvmpipe_gles(), llvmpipe_gl()}, {}, 1},
        {"lavapipe and OpenGL only", {lavapipe(), llvmpipe_gl()}, {}, 1},
        {"lavapipe alone", {lavapipe()}, {}, 0},
        {"lavapipe's probe clearly faster",
         {lavapipe(microseconds(10'000)), llvmpipe_gles(microseconds(40'000))},
         {},
         0},
        {"lavapipe's probe only a little faster",
         {lavapipe(microseconds(35'000)), llvmpipe_gles(microseconds(40'000))},
         {},
         1},
        {"lavapipe's probe slower",
         {lavapipe(microseconds(200'000)), llvmpipe_gles(microseconds(40'000))},
         {},
         1},
        {"only lavapipe measured", {lavapipe(microseconds(1'000)), llvmpipe_gles()}, {}, 1},
        {"SwiftShader counts as software Vulkan", {swiftshader(), llvmpipe_gl()}, {}, 1},
        {"discrete Vulkan over llvmpipe", {llvmpipe_gles(), radeon_vulkan()}, {}, 1},
        {"hardware on OpenGL ES over lavapipe, even measured slower",
         {lavapipe(microseconds(1'000)), intel_gles(), llvmpipe_gl(microseconds(9'000))},
         {},
         1},
        {"discrete before integrated", {intel_vulkan(), radeon_vulkan()}, {}, 1},
        {"hardware Vulkan before hardware OpenGL ES", {intel_gles(), intel_vulkan()}, {}, 1},
        {"Null backend never", {null_backend(), llvmpipe_gl()}, {}, 1},
        {"Null backend alone", {null_backend()}, {}, std::nullopt},
        {"nothing", {}, {}, std::nullopt},
        {"forced Vulkan takes lavapipe", {llvmpipe_gles(), lavapipe()}, vulkan, 1},
        {"forced OpenGL passes OpenGL ES by", {llvmpipe_gles(), llvmpipe_gl()}, gl, 1},
        {"forced OpenGL ES passes hardware by", {radeon_vulkan(), llvmpipe_gles()}, gles, 1},
        {"forced backend absent", {llvmpipe_gles(), llvmpipe_gl()}, vulkan, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gpu::choose_candidate(c.candidates, c.forced), c.chosen) << c.description;
    }
}

// Timing is worth its cost only when software Vulkan competes with a software OpenGL adapter. A
// hardware adapter, a forced backend or the lack of a rival settles the choice beforehand, and the
// list must then be empty.
TEST(AdapterChoice, AProbeRunsOnlyWhereItCanChangeTheChoice) {
    struct Case {
        const char* description;
        std::vector<gpu::AdapterCandidate> candidates;
        std::optional<WGPUBackendType> forced;
        // Positions in list order, not in order of preference: with llvmpipe at 0 and lavapipe at
        // 1 the answer is still 0, 1.
        std::vector<size_t> probed;
    };
    // With both OpenGL flavours listed, only OpenGL ES at 1 is timed against lavapipe at 0;
    // desktop OpenGL at 2 ranks behind OpenGL ES and could not win.
    const Case cases[] = {
        {"lavapipe against OpenGL ES", {lavapipe(), llvmpipe_gles(), llvmpipe_gl()}, {}, {0, 1}},
        {"lavapipe against OpenGL", {llvmpipe_gl(), lavapipe()}, {}, {0, 1}},
        {"llvmpipe only", {llvmpipe_gles(), llvmpipe_gl()}, {}, {}},
        {"lavapipe alone", {lavapipe()}, {}, {}},
        {"a hardware adapter decides", {lavapipe(), llvmpipe_gles(), intel_vulkan()}, {}, {}},
        {"a forced backend decides", {lavapipe(), llvmpipe_gles()}, WGPUBackendType_Vulkan, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gpu::candidates_to_probe(c.candidates, c.forced), c.probed) << c.description;
    }
}

}  // namespace
