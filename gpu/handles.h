#pragma once
// RAII owners of WebGPU objects. A handle releases its reference when it is destroyed.
//   - Move-only by default. The object kinds the design shares between owners (render
//     pipelines, bind groups and their layouts, textures, texture views, samplers) are
//     copyable: a copy adds a reference, as Dawn's own C++ wrapper does.
//   - `Handle::adopt(raw)` takes over a reference the caller already owns (what a create
//     call or a request callback hands out) without adding one.
//   - `Handle::retain(raw)` adds a reference to a raw handle owned elsewhere.
//   - `get()` lends the raw handle to C calls; `release()` gives the reference up.

#include <utility>

#include "gpu/webgpu.h"

namespace gpu {

template <typename Raw, void (*AddRef)(Raw), void (*Release)(Raw), bool Copyable>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    ~Handle() { reset(); }

    static Handle adopt(Raw raw) {
        Handle handle;
        handle.raw_ = raw;
        return handle;
    }
    static Handle retain(Raw raw) {
        if (raw != nullptr) {
            AddRef(raw);
        }
        return adopt(raw);
    }

    Handle(Handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            raw_ = std::exchange(other.raw_, nullptr);
        }
        return *this;
    }

    Handle(const Handle& other) requires Copyable : raw_(other.raw_) {
        if (raw_ != nullptr) {
            AddRef(raw_);
        }
    }
    Handle& operator=(const Handle& other) requires Copyable {
        if (this != &other) {
            Handle copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    Raw get() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }

    // Gives up ownership: the caller now owns the reference.
    [[nodiscard]] Raw release() { return std::exchange(raw_, nullptr); }

    void reset() {
        if (raw_ != nullptr) {
            Release(std::exchange(raw_, nullptr));
        }
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.raw_ == b.raw_; }

  private:
    Raw raw_ = nullptr;
};

using Instance = Handle<WGPUInstance, wgpuInstanceAddRef, wgpuInstanceRelease, false>;
using Adapter = Handle<WGPUAdapter, wgpuAdapterAddRef, wgpuAdapterRelease, false>;
using Device = Handle<WGPUDevice, wgpuDeviceAddRef, wgpuDeviceRelease, false>;
using Queue = Handle<WGPUQueue, wgpuQueueAddRef, wgpuQueueRelease, false>;
using Surface = Handle<WGPUSurface, wgpuSurfaceAddRef, wgpuSurfaceRelease, false>;
using Buffer = Handle<WGPUBuffer, wgpuBufferAddRef, wgpuBufferRelease, false>;
using Texture = Handle<WGPUTexture, wgpuTextureAddRef, wgpuTextureRelease, true>;
using TextureView = Handle<WGPUTextureView, wgpuTextureViewAddRef, wgpuTextureViewRelease, true>;
using Sampler = Handle<WGPUSampler, wgpuSamplerAddRef, wgpuSamplerRelease, true>;
using ShaderModule =
    Handle<WGPUShaderModule, wgpuShaderModuleAddRef, wgpuShaderModuleRelease, false>;
using BindGroupLayout =
    Handle<WGPUBindGroupLayout, wgpuBindGroupLayoutAddRef, wgpuBindGroupLayoutRelease, true>;
using BindGroup = Handle<WGPUBindGroup, wgpuBindGroupAddRef, wgpuBindGroupRelease, true>;
using PipelineLayout =
    Handle<WGPUPipelineLayout, wgpuPipelineLayoutAddRef, wgpuPipelineLayoutRelease, false>;
using RenderPipeline =
    Handle<WGPURenderPipeline, wgpuRenderPipelineAddRef, wgpuRenderPipelineRelease, true>;
using ComputePipeline =
    Handle<WGPUComputePipeline, wgpuComputePipelineAddRef, wgpuComputePipelineRelease, true>;
using QuerySet = Handle<WGPUQuerySet, wgpuQuerySetAddRef, wgpuQuerySetRelease, false>;
using CommandEncoder =
    Handle<WGPUCommandEncoder, wgpuCommandEncoderAddRef, wgpuCommandEncoderRelease, false>;
using CommandBuffer =
    Handle<WGPUCommandBuffer, wgpuCommandBufferAddRef, wgpuCommandBufferRelease, false>;
using RenderPassEncoder =
    Handle<WGPURenderPassEncoder, wgpuRenderPassEncoderAddRef, wgpuRenderPassEncoderRelease, false>;
using ComputePassEncoder = Handle<WGPUComputePassEncoder, wgpuComputePassEncoderAddRef,
                                  wgpuComputePassEncoderRelease, false>;

}  // namespace gpu
