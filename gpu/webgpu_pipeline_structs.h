/*
 * Holds the descriptors a caller fills in and passes by pointer to the create and begin calls.
 * They nest: layout entries build a bind group layout, which builds a pipeline layout, and the
 * render pipeline descriptor joins that with vertex, primitive, depth, multisample and fragment
 * state. Arrays are given as a count with a pointer, and the structs own nothing they point to, so
 * the pointed-to data must live until the call returns. The defaults stand for "not set" or the
 * neutral choice, so callers name only what differs. The assertions at the end stop the build when
 * a size or offset they test changes.
 */
#pragma once
// Structures of the WebGPU C API for bindings, render pipelines and command recording, in the
// field order of the pinned Dawn build; see "gpu/webgpu_structs.h" for the conventions.

#include "gpu/webgpu_structs.h"

// Bindings

struct WGPUBufferBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    // Marks this kind of binding as absent. An entry holds all four kinds side by side, so the
    // unused ones must keep this default.
    WGPUBufferBindingType type = WGPUBufferBindingType_BindingNotUsed;
    WGPUBool hasDynamicOffset = 0;
    // With 0, the size check against the shader is left to draw time instead of pipeline creation.
    uint64_t minBindingSize = 0;
};

struct WGPUSamplerBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUSamplerBindingType type = WGPUSamplerBindingType_BindingNotUsed;
};

struct WGPUTextureBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureSampleType sampleType = WGPUTextureSampleType_BindingNotUsed;
    // Undefined is read as a 2D view.
    WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
    WGPUBool multisampled = 0;
};

struct WGPUStorageTextureBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStorageTextureAccess access = WGPUStorageTextureAccess_BindingNotUsed;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
};

// Describes one binding: set exactly one of buffer, sampler, texture and storageTexture.
struct WGPUBindGroupLayoutEntry {
    WGPUChainedStruct const* nextInChain = nullptr;
    // Must equal the @binding number in the WGSL and the `binding` of the matching
    // WGPUBindGroupEntry.
    uint32_t binding = 0;
    // With None no shader stage can see the binding, so this has to be set for a binding that is
    // used.
    WGPUShaderStage visibility = WGPUShaderStage_None;
    uint32_t bindingArraySize = 0;  // 0: not an array
    WGPUBufferBindingLayout buffer{};
    WGPUSamplerBindingLayout sampler{};
    WGPUTextureBindingLayout texture{};
    WGPUStorageTextureBindingLayout storageTexture{};
};

struct WGPUBindGroupLayoutDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    size_t entryCount = 0;
    WGPUBindGroupLayoutEntry const* entries = nullptr;
};

// Supplies the resource for one layout entry: set the one of buffer, sampler and textureView that
// the layout's kind calls for.
struct WGPUBindGroupEntry {
    WGPUChainedStruct const* nextInChain = nullptr;
    uint32_t binding = 0;
    WGPUBuffer buffer = nullptr;
    uint64_t offset = 0;
    // Binds from `offset` to the end of the buffer: 1024 bytes with offset 256 bind 768.
    uint64_t size = WGPU_WHOLE_SIZE;
    WGPUSampler sampler = nullptr;
    WGPUTextureView textureView = nullptr;
};

struct WGPUBindGroupDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUBindGroupLayout layout = nullptr;
    size_t entryCount = 0;
    WGPUBindGroupEntry const* entries = nullptr;
};

struct WGPUPipelineLayoutDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    size_t bindGroupLayoutCount = 0;
    // The position in this array is the group number: element 0 serves @group(0).
    WGPUBindGroupLayout const* bindGroupLayouts = nullptr;
    uint32_t immediateSize = 0;
};

// Render pipelines

struct WGPUConstantEntry {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView key{};
    // A double whatever the constant's type in the shader; the API converts it to that type.
    double value = 0.0;
};

struct WGPUVertexAttribute {
    WGPUChainedStruct const* nextInChain = nullptr;
    // Value-initialised to zero, not to a usable default, so a format has to be chosen.
    WGPUVertexFormat format{};
    // In bytes from the start of one vertex, not of the buffer.
    uint64_t offset = 0;
    uint32_t shaderLocation = 0;
};

// One buffer slot and the attributes read from it. A position of two floats at offset 0 and a
// colour of four floats at offset 8 give an arrayStride of 24.
struct WGPUVertexBufferLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUVertexStepMode stepMode = WGPUVertexStepMode_Undefined;
    uint64_t arrayStride = 0;
    size_t attributeCount = 0;
    WGPUVertexAttribute const* attributes = nullptr;
};

struct WGPUVertexState {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUShaderModule module = nullptr;
    WGPUStringView entryPoint{};
    size_t constantCount = 0;
    WGPUConstantEntry const* constants = nullptr;
    size_t bufferCount = 0;
    WGPUVertexBufferLayout const* buffers = nullptr;
};

struct WGPUPrimitiveState {
    WGPUChainedStruct const* nextInChain = nullptr;
    // Undefined is read as a triangle list; likewise the undefined front face means
    // counter-clockwise and the undefined cull mode means no culling.
    WGPUPrimitiveTopology topology = WGPUPrimitiveTopology_Undefined;
    // Needed only for indexed strips, where it tells which index value restarts the strip. Leave
    // it undefined for lists.
    WGPUIndexFormat stripIndexFormat = WGPUIndexFormat_Undefined;
    WGPUFrontFace frontFace = WGPUFrontFace_Undefined;
    WGPUCullMode cullMode = WGPUCullMode_Undefined;
    WGPUBool unclippedDepth = 0;
};

// Has no nextInChain, so it is just four 4-byte enums. The two copies take 32 of the 72 bytes of
// WGPUDepthStencilState.
struct WGPUStencilFaceState {
    WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
    WGPUStencilOperation failOp = WGPUStencilOperation_Undefined;
    WGPUStencilOperation depthFailOp = WGPUStencilOperation_Undefined;
    WGPUStencilOperation passOp = WGPUStencilOperation_Undefined;
};

struct WGPUDepthStencilState {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    // Three-valued, so that "not set" can be told from false; a format with depth needs an
    // explicit choice.
    WGPUOptionalBool depthWriteEnabled = WGPUOptionalBool_Undefined;
    WGPUCompareFunction depthCompare = WGPUCompareFunction_Undefined;
    WGPUStencilFaceState stencilFront{};
    WGPUStencilFaceState stencilBack{};
    uint32_t stencilReadMask = 0xFFFFFFFFu;
    uint32_t stencilWriteMask = 0xFFFFFFFFu;
    int32_t depthBias = 0;
    float depthBiasSlopeScale = 0.0f;
    float depthBiasClamp = 0.0f;
};

struct WGPUMultisampleState {
    WGPUChainedStruct const* nextInChain = nullptr;
    // Must equal the sample count of the attachments the pipeline draws into.
    uint32_t count = 1;
    uint32_t mask = 0xFFFFFFFFu;
    WGPUBool alphaToCoverageEnabled = 0;
};

// The result is operation(source * srcFactor, target * dstFactor). With Add, SrcAlpha and
// OneMinusSrcAlpha, a source of 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
struct WGPUBlendComponent {
    WGPUBlendOperation operation = WGPUBlendOperation_Undefined;
    WGPUBlendFactor srcFactor = WGPUBlendFactor_Undefined;
    WGPUBlendFactor dstFactor = WGPUBlendFactor_Undefined;
};

struct WGPUBlendState {
    WGPUBlendComponent color{};
    WGPUBlendComponent alpha{};
};

struct WGPUColorTargetState {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUBlendState const* blend = nullptr;
    WGPUColorWriteMask writeMask = WGPUColorWriteMask_All;
};

struct WGPUFragmentState {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUShaderModule module = nullptr;
    WGPUStringView entryPoint{};
    size_t constantCount = 0;
    WGPUConstantEntry const* constants = nullptr;
    size_t targetCount = 0;
    // Element i receives the fragment output at @location(i), and its format must match colour
    // attachment i of the pass.
    WGPUColorTargetState const* targets = nullptr;
};

struct WGPURenderPipelineDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUPipelineLayout layout = nullptr;
    WGPUVertexState vertex{};
    WGPUPrimitiveState primitive{};
    // Null means no depth or stencil, and the pipeline then fits only passes without such an
    // attachment.
    WGPUDepthStencilState const* depthStencil = nullptr;
    WGPUMultisampleState multisample{};
    WGPUFragmentState const* fragment = nullptr;
};

// Commands

struct WGPUCommandEncoderDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
};

struct WGPUCommandBufferDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
};

// Doubles can hold 32-bit integer values exactly, so one type can clear float and integer targets.
struct WGPUColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

struct WGPURenderPassColorAttachment {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureView view = nullptr;
    // Keep this default unless the view is 3D. Zero would not be neutral, since it selects the
    // first slice.
    uint32_t depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // Set only when `view` is multisampled; it receives the resolved single-sample image.
    WGPUTextureView resolveTarget = nullptr;
    // Both loadOp and storeOp must be set for an attachment with a view. clearValue is used only
    // when loadOp is Clear.
    WGPULoadOp loadOp = WGPULoadOp_Undefined;
    WGPUStoreOp storeOp = WGPUStoreOp_Undefined;
    WGPUColor clearValue{};
};

struct WGPURenderPassDepthStencilAttachment {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureView view = nullptr;
    WGPULoadOp depthLoadOp = WGPULoadOp_Undefined;
    WGPUStoreOp depthStoreOp = WGPUStoreOp_Undefined;
    // NAN lies outside the valid range of 0 to 1, so clearing depth without choosing a value is an
    // error rather than a silent 0.
    float depthClearValue = NAN;
    // When this is set, the depth load and store operations must stay undefined.
    WGPUBool depthReadOnly = 0;
    WGPULoadOp stencilLoadOp = WGPULoadOp_Undefined;
    WGPUStoreOp stencilStoreOp = WGPUStoreOp_Undefined;
    uint32_t stencilClearValue = 0;
    WGPUBool stencilReadOnly = 0;
};

struct WGPUPassTimestampWrites {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUQuerySet querySet = nullptr;
    // Undefined skips the timestamp at this end of the pass, so the start or the end can be timed
    // alone.
    uint32_t beginningOfPassWriteIndex = WGPU_QUERY_SET_INDEX_UNDEFINED;
    uint32_t endOfPassWriteIndex = WGPU_QUERY_SET_INDEX_UNDEFINED;
};

struct WGPURenderPassDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    size_t colorAttachmentCount = 0;
    WGPURenderPassColorAttachment const* colorAttachments = nullptr;
    WGPURenderPassDepthStencilAttachment const* depthStencilAttachment = nullptr;
    WGPUQuerySet occlusionQuerySet = nullptr;
    WGPUPassTimestampWrites const* timestampWrites = nullptr;
};

// Layout checks for x86_64 Linux.
static_assert(sizeof(WGPUBindGroupLayoutEntry) == 120);
// 8 bytes of chain pointer, 4 of binding and 4 of padding, 8 of visibility, then 4 of
// bindingArraySize and 4 of padding make 32.
static_assert(offsetof(WGPUBindGroupLayoutEntry, buffer) == 32);
static_assert(offsetof(WGPUBindGroupLayoutEntry, sampler) == 56);
static_assert(offsetof(WGPUBindGroupLayoutEntry, texture) == 72);
static_assert(offsetof(WGPUBindGroupLayoutEntry, storageTexture) == 96);
static_assert(sizeof(WGPUBindGroupEntry) == 56);
static_assert(sizeof(WGPUBindGroupDescriptor) == 48);
static_assert(sizeof(WGPUPipelineLayoutDescriptor) == 48);
static_assert(sizeof(WGPUVertexAttribute) == 32);
static_assert(sizeof(WGPUVertexBufferLayout) == 40);
static_assert(sizeof(WGPUVertexState) == 64);
static_assert(sizeof(WGPUPrimitiveState) == 32);
static_assert(sizeof(WGPUDepthStencilState) == 72);
static_assert(sizeof(WGPUMultisampleState) == 24);
static_assert(sizeof(WGPUBlendState) == 24);
static_assert(sizeof(WGPUColorTargetState) == 32);
static_assert(sizeof(WGPUFragmentState) == 64);
// 8 + 16 + 8 bytes precede `vertex`; adding 64, 32, 8, 24 and 8 for the rest gives 168. A size
// change in a nested struct therefore shows up here too.
static_assert(sizeof(WGPURenderPipelineDescriptor) == 168);
static_assert(offsetof(WGPURenderPipelineDescriptor, primitive) == 96);
static_assert(offsetof(WGPURenderPipelineDescriptor, multisample) == 136);
static_assert(offsetof(WGPURenderPipelineDescriptor, fragment) == 160);
static_assert(sizeof(WGPURenderPassColorAttachment) == 72);
// The view, slice, resolve target and two operations end at byte 40, including 4 bytes of padding
// after depthSlice; four doubles then bring the size to 72.
static_assert(offsetof(WGPURenderPassColorAttachment, clearValue) == 40);
static_assert(sizeof(WGPURenderPassDepthStencilAttachment) == 48);
static_assert(sizeof(WGPURenderPassDescriptor) == 64);
