#pragma once
// Structures of the WebGPU C API in the field order of the pinned Dawn build. Default member
// values follow the API's documented defaults (its *_INIT values), so `WGPUTextureDescriptor
// descriptor{}` starts from a valid default and designated initialisers name only what differs.
// Binding-layout members default to zero ("binding not used"), as a layout entry requires.
// The static_asserts at the end pin sizes and key offsets for x86_64 Linux.

#include <cmath>

#include "gpu/webgpu_types.h"

struct WGPUStringView {
    char const* data = nullptr;
    size_t length = WGPU_STRLEN;
};

struct WGPUChainedStruct {
    WGPUChainedStruct const* next = nullptr;
    WGPUSType sType{};
};

struct WGPUFuture {
    uint64_t id = 0;
};

struct WGPUFutureWaitInfo {
    WGPUFuture future{};
    WGPUBool completed = 0;
};

// Callbacks receive the message as a string view that is valid only during the call.
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                           WGPUStringView message, void* userdata1,
                                           void* userdata2);
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device,
                                          WGPUStringView message, void* userdata1, void* userdata2);
typedef void (*WGPUDeviceLostCallback)(WGPUDevice const* device, WGPUDeviceLostReason reason,
                                       WGPUStringView message, void* userdata1, void* userdata2);
typedef void (*WGPUUncapturedErrorCallback)(WGPUDevice const* device, WGPUErrorType type,
                                            WGPUStringView message, void* userdata1,
                                            void* userdata2);
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message,
                                      void* userdata1, void* userdata2);
// This build passes a message with the status (older releases did not).
typedef void (*WGPUQueueWorkDoneCallback)(WGPUQueueWorkDoneStatus status, WGPUStringView message,
                                          void* userdata1, void* userdata2);
typedef void (*WGPUPopErrorScopeCallback)(WGPUPopErrorScopeStatus status, WGPUErrorType type,
                                          WGPUStringView message, void* userdata1, void* userdata2);
struct WGPUCompilationInfo;
typedef void (*WGPUCompilationInfoCallback)(WGPUCompilationInfoRequestStatus status,
                                            WGPUCompilationInfo const* compilationInfo,
                                            void* userdata1, void* userdata2);

template <typename Callback>
struct WGPUCallbackInfoOf {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUCallbackMode mode{};
    Callback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};
typedef WGPUCallbackInfoOf<WGPURequestAdapterCallback> WGPURequestAdapterCallbackInfo;
typedef WGPUCallbackInfoOf<WGPURequestDeviceCallback> WGPURequestDeviceCallbackInfo;
typedef WGPUCallbackInfoOf<WGPUDeviceLostCallback> WGPUDeviceLostCallbackInfo;
typedef WGPUCallbackInfoOf<WGPUBufferMapCallback> WGPUBufferMapCallbackInfo;
typedef WGPUCallbackInfoOf<WGPUQueueWorkDoneCallback> WGPUQueueWorkDoneCallbackInfo;
typedef WGPUCallbackInfoOf<WGPUPopErrorScopeCallback> WGPUPopErrorScopeCallbackInfo;
typedef WGPUCallbackInfoOf<WGPUCompilationInfoCallback> WGPUCompilationInfoCallbackInfo;

// The uncaptured-error callback has no mode: it may fire inside any call that reports an error.
struct WGPUUncapturedErrorCallbackInfo {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUUncapturedErrorCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

// Instance, adapter, device

struct WGPUInstanceCapabilities {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUBool timedWaitAnyEnable = 0;
    size_t timedWaitAnyMaxCount = 0;
};

struct WGPUInstanceDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUInstanceCapabilities capabilities{};
};

struct WGPUDawnTogglesDescriptor {
    WGPUChainedStruct chain{nullptr, WGPUSType_DawnTogglesDescriptor};
    size_t enabledToggleCount = 0;
    char const* const* enabledToggles = nullptr;
    size_t disabledToggleCount = 0;
    char const* const* disabledToggles = nullptr;
};

struct WGPURequestAdapterOptions {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUFeatureLevel featureLevel = WGPUFeatureLevel_Undefined;
    WGPUPowerPreference powerPreference = WGPUPowerPreference_Undefined;
    WGPUBool forceFallbackAdapter = 0;
    WGPUBackendType backendType = WGPUBackendType_Undefined;
    WGPUSurface compatibleSurface = nullptr;
};

struct WGPUAdapterInfo {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView vendor{};
    WGPUStringView architecture{};
    WGPUStringView device{};
    WGPUStringView description{};
    WGPUBackendType backendType = WGPUBackendType_Undefined;
    WGPUAdapterType adapterType{};
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    uint32_t subgroupMinSize = 0;
    uint32_t subgroupMaxSize = 0;
};

struct WGPULimits {
    WGPUChainedStruct* nextInChain = nullptr;
    uint32_t maxTextureDimension1D = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxTextureDimension2D = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxTextureDimension3D = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxTextureArrayLayers = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxBindGroups = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxBindGroupsPlusVertexBuffers = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxBindingsPerBindGroup = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxDynamicUniformBuffersPerPipelineLayout = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxDynamicStorageBuffersPerPipelineLayout = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxSampledTexturesPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxSamplersPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxStorageBuffersPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxStorageTexturesPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxUniformBuffersPerShaderStage = WGPU_LIMIT_U32_UNDEFINED;
    uint64_t maxUniformBufferBindingSize = WGPU_LIMIT_U64_UNDEFINED;
    uint64_t maxStorageBufferBindingSize = WGPU_LIMIT_U64_UNDEFINED;
    uint32_t minUniformBufferOffsetAlignment = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t minStorageBufferOffsetAlignment = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxVertexBuffers = WGPU_LIMIT_U32_UNDEFINED;
    uint64_t maxBufferSize = WGPU_LIMIT_U64_UNDEFINED;
    uint32_t maxVertexAttributes = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxVertexBufferArrayStride = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxInterStageShaderVariables = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxColorAttachments = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxColorAttachmentBytesPerSample = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupStorageSize = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeInvocationsPerWorkgroup = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupSizeX = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupSizeY = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupSizeZ = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxComputeWorkgroupsPerDimension = WGPU_LIMIT_U32_UNDEFINED;
    uint32_t maxImmediateSize = WGPU_LIMIT_U32_UNDEFINED;
    // This build keeps the per-stage storage limits of compatibility mode in a chained struct
    // (CompatibilityModeLimits), not here.
};

struct WGPUSupportedFeatures {
    size_t featureCount = 0;
    WGPUFeatureName const* features = nullptr;
};

struct WGPUQueueDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
};

struct WGPUDeviceDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    size_t requiredFeatureCount = 0;
    WGPUFeatureName const* requiredFeatures = nullptr;
    WGPULimits const* requiredLimits = nullptr;
    WGPUQueueDescriptor defaultQueue{};
    WGPUDeviceLostCallbackInfo deviceLostCallbackInfo{};
    WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo{};
};

// Surface

struct WGPUSurfaceDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
};

struct WGPUSurfaceSourceXlibWindow {
    WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceXlibWindow};
    void* display = nullptr;
    uint64_t window = 0;
};

struct WGPUSurfaceSourceWaylandSurface {
    WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceWaylandSurface};
    void* display = nullptr;
    void* surface = nullptr;
};

struct WGPUSurfaceCapabilities {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUTextureUsage usages = WGPUTextureUsage_None;
    size_t formatCount = 0;
    WGPUTextureFormat const* formats = nullptr;
    size_t presentModeCount = 0;
    WGPUPresentMode const* presentModes = nullptr;
    size_t alphaModeCount = 0;
    WGPUCompositeAlphaMode const* alphaModes = nullptr;
};

struct WGPUSurfaceConfiguration {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUDevice device = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t viewFormatCount = 0;
    WGPUTextureFormat const* viewFormats = nullptr;
    WGPUCompositeAlphaMode alphaMode = WGPUCompositeAlphaMode_Auto;
    WGPUPresentMode presentMode = WGPUPresentMode_Undefined;
};

struct WGPUSurfaceTexture {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUTexture texture = nullptr;
    WGPUSurfaceGetCurrentTextureStatus status{};
};

// Resources

struct WGPUExtent3D {
    uint32_t width = 0;
    uint32_t height = 1;
    uint32_t depthOrArrayLayers = 1;
};

struct WGPUOrigin3D {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
};

struct WGPUBufferDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUBufferUsage usage = WGPUBufferUsage_None;
    uint64_t size = 0;
    WGPUBool mappedAtCreation = 0;
};

struct WGPUTextureDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUTextureUsage usage = WGPUTextureUsage_None;
    WGPUTextureDimension dimension = WGPUTextureDimension_Undefined;
    WGPUExtent3D size{};
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    uint32_t mipLevelCount = 1;
    uint32_t sampleCount = 1;
    size_t viewFormatCount = 0;
    WGPUTextureFormat const* viewFormats = nullptr;
};

struct WGPUTextureViewDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUTextureViewDimension dimension = WGPUTextureViewDimension_Undefined;
    uint32_t baseMipLevel = 0;
    uint32_t mipLevelCount = WGPU_MIP_LEVEL_COUNT_UNDEFINED;
    uint32_t baseArrayLayer = 0;
    uint32_t arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
    WGPUTextureAspect aspect = WGPUTextureAspect_Undefined;
    WGPUTextureUsage usage = WGPUTextureUsage_None;
};

struct WGPUSamplerDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUAddressMode addressModeU = WGPUAddressMode_Undefined;
    WGPUAddressMode addressModeV = WGPUAddressMode_Undefined;
    WGPUAddressMode addressModeW = WGPUAddressMode_Undefined;
    WGPUFilterMode magFilter = WGPUFilterMode_Undefined;
    WGPUFilterMode minFilter = WGPUFilterMode_Undefined;
    WGPUMipmapFilterMode mipmapFilter = WGPUMipmapFilterMode_Undefined;
    float lodMinClamp = 0.0f;
    float lodMaxClamp = 32.0f;
    WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
    uint16_t maxAnisotropy = 1;
};

struct WGPUTexelCopyBufferLayout {
    uint64_t offset = 0;
    uint32_t bytesPerRow = WGPU_COPY_STRIDE_UNDEFINED;
    uint32_t rowsPerImage = WGPU_COPY_STRIDE_UNDEFINED;
};

struct WGPUTexelCopyBufferInfo {
    WGPUTexelCopyBufferLayout layout{};
    WGPUBuffer buffer = nullptr;
};

struct WGPUTexelCopyTextureInfo {
    WGPUTexture texture = nullptr;
    uint32_t mipLevel = 0;
    WGPUOrigin3D origin{};
    WGPUTextureAspect aspect = WGPUTextureAspect_Undefined;
};

// Shaders

struct WGPUShaderModuleDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
};

struct WGPUShaderSourceWGSL {
    WGPUChainedStruct chain{nullptr, WGPUSType_ShaderSourceWGSL};
    WGPUStringView code{};
};

struct WGPUCompilationMessage {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView message{};
    WGPUCompilationMessageType type{};
    uint64_t lineNum = 0;
    uint64_t linePos = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct WGPUCompilationInfo {
    WGPUChainedStruct* nextInChain = nullptr;
    size_t messageCount = 0;
    WGPUCompilationMessage const* messages = nullptr;
};

// Bindings

struct WGPUBufferBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUBufferBindingType type = WGPUBufferBindingType_BindingNotUsed;
    WGPUBool hasDynamicOffset = 0;
    uint64_t minBindingSize = 0;
};

struct WGPUSamplerBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUSamplerBindingType type = WGPUSamplerBindingType_BindingNotUsed;
};

struct WGPUTextureBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureSampleType sampleType = WGPUTextureSampleType_BindingNotUsed;
    WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
    WGPUBool multisampled = 0;
};

struct WGPUStorageTextureBindingLayout {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStorageTextureAccess access = WGPUStorageTextureAccess_BindingNotUsed;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
};

struct WGPUBindGroupLayoutEntry {
    WGPUChainedStruct const* nextInChain = nullptr;
    uint32_t binding = 0;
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

struct WGPUBindGroupEntry {
    WGPUChainedStruct const* nextInChain = nullptr;
    uint32_t binding = 0;
    WGPUBuffer buffer = nullptr;
    uint64_t offset = 0;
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
    WGPUBindGroupLayout const* bindGroupLayouts = nullptr;
    uint32_t immediateSize = 0;
};

// Render pipelines

struct WGPUConstantEntry {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView key{};
    double value = 0.0;
};

struct WGPUVertexAttribute {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUVertexFormat format{};
    uint64_t offset = 0;
    uint32_t shaderLocation = 0;
};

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
    WGPUPrimitiveTopology topology = WGPUPrimitiveTopology_Undefined;
    WGPUIndexFormat stripIndexFormat = WGPUIndexFormat_Undefined;
    WGPUFrontFace frontFace = WGPUFrontFace_Undefined;
    WGPUCullMode cullMode = WGPUCullMode_Undefined;
    WGPUBool unclippedDepth = 0;
};

struct WGPUStencilFaceState {
    WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
    WGPUStencilOperation failOp = WGPUStencilOperation_Undefined;
    WGPUStencilOperation depthFailOp = WGPUStencilOperation_Undefined;
    WGPUStencilOperation passOp = WGPUStencilOperation_Undefined;
};

struct WGPUDepthStencilState {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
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
    uint32_t count = 1;
    uint32_t mask = 0xFFFFFFFFu;
    WGPUBool alphaToCoverageEnabled = 0;
};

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
    WGPUColorTargetState const* targets = nullptr;
};

struct WGPURenderPipelineDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUPipelineLayout layout = nullptr;
    WGPUVertexState vertex{};
    WGPUPrimitiveState primitive{};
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

struct WGPUColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

struct WGPURenderPassColorAttachment {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureView view = nullptr;
    uint32_t depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    WGPUTextureView resolveTarget = nullptr;
    WGPULoadOp loadOp = WGPULoadOp_Undefined;
    WGPUStoreOp storeOp = WGPUStoreOp_Undefined;
    WGPUColor clearValue{};
};

struct WGPURenderPassDepthStencilAttachment {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUTextureView view = nullptr;
    WGPULoadOp depthLoadOp = WGPULoadOp_Undefined;
    WGPUStoreOp depthStoreOp = WGPUStoreOp_Undefined;
    float depthClearValue = NAN;
    WGPUBool depthReadOnly = 0;
    WGPULoadOp stencilLoadOp = WGPULoadOp_Undefined;
    WGPUStoreOp stencilStoreOp = WGPUStoreOp_Undefined;
    uint32_t stencilClearValue = 0;
    WGPUBool stencilReadOnly = 0;
};

struct WGPUPassTimestampWrites {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUQuerySet querySet = nullptr;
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

// Layout checks for x86_64 Linux: a field out of place here is memory corruption inside Dawn.
static_assert(sizeof(void*) == 8, "these declarations are written for 64-bit targets");
static_assert(sizeof(WGPUStringView) == 16);
static_assert(sizeof(WGPUChainedStruct) == 16);
static_assert(sizeof(WGPUFutureWaitInfo) == 16);
static_assert(sizeof(WGPURequestAdapterCallbackInfo) == 40);
static_assert(offsetof(WGPURequestAdapterCallbackInfo, callback) == 16);
static_assert(sizeof(WGPUUncapturedErrorCallbackInfo) == 32);
static_assert(sizeof(WGPUInstanceCapabilities) == 24);
static_assert(sizeof(WGPUInstanceDescriptor) == 32);
static_assert(sizeof(WGPUDawnTogglesDescriptor) == 48);
static_assert(sizeof(WGPURequestAdapterOptions) == 32);
static_assert(offsetof(WGPURequestAdapterOptions, compatibleSurface) == 24);
static_assert(sizeof(WGPUAdapterInfo) == 96);
static_assert(offsetof(WGPUAdapterInfo, backendType) == 72);
static_assert(sizeof(WGPULimits) == 152);
static_assert(offsetof(WGPULimits, maxUniformBufferBindingSize) == 64);
static_assert(offsetof(WGPULimits, maxBufferSize) == 96);
static_assert(offsetof(WGPULimits, maxImmediateSize) == 148);
static_assert(sizeof(WGPUDeviceDescriptor) == 144);
static_assert(offsetof(WGPUDeviceDescriptor, defaultQueue) == 48);
static_assert(offsetof(WGPUDeviceDescriptor, deviceLostCallbackInfo) == 72);
static_assert(offsetof(WGPUDeviceDescriptor, uncapturedErrorCallbackInfo) == 112);
static_assert(sizeof(WGPUSurfaceSourceXlibWindow) == 32);
static_assert(sizeof(WGPUSurfaceSourceWaylandSurface) == 32);
static_assert(sizeof(WGPUSurfaceCapabilities) == 64);
static_assert(sizeof(WGPUSurfaceConfiguration) == 64);
static_assert(offsetof(WGPUSurfaceConfiguration, usage) == 24);
static_assert(offsetof(WGPUSurfaceConfiguration, alphaMode) == 56);
static_assert(sizeof(WGPUSurfaceTexture) == 24);
static_assert(sizeof(WGPUBufferDescriptor) == 48);
static_assert(sizeof(WGPUTextureDescriptor) == 80);
static_assert(offsetof(WGPUTextureDescriptor, size) == 36);
static_assert(offsetof(WGPUTextureDescriptor, viewFormatCount) == 64);
static_assert(sizeof(WGPUTextureViewDescriptor) == 64);
static_assert(offsetof(WGPUTextureViewDescriptor, usage) == 56);
static_assert(sizeof(WGPUSamplerDescriptor) == 64);
static_assert(offsetof(WGPUSamplerDescriptor, maxAnisotropy) == 60);
static_assert(sizeof(WGPUTexelCopyBufferInfo) == 24);
static_assert(sizeof(WGPUTexelCopyTextureInfo) == 32);
static_assert(offsetof(WGPUTexelCopyTextureInfo, aspect) == 24);
static_assert(sizeof(WGPUShaderSourceWGSL) == 32);
static_assert(sizeof(WGPUCompilationMessage) == 64);
static_assert(sizeof(WGPUBindGroupLayoutEntry) == 120);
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
static_assert(sizeof(WGPURenderPipelineDescriptor) == 168);
static_assert(offsetof(WGPURenderPipelineDescriptor, primitive) == 96);
static_assert(offsetof(WGPURenderPipelineDescriptor, multisample) == 136);
static_assert(offsetof(WGPURenderPipelineDescriptor, fragment) == 160);
static_assert(sizeof(WGPURenderPassColorAttachment) == 72);
static_assert(offsetof(WGPURenderPassColorAttachment, clearValue) == 40);
static_assert(sizeof(WGPURenderPassDepthStencilAttachment) == 48);
static_assert(sizeof(WGPURenderPassDescriptor) == 64);
