/*
 * Declares the records a program fills in or receives when it talks to Dawn through the C API. The
 * path runs from an instance descriptor through adapter options and a device descriptor to surface
 * configuration, resources and shader source. Extension records such as the window sources begin
 * with a WGPUChainedStruct, and the address of that header goes into the nextInChain of a base
 * descriptor. Asynchronous results arrive through callback-info records that pair a function
 * pointer with two user pointers. The structs own nothing: strings, arrays and chained records are
 * raw pointers that must stay valid while the library reads them.
 */
#pragma once
// Structures of the WebGPU C API in the field order of the pinned Dawn build. Default member
// values follow the API's documented defaults (its *_INIT values), so `WGPUTextureDescriptor
// descriptor{}` starts from a valid default and designated initialisers name only what differs.
// Binding-layout members default to zero ("binding not used"), as a layout entry requires.
// The static_asserts at the end pin sizes and key offsets for x86_64 Linux. Bindings,
// pipelines and commands follow in "gpu/webgpu_pipeline_structs.h".

#include <cmath>

#include "gpu/webgpu_types.h"

// Text is a pointer plus a length, so it need not end in a NUL. With length left at WGPU_STRLEN a
// non-null pointer is read up to its NUL, which is why setting data alone works for a literal. The
// default pair, null with WGPU_STRLEN, means "no string given", whereas null with length 0 is the
// empty string.
struct WGPUStringView {
    char const* data = nullptr;
    size_t length = WGPU_STRLEN;
};

// Common header of the extension records. The library learns what a link is from sType and then
// reads it as that larger struct, so the tag must match the enclosing type. The header has to stay
// the first member, because its address doubles as the address of the whole record.
struct WGPUChainedStruct {
    WGPUChainedStruct const* next = nullptr;
    WGPUSType sType{};
};

struct WGPUFuture {
    uint64_t id = 0;
};

// One entry of a wait list. The caller supplies the future and the library sets completed for
// operations that have finished, so a wait over several entries can be sorted out afterwards.
struct WGPUFutureWaitInfo {
    WGPUFuture future{};
    WGPUBool completed = 0;
};

// Callbacks receive the message as a string view that is valid only during the call.
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                           WGPUStringView message, void* userdata1,
                                           void* userdata2);
// The device handle is usable only when status is Success; on failure the message carries the
// reason.
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device,
                                          WGPUStringView message, void* userdata1, void* userdata2);
// The device comes as a pointer to a handle, unlike the request callbacks, which pass the handle
// itself.
typedef void (*WGPUDeviceLostCallback)(WGPUDevice const* device, WGPUDeviceLostReason reason,
                                       WGPUStringView message, void* userdata1, void* userdata2);
typedef void (*WGPUUncapturedErrorCallback)(WGPUDevice const* device, WGPUErrorType type,
                                            WGPUStringView message, void* userdata1,
                                            void* userdata2);
// The buffer is not among the arguments, so a handler that needs it must receive it through one of
// the user pointers.
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message,
                                      void* userdata1, void* userdata2);
// This build passes a message with the status (older releases did not).
typedef void (*WGPUQueueWorkDoneCallback)(WGPUQueueWorkDoneStatus status, WGPUStringView message,
                                          void* userdata1, void* userdata2);
// Two results in one call: status tells whether popping the scope worked, and type tells which
// error the scope caught. A successful pop with nothing caught gives Success together with
// WGPUErrorType_NoError.
typedef void (*WGPUPopErrorScopeCallback)(WGPUPopErrorScopeStatus status, WGPUErrorType type,
                                          WGPUStringView message, void* userdata1, void* userdata2);
// Declared ahead of its definition because the callback type below needs the name; a pointer to an
// incomplete type is enough there.
struct WGPUCompilationInfo;
typedef void (*WGPUCompilationInfoCallback)(WGPUCompilationInfoRequestStatus status,
                                            WGPUCompilationInfo const* compilationInfo,
                                            void* userdata1, void* userdata2);

// One template serves the callbacks that have a mode, since they differ only in the function
// pointer type and such pointers are 8 bytes on this target. The layout checks on the adapter
// variant therefore hold for the other aliases too.
template <typename Callback>
struct WGPUCallbackInfoOf {
    WGPUChainedStruct const* nextInChain = nullptr;
    // Value-initialised to 0, which is none of the WGPUCallbackMode enumerators, so a mode must be
    // chosen each time.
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
    // Waiting on futures with a non-zero timeout needs this turned on when the instance is
    // created. Left at 0, a wait can only poll.
    WGPUBool timedWaitAnyEnable = 0;
    size_t timedWaitAnyMaxCount = 0;
};

struct WGPUInstanceDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUInstanceCapabilities capabilities{};
};

// The toggle names are arrays of plain C strings, so each must end in a NUL, unlike WGPUStringView
// text. Each count must match the length of its own array.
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
    // Null places no surface requirement on the choice. A program that will present should create
    // its surface first and pass it here, so that the adapter returned can draw to it.
    WGPUSurface compatibleSurface = nullptr;
};

// Filled in by the library, hence the non-const chain pointer. The four strings are allocated by
// the library and are given back with the API's matching free-members call, so copy what must
// outlive that.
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

// Serves both ways: the library writes real values when limits are queried, and the caller passes
// wanted values through WGPUDeviceDescriptor. In a request, an undefined field means the default
// limit of the API, not the best the adapter offers, so larger limits have to be named one by one.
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

struct WGPUQueueDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
};

// The two callback records are embedded by value, but their user pointers are not owned. What
// those point to must stay alive as long as the device can still report an error or its loss.
struct WGPUDeviceDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    size_t requiredFeatureCount = 0;
    WGPUFeatureName const* requiredFeatures = nullptr;
    // Null asks for the default limits.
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

// The tag is preset, so a caller names just display and window. Leaving the chain out of a
// designated initialiser keeps that preset, while writing it means supplying the tag again.
struct WGPUSurfaceSourceXlibWindow {
    WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceXlibWindow};
    // An untyped pointer keeps the Xlib headers out of this one.
    void* display = nullptr;
    uint64_t window = 0;
};

struct WGPUSurfaceSourceWaylandSurface {
    WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceWaylandSurface};
    void* display = nullptr;
    void* surface = nullptr;
};

// The three arrays belong to the library and are released by the API's free-members call for this
// struct; each pointer goes with the count just before it.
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

// Width and height start at 0, which is not a valid surface size, so they must be set along with
// device and format. After a window resize the surface has to be configured again with the new
// size.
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

// Status decides whether texture may be used. Its initial 0 matches no enumerator, so a record the
// library has not filled does not read as a success.
struct WGPUSurfaceTexture {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUTexture texture = nullptr;
    WGPUSurfaceGetCurrentTextureStatus status{};
};

// Resources

struct WGPUExtent3D {
    uint32_t width = 0;
    // Height and layers start at 1 rather than 0, so naming just width = 256 describes a 256 x 1 x
    // 1 extent instead of an empty one.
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
    // A buffer created mapped can be filled at once and does not need the MapWrite usage. Its size
    // must then be a multiple of 4, and it must be unmapped before the queue uses it.
    WGPUBool mappedAtCreation = 0;
};

struct WGPUTextureDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
    WGPUTextureUsage usage = WGPUTextureUsage_None;
    WGPUTextureDimension dimension = WGPUTextureDimension_Undefined;
    WGPUExtent3D size{};
    WGPUTextureFormat format = WGPUTextureFormat_Undefined;
    // Counts the base level, so 1 means no smaller levels. A full chain for a 1024 x 512 texture
    // has 11 levels, from 1024 down to 1.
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
    // Undefined means "from the base to the end": with 5 levels in the texture and baseMipLevel 2,
    // the view covers 3. The array layer count works alike for array views.
    uint32_t mipLevelCount = WGPU_MIP_LEVEL_COUNT_UNDEFINED;
    uint32_t baseArrayLayer = 0;
    uint32_t arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
    WGPUTextureAspect aspect = WGPUTextureAspect_Undefined;
    // None here means the view takes over the usages of its texture, not that it has none.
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
    // Lies beyond the last level of any texture with 32-bit dimensions, so by default the upper
    // clamp has no effect.
    float lodMaxClamp = 32.0f;
    WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
    // Values above 1 require the three filters to be Linear, and the Undefined defaults do not
    // resolve to that.
    uint16_t maxAnisotropy = 1;
};

struct WGPUTexelCopyBufferLayout {
    uint64_t offset = 0;
    // May stay undefined only when the copy has a single row. Copies recorded on a command encoder
    // need a multiple of 256: a 300 pixel wide RGBA8 row holds 1200 bytes and is padded to 1280.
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
    // For a 2D texture z selects the array layer; for a 3D texture it is the depth slice.
    WGPUOrigin3D origin{};
    WGPUTextureAspect aspect = WGPUTextureAspect_Undefined;
};

// Shaders

struct WGPUShaderModuleDescriptor {
    WGPUChainedStruct const* nextInChain = nullptr;
    WGPUStringView label{};
};

// Chained to a WGPUShaderModuleDescriptor, which has no source member of its own.
struct WGPUShaderSourceWGSL {
    WGPUChainedStruct chain{nullptr, WGPUSType_ShaderSourceWGSL};
    WGPUStringView code{};
};

struct WGPUCompilationMessage {
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView message{};
    WGPUCompilationMessageType type{};
    // Line and position count from 1, while offset counts from the start of the source. Positions,
    // offset and length are in UTF-8 bytes, so they can differ from character columns.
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

// Layout checks for x86_64 Linux: a field out of place here is memory corruption inside Dawn.
static_assert(sizeof(void*) == 8, "these declarations are written for 64-bit targets");
static_assert(sizeof(WGPUStringView) == 16);
static_assert(sizeof(WGPUChainedStruct) == 16);
static_assert(sizeof(WGPUFutureWaitInfo) == 16);
static_assert(sizeof(WGPURequestAdapterCallbackInfo) == 40);
// The mode takes 4 bytes at offset 8, and 4 bytes of padding follow so that the pointer lands on
// 16.
static_assert(offsetof(WGPURequestAdapterCallbackInfo, callback) == 16);
static_assert(sizeof(WGPUUncapturedErrorCallbackInfo) == 32);
static_assert(sizeof(WGPUInstanceCapabilities) == 24);
static_assert(sizeof(WGPUInstanceDescriptor) == 32);
static_assert(sizeof(WGPUDawnTogglesDescriptor) == 48);
static_assert(sizeof(WGPURequestAdapterOptions) == 32);
static_assert(offsetof(WGPURequestAdapterOptions, compatibleSurface) == 24);
static_assert(sizeof(WGPUAdapterInfo) == 96);
// 8 bytes of chain pointer plus four 16-byte string views give 72.
static_assert(offsetof(WGPUAdapterInfo, backendType) == 72);
static_assert(sizeof(WGPULimits) == 152);
// Fourteen 32-bit limits follow the 8-byte pointer: 8 + 14 x 4 = 64. A limit added or dropped in
// that run shows up here.
static_assert(offsetof(WGPULimits, maxUniformBufferBindingSize) == 64);
// The three 32-bit fields from 80 end at 92, and 4 bytes of padding bring the 64-bit field to 96.
static_assert(offsetof(WGPULimits, maxBufferSize) == 96);
static_assert(offsetof(WGPULimits, maxImmediateSize) == 148);
static_assert(sizeof(WGPUDeviceDescriptor) == 144);
static_assert(offsetof(WGPUDeviceDescriptor, defaultQueue) == 48);
// The default queue is 24 bytes, so 48 + 24 = 72; the 40-byte lost-callback record then puts the
// next one at 112.
static_assert(offsetof(WGPUDeviceDescriptor, deviceLostCallbackInfo) == 72);
static_assert(offsetof(WGPUDeviceDescriptor, uncapturedErrorCallbackInfo) == 112);
static_assert(sizeof(WGPUSurfaceSourceXlibWindow) == 32);
static_assert(sizeof(WGPUSurfaceSourceWaylandSurface) == 32);
static_assert(sizeof(WGPUSurfaceCapabilities) == 64);
static_assert(sizeof(WGPUSurfaceConfiguration) == 64);
// Format ends at 20 and the 64-bit flags align to 24. With 32-bit flags this field would move to
// 20.
static_assert(offsetof(WGPUSurfaceConfiguration, usage) == 24);
static_assert(offsetof(WGPUSurfaceConfiguration, alphaMode) == 56);
static_assert(sizeof(WGPUSurfaceTexture) == 24);
static_assert(sizeof(WGPUBufferDescriptor) == 48);
static_assert(sizeof(WGPUTextureDescriptor) == 80);
static_assert(offsetof(WGPUTextureDescriptor, size) == 36);
// Sample count ends at 60, so 4 bytes of padding come before the 8-byte count.
static_assert(offsetof(WGPUTextureDescriptor, viewFormatCount) == 64);
static_assert(sizeof(WGPUTextureViewDescriptor) == 64);
static_assert(offsetof(WGPUTextureViewDescriptor, usage) == 56);
static_assert(sizeof(WGPUSamplerDescriptor) == 64);
// Ends at 62; two bytes of tail padding make up the 64.
static_assert(offsetof(WGPUSamplerDescriptor, maxAnisotropy) == 60);
static_assert(sizeof(WGPUTexelCopyBufferInfo) == 24);
static_assert(sizeof(WGPUTexelCopyTextureInfo) == 32);
static_assert(offsetof(WGPUTexelCopyTextureInfo, aspect) == 24);
static_assert(sizeof(WGPUShaderSourceWGSL) == 32);
static_assert(sizeof(WGPUCompilationMessage) == 64);
