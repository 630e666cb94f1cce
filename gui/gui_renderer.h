#pragma once
// Draws Dear ImGui's draw lists with WebGPU. Set up from one GuiRendererInitInfo; per frame:
//
//   upload_fonts(renderer, *io.Fonts)        // when io.Fonts->TexID is null (fonts (re)built)
//   ImGui::NewFrame(); ... ImGui::Render();
//   auto extra = prepare_frame(renderer, ImGui::GetDrawData(), encoder);  // buffers, callbacks
//   ... begin the render pass on the target ...
//   render_draw_data(renderer, ImGui::GetDrawData(), pass);
//   ... end the pass; submit `extra` and then the encoder's buffer
//
// Buffers and textures are kept across frames; vertex and index buffers grow only when a
// frame needs more. On an sRGB target the GUI's sRGB-encoded colours are converted to linear
// in the shader after blending with the texture and dithering, so the GUI looks the same on
// sRGB and on plain targets.

#include <imgui.h>

#include <cstdint>
#include <map>
#include <vector>

#include "gpu/handles.h"

namespace motestudio {

struct GuiRendererInitInfo {
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUTextureFormat target_format = WGPUTextureFormat_Undefined;
    bool target_is_srgb = false;
    bool dithering = true;  // noise of one 8-bit step against banding in gradients
};

// True for the sRGB formats a surface may offer.
bool is_srgb_format(WGPUTextureFormat format);

// Size of the render target in physical pixels.
struct TargetSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct GuiRenderer {
    gpu::Device device;
    gpu::Queue queue;
    WGPUTextureFormat target_format = WGPUTextureFormat_Undefined;
    bool target_is_srgb = false;
    bool dithering = true;

    gpu::RenderPipeline pipeline;
    gpu::BindGroupLayout uniform_layout;  // group 0: uniforms and sampler
    gpu::BindGroupLayout texture_layout;  // group 1: the texture of a draw command
    gpu::Buffer uniform_buffer;
    gpu::Sampler sampler;
    gpu::BindGroup uniform_bind_group;

    gpu::Buffer vertex_buffer;
    gpu::Buffer index_buffer;
    uint64_t vertex_buffer_size = 0;  // bytes
    uint64_t index_buffer_size = 0;
    std::vector<ImDrawVert> vertex_staging;
    std::vector<ImDrawIdx> index_staging;

    gpu::Texture font_texture;
    gpu::TextureView font_view;

    // Registered textures by id (the raw view); the map holds a reference to each view.
    struct TextureEntry {
        gpu::TextureView view;
        gpu::BindGroup bind_group;
    };
    std::map<ImTextureID, TextureEntry> textures;
};

GuiRenderer create_gui_renderer(const GuiRendererInitInfo& info);

// Uploads the atlas's RGBA pixels as the font texture and stores its id in atlas.TexID. The
// previous font texture is released.
void upload_fonts(GuiRenderer& renderer, ImFontAtlas& atlas);

// Makes a texture view drawable with ImGui::Image; the id is valid until free_texture.
ImTextureID register_texture(GuiRenderer& renderer, gpu::TextureView view);
void free_texture(GuiRenderer& renderer, ImTextureID id);

// Writes this frame's vertices, indices and uniforms (growing the buffers when needed) and runs
// the prepare and finish-prepare steps of the frame's paint callbacks. Returns the callbacks'
// command buffers, to be submitted before the encoder's.
std::vector<gpu::CommandBuffer> prepare_frame(GuiRenderer& renderer, const ImDrawData* draw_data,
                                              WGPUCommandEncoder encoder);

// Records the draw data into `pass`, whose colour target has the init info's format and the
// given size; GUI points map to pixels by draw_data->FramebufferScale. Runs paint callbacks in
// place, each with its own viewport, then restores the GUI's state.
void render_draw_data(const GuiRenderer& renderer, const ImDrawData* draw_data,
                      WGPURenderPassEncoder pass, TargetSize target);

}  // namespace motestudio
