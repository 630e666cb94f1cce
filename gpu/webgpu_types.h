/*
 * Supplies the vocabulary that the descriptor structs are built from: opaque handles, sentinel
 * constants, enumerations and flag sets. The numbers cross the library boundary unchanged, so each
 * is part of the binary interface and a wrong one would compile without complaint. Many
 * enumerations reserve 0 for "undefined", which asks the library for its default, while status
 * codes start at 1, so zeroed memory never reads as success. Flag sets are plain integer aliases
 * combined with bitwise or, and the compiler does not tell one set from another.
 */
#pragma once
// Object handles, enumerations and flags of the WebGPU C API, as exported by the pinned Dawn
// build (bun-webgpu-linux-x64 0.1.7). Only what motestudio calls is declared. Every value was
// checked against that build's own binding tables; do not take values from another release:
// several enums were renumbered between webgpu.h versions.

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" {

typedef uint64_t WGPUFlags;
// A full 32-bit integer, not a C++ bool. Swapping in bool would shrink the fields that use it and
// shift what follows them.
typedef uint32_t WGPUBool;

// Handles are pointers to structs that are never defined here, so they can be stored and compared
// but not dereferenced. Each has its own type, which makes passing a buffer where a texture
// belongs a compile error. They are reference counted by the library, and copying the pointer does
// not add a reference.
typedef struct WGPUAdapterImpl* WGPUAdapter;
typedef struct WGPUBindGroupImpl* WGPUBindGroup;
typedef struct WGPUBindGroupLayoutImpl* WGPUBindGroupLayout;
typedef struct WGPUBufferImpl* WGPUBuffer;
typedef struct WGPUCommandBufferImpl* WGPUCommandBuffer;
typedef struct WGPUCommandEncoderImpl* WGPUCommandEncoder;
typedef struct WGPUComputePassEncoderImpl* WGPUComputePassEncoder;
typedef struct WGPUComputePipelineImpl* WGPUComputePipeline;
typedef struct WGPUDeviceImpl* WGPUDevice;
typedef struct WGPUInstanceImpl* WGPUInstance;
typedef struct WGPUPipelineLayoutImpl* WGPUPipelineLayout;
typedef struct WGPUQuerySetImpl* WGPUQuerySet;
typedef struct WGPUQueueImpl* WGPUQueue;
typedef struct WGPURenderPassEncoderImpl* WGPURenderPassEncoder;
typedef struct WGPURenderPipelineImpl* WGPURenderPipeline;
typedef struct WGPUSamplerImpl* WGPUSampler;
typedef struct WGPUShaderModuleImpl* WGPUShaderModule;
typedef struct WGPUSurfaceImpl* WGPUSurface;
typedef struct WGPUTextureImpl* WGPUTexture;
typedef struct WGPUTextureViewImpl* WGPUTextureView;

}  // extern "C"

// Marks a string whose length is to be found by its NUL. The largest size_t is used because 0 is a
// real length.
inline constexpr size_t WGPU_STRLEN = std::numeric_limits<size_t>::max();
// As a binding or range size, this means everything from the given offset to the end of the
// buffer. It is always 64-bit, while the mapping constant below follows size_t.
inline constexpr uint64_t WGPU_WHOLE_SIZE = std::numeric_limits<uint64_t>::max();
inline constexpr size_t WGPU_WHOLE_MAP_SIZE = std::numeric_limits<size_t>::max();
// The undefined markers are all ones rather than 0, because 0 can be a meaningful number, such as
// depth slice 0 or query index 0.
inline constexpr uint32_t WGPU_COPY_STRIDE_UNDEFINED = 0xFFFFFFFFu;
inline constexpr uint32_t WGPU_DEPTH_SLICE_UNDEFINED = 0xFFFFFFFFu;
inline constexpr uint32_t WGPU_MIP_LEVEL_COUNT_UNDEFINED = 0xFFFFFFFFu;
inline constexpr uint32_t WGPU_ARRAY_LAYER_COUNT_UNDEFINED = 0xFFFFFFFFu;
inline constexpr uint32_t WGPU_QUERY_SET_INDEX_UNDEFINED = 0xFFFFFFFFu;
inline constexpr uint32_t WGPU_LIMIT_U32_UNDEFINED = 0xFFFFFFFFu;
inline constexpr uint64_t WGPU_LIMIT_U64_UNDEFINED = std::numeric_limits<uint64_t>::max();

// The C enums are int-sized; a fixed 32-bit underlying type keeps the same layout.

enum WGPUAdapterType : uint32_t {
    // There is no enumerator for 0, so a zeroed WGPUAdapterInfo shows a type outside this list
    // until the library fills it in.
    WGPUAdapterType_DiscreteGPU = 1,
    WGPUAdapterType_IntegratedGPU = 2,
    WGPUAdapterType_CPU = 3,
    WGPUAdapterType_Unknown = 4,
};

enum WGPUAddressMode : uint32_t {
    WGPUAddressMode_Undefined = 0,
    WGPUAddressMode_ClampToEdge = 1,
    WGPUAddressMode_Repeat = 2,
    WGPUAddressMode_MirrorRepeat = 3,
};

enum WGPUBackendType : uint32_t {
    // Undefined leaves the choice of backend to the library. Null is a real backend that does no
    // drawing, not a missing value.
    WGPUBackendType_Undefined = 0,
    WGPUBackendType_Null = 1,
    WGPUBackendType_WebGPU = 2,
    WGPUBackendType_D3D11 = 3,
    WGPUBackendType_D3D12 = 4,
    WGPUBackendType_Metal = 5,
    WGPUBackendType_Vulkan = 6,
    WGPUBackendType_OpenGL = 7,
    WGPUBackendType_OpenGLES = 8,
};

enum WGPUBlendFactor : uint32_t {
    WGPUBlendFactor_Undefined = 0,
    // The names Zero and One do not match their numbers: Zero is 1 and One is 2. Casting an
    // integer 0 or 1 to this type would select Undefined or Zero.
    WGPUBlendFactor_Zero = 1,
    WGPUBlendFactor_One = 2,
    WGPUBlendFactor_Src = 3,
    WGPUBlendFactor_OneMinusSrc = 4,
    WGPUBlendFactor_SrcAlpha = 5,
    WGPUBlendFactor_OneMinusSrcAlpha = 6,
    WGPUBlendFactor_Dst = 7,
    WGPUBlendFactor_OneMinusDst = 8,
    WGPUBlendFactor_DstAlpha = 9,
    WGPUBlendFactor_OneMinusDstAlpha = 10,
    WGPUBlendFactor_SrcAlphaSaturated = 11,
    WGPUBlendFactor_Constant = 12,
    WGPUBlendFactor_OneMinusConstant = 13,
};

enum WGPUBlendOperation : uint32_t {
    WGPUBlendOperation_Undefined = 0,
    WGPUBlendOperation_Add = 1,
    WGPUBlendOperation_Subtract = 2,
    WGPUBlendOperation_ReverseSubtract = 3,
    // Min and Max compare the raw colours, and WebGPU requires both blend factors to be One with
    // them.
    WGPUBlendOperation_Min = 4,
    WGPUBlendOperation_Max = 5,
};

enum WGPUBufferBindingType : uint32_t {
    // A layout entry carries one sub-layout per kind of resource, and 0 marks the kinds that are
    // not used. Undefined is a different value, 1: the entry is a buffer binding of the default
    // type.
    WGPUBufferBindingType_BindingNotUsed = 0,
    WGPUBufferBindingType_Undefined = 1,
    WGPUBufferBindingType_Uniform = 2,
    WGPUBufferBindingType_Storage = 3,
    WGPUBufferBindingType_ReadOnlyStorage = 4,
};

enum WGPUCallbackMode : uint32_t {
    // Ordered by how freely the callback may run: during a wait on its future, also while events
    // are processed, or at any moment, possibly on another thread. Handlers for the last mode must
    // cope with that.
    WGPUCallbackMode_WaitAnyOnly = 1,
    WGPUCallbackMode_AllowProcessEvents = 2,
    WGPUCallbackMode_AllowSpontaneous = 3,
};

enum WGPUCompareFunction : uint32_t {
    // In a sampler, Undefined gives an ordinary sampler, while any other value, Never included,
    // makes it a comparison sampler.
    WGPUCompareFunction_Undefined = 0,
    WGPUCompareFunction_Never = 1,
    WGPUCompareFunction_Less = 2,
    WGPUCompareFunction_Equal = 3,
    WGPUCompareFunction_LessEqual = 4,
    WGPUCompareFunction_Greater = 5,
    WGPUCompareFunction_NotEqual = 6,
    WGPUCompareFunction_GreaterEqual = 7,
    WGPUCompareFunction_Always = 8,
};

enum WGPUCompilationInfoRequestStatus : uint32_t {
    WGPUCompilationInfoRequestStatus_Success = 1,
    WGPUCompilationInfoRequestStatus_CallbackCancelled = 2,
};

enum WGPUCompilationMessageType : uint32_t {
    WGPUCompilationMessageType_Error = 1,
    WGPUCompilationMessageType_Warning = 2,
    WGPUCompilationMessageType_Info = 3,
};

enum WGPUCompositeAlphaMode : uint32_t {
    // Auto is 0, so a zeroed configuration lets the library choose.
    WGPUCompositeAlphaMode_Auto = 0,
    WGPUCompositeAlphaMode_Opaque = 1,
    WGPUCompositeAlphaMode_Premultiplied = 2,
    WGPUCompositeAlphaMode_Unpremultiplied = 3,
    WGPUCompositeAlphaMode_Inherit = 4,
};

enum WGPUCullMode : uint32_t {
    // Undefined and None are separate values, though an undefined cull mode defaults to no
    // culling.
    WGPUCullMode_Undefined = 0,
    WGPUCullMode_None = 1,
    WGPUCullMode_Front = 2,
    WGPUCullMode_Back = 3,
};

enum WGPUDeviceLostReason : uint32_t {
    WGPUDeviceLostReason_Unknown = 1,
    // Reported when the program itself destroys the device, so a lost callback should treat it as
    // normal shutdown rather than a failure.
    WGPUDeviceLostReason_Destroyed = 2,
    WGPUDeviceLostReason_CallbackCancelled = 3,
    WGPUDeviceLostReason_FailedCreation = 4,
};

enum WGPUErrorFilter : uint32_t {
    // Not interchangeable with WGPUErrorType, although the names overlap: Validation is 1 here and
    // 2 there. A cast from filter to type would turn Validation into NoError.
    WGPUErrorFilter_Validation = 1,
    WGPUErrorFilter_OutOfMemory = 2,
    WGPUErrorFilter_Internal = 3,
};

enum WGPUErrorType : uint32_t {
    WGPUErrorType_NoError = 1,
    WGPUErrorType_Validation = 2,
    WGPUErrorType_OutOfMemory = 3,
    WGPUErrorType_Internal = 4,
    WGPUErrorType_Unknown = 5,
};

enum WGPUFeatureLevel : uint32_t {
    WGPUFeatureLevel_Undefined = 0,
    WGPUFeatureLevel_Compatibility = 1,
    WGPUFeatureLevel_Core = 2,
};

enum WGPUFeatureName : uint32_t {
    // The gaps in the numbering are features not declared here. An adapter may report such values,
    // and the fixed underlying type can hold them, so code that goes through a feature list needs
    // a default case.
    WGPUFeatureName_DepthClipControl = 1,
    WGPUFeatureName_Depth32FloatStencil8 = 2,
    WGPUFeatureName_TimestampQuery = 3,
    WGPUFeatureName_TextureCompressionBC = 4,
    WGPUFeatureName_IndirectFirstInstance = 9,
    WGPUFeatureName_ShaderF16 = 10,
    // Without this feature, 32-bit float textures cannot be sampled with linear filtering and have
    // to be bound as UnfilterableFloat.
    WGPUFeatureName_Float32Filterable = 13,
    WGPUFeatureName_Float32Blendable = 14,
    WGPUFeatureName_CoreFeaturesAndLimits = 18,
};

enum WGPUFilterMode : uint32_t {
    WGPUFilterMode_Undefined = 0,
    WGPUFilterMode_Nearest = 1,
    WGPUFilterMode_Linear = 2,
};

enum WGPUFrontFace : uint32_t {
    WGPUFrontFace_Undefined = 0,
    WGPUFrontFace_CCW = 1,
    WGPUFrontFace_CW = 2,
};

enum WGPUIndexFormat : uint32_t {
    WGPUIndexFormat_Undefined = 0,
    WGPUIndexFormat_Uint16 = 1,
    WGPUIndexFormat_Uint32 = 2,
};

enum WGPULoadOp : uint32_t {
    WGPULoadOp_Undefined = 0,
    WGPULoadOp_Load = 1,
    WGPULoadOp_Clear = 2,
};

enum WGPUMapAsyncStatus : uint32_t {
    WGPUMapAsyncStatus_Success = 1,
    WGPUMapAsyncStatus_CallbackCancelled = 2,
    WGPUMapAsyncStatus_Error = 3,
    // Given when the buffer is unmapped or destroyed before the mapping completes, so it can occur
    // in normal shutdown.
    WGPUMapAsyncStatus_Aborted = 4,
};

enum WGPUMipmapFilterMode : uint32_t {
    WGPUMipmapFilterMode_Undefined = 0,
    WGPUMipmapFilterMode_Nearest = 1,
    WGPUMipmapFilterMode_Linear = 2,
};

enum WGPUOptionalBool : uint32_t {
    // The undefined value is 2 here, not 0, so a zeroed field means False. Testing the value as a
    // boolean would take Undefined for true; compare with True instead.
    WGPUOptionalBool_False = 0,
    WGPUOptionalBool_True = 1,
    WGPUOptionalBool_Undefined = 2,
};

enum WGPUPopErrorScopeStatus : uint32_t {
    WGPUPopErrorScopeStatus_Success = 1,
    WGPUPopErrorScopeStatus_CallbackCancelled = 2,
    WGPUPopErrorScopeStatus_Error = 3,
};

enum WGPUPowerPreference : uint32_t {
    WGPUPowerPreference_Undefined = 0,
    WGPUPowerPreference_LowPower = 1,
    WGPUPowerPreference_HighPerformance = 2,
};

enum WGPUPresentMode : uint32_t {
    WGPUPresentMode_Undefined = 0,
    // The mode a surface is required to support, which makes it the fallback when a preferred one
    // is missing from the capabilities list.
    WGPUPresentMode_Fifo = 1,
    WGPUPresentMode_FifoRelaxed = 2,
    WGPUPresentMode_Immediate = 3,
    WGPUPresentMode_Mailbox = 4,
};

enum WGPUPrimitiveTopology : uint32_t {
    WGPUPrimitiveTopology_Undefined = 0,
    WGPUPrimitiveTopology_PointList = 1,
    WGPUPrimitiveTopology_LineList = 2,
    WGPUPrimitiveTopology_LineStrip = 3,
    WGPUPrimitiveTopology_TriangleList = 4,
    WGPUPrimitiveTopology_TriangleStrip = 5,
};

enum WGPUQueueWorkDoneStatus : uint32_t {
    WGPUQueueWorkDoneStatus_Success = 1,
    WGPUQueueWorkDoneStatus_CallbackCancelled = 2,
    WGPUQueueWorkDoneStatus_Error = 3,
};

enum WGPURequestAdapterStatus : uint32_t {
    WGPURequestAdapterStatus_Success = 1,
    WGPURequestAdapterStatus_CallbackCancelled = 2,
    WGPURequestAdapterStatus_Unavailable = 3,
    WGPURequestAdapterStatus_Error = 4,
};

enum WGPURequestDeviceStatus : uint32_t {
    WGPURequestDeviceStatus_Success = 1,
    WGPURequestDeviceStatus_CallbackCancelled = 2,
    WGPURequestDeviceStatus_Error = 3,
};

enum WGPUSType : uint32_t {
    // Each value names the struct type that a chain link really is. Those with a matching struct
    // in the descriptor header are preset there as the default tag.
    WGPUSType_ShaderSourceSPIRV = 1,
    WGPUSType_ShaderSourceWGSL = 2,
    WGPUSType_SurfaceSourceMetalLayer = 4,
    WGPUSType_SurfaceSourceWindowsHWND = 5,
    WGPUSType_SurfaceSourceXlibWindow = 6,
    WGPUSType_SurfaceSourceWaylandSurface = 7,
    WGPUSType_SurfaceSourceXCBWindow = 9,
    // An extension of Dawn rather than of the common API, numbered well apart from the entries
    // above.
    WGPUSType_DawnTogglesDescriptor = 0x0005000A,
};

enum WGPUSamplerBindingType : uint32_t {
    WGPUSamplerBindingType_BindingNotUsed = 0,
    WGPUSamplerBindingType_Undefined = 1,
    WGPUSamplerBindingType_Filtering = 2,
    WGPUSamplerBindingType_NonFiltering = 3,
    WGPUSamplerBindingType_Comparison = 4,
};

enum WGPUStatus : uint32_t {
    // Both values are non-zero, so a plain truth test passes for Error as well. Compare with
    // Success.
    WGPUStatus_Success = 1,
    WGPUStatus_Error = 2,
};

enum WGPUStencilOperation : uint32_t {
    WGPUStencilOperation_Undefined = 0,
    WGPUStencilOperation_Keep = 1,
    // As with blend factors, the name is not the number: the operation that writes zero has the
    // value 2.
    WGPUStencilOperation_Zero = 2,
    WGPUStencilOperation_Replace = 3,
    WGPUStencilOperation_Invert = 4,
    WGPUStencilOperation_IncrementClamp = 5,
    WGPUStencilOperation_DecrementClamp = 6,
    WGPUStencilOperation_IncrementWrap = 7,
    WGPUStencilOperation_DecrementWrap = 8,
};

enum WGPUStorageTextureAccess : uint32_t {
    WGPUStorageTextureAccess_BindingNotUsed = 0,
    WGPUStorageTextureAccess_Undefined = 1,
    WGPUStorageTextureAccess_WriteOnly = 2,
    WGPUStorageTextureAccess_ReadOnly = 3,
    WGPUStorageTextureAccess_ReadWrite = 4,
};

enum WGPUStoreOp : uint32_t {
    WGPUStoreOp_Undefined = 0,
    WGPUStoreOp_Store = 1,
    WGPUStoreOp_Discard = 2,
};

enum WGPUSurfaceGetCurrentTextureStatus : uint32_t {
    // The first two values both deliver a usable texture; Suboptimal hints that the surface should
    // be configured again soon. Testing for Optimal alone would drop frames that could be drawn.
    WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal = 1,
    WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal = 2,
    WGPUSurfaceGetCurrentTextureStatus_Timeout = 3,
    // Outdated commonly follows a window resize and is cured by configuring the surface again.
    WGPUSurfaceGetCurrentTextureStatus_Outdated = 4,
    WGPUSurfaceGetCurrentTextureStatus_Lost = 5,
    WGPUSurfaceGetCurrentTextureStatus_Error = 6,
};

enum WGPUTextureAspect : uint32_t {
    WGPUTextureAspect_Undefined = 0,
    WGPUTextureAspect_All = 1,
    // Stencil comes before depth, the reverse of the order in format names such as
    // Depth24PlusStencil8.
    WGPUTextureAspect_StencilOnly = 2,
    WGPUTextureAspect_DepthOnly = 3,
};

enum WGPUTextureDimension : uint32_t {
    WGPUTextureDimension_Undefined = 0,
    WGPUTextureDimension_1D = 1,
    WGPUTextureDimension_2D = 2,
    WGPUTextureDimension_3D = 3,
};

enum WGPUTextureFormat : uint32_t {
    // Numbers are not consecutive, since many formats are left out, so the list cannot be walked
    // by counting up. A surface may report a format that has no name here.
    WGPUTextureFormat_Undefined = 0,
    WGPUTextureFormat_R8Unorm = 1,
    WGPUTextureFormat_R16Float = 7,
    WGPUTextureFormat_RG8Unorm = 8,
    WGPUTextureFormat_R32Float = 12,
    WGPUTextureFormat_R32Uint = 13,
    WGPUTextureFormat_RG16Float = 17,
    WGPUTextureFormat_RGBA8Unorm = 18,
    // Same bytes as RGBA8Unorm, but the hardware converts between sRGB and linear on reads and
    // writes. Mixing the two for one image changes its brightness.
    WGPUTextureFormat_RGBA8UnormSrgb = 19,
    WGPUTextureFormat_RGBA8Snorm = 20,
    WGPUTextureFormat_RGBA8Uint = 21,
    WGPUTextureFormat_BGRA8Unorm = 23,
    WGPUTextureFormat_BGRA8UnormSrgb = 24,
    WGPUTextureFormat_RGB10A2Unorm = 26,
    WGPUTextureFormat_RG11B10Ufloat = 27,
    WGPUTextureFormat_RG32Float = 29,
    WGPUTextureFormat_RGBA16Float = 34,
    WGPUTextureFormat_RGBA32Float = 35,
    WGPUTextureFormat_Stencil8 = 38,
    WGPUTextureFormat_Depth16Unorm = 39,
    WGPUTextureFormat_Depth24Plus = 40,
    WGPUTextureFormat_Depth24PlusStencil8 = 41,
    WGPUTextureFormat_Depth32Float = 42,
    WGPUTextureFormat_Depth32FloatStencil8 = 43,
};

enum WGPUTextureSampleType : uint32_t {
    WGPUTextureSampleType_BindingNotUsed = 0,
    WGPUTextureSampleType_Undefined = 1,
    WGPUTextureSampleType_Float = 2,
    WGPUTextureSampleType_UnfilterableFloat = 3,
    WGPUTextureSampleType_Depth = 4,
    WGPUTextureSampleType_Sint = 5,
    WGPUTextureSampleType_Uint = 6,
};

enum WGPUTextureViewDimension : uint32_t {
    // Agrees with WGPUTextureDimension for 1D and 2D but not for 3D, which is 6 here and 3 there,
    // so a cast between them would make a 3D texture a 2D array view.
    WGPUTextureViewDimension_Undefined = 0,
    WGPUTextureViewDimension_1D = 1,
    WGPUTextureViewDimension_2D = 2,
    WGPUTextureViewDimension_2DArray = 3,
    WGPUTextureViewDimension_Cube = 4,
    WGPUTextureViewDimension_CubeArray = 5,
    WGPUTextureViewDimension_3D = 6,
};

enum WGPUVertexFormat : uint32_t {
    // No enumerator has the value 0, so a vertex attribute needs an explicit format. The suffix is
    // the component count: Unorm8x4 takes 4 bytes and hands the shader four floats, with byte 255
    // arriving as 1.0.
    WGPUVertexFormat_Uint8x2 = 2,
    WGPUVertexFormat_Uint8x4 = 3,
    WGPUVertexFormat_Unorm8x2 = 8,
    WGPUVertexFormat_Unorm8x4 = 9,
    WGPUVertexFormat_Uint16x2 = 14,
    WGPUVertexFormat_Uint16x4 = 15,
    WGPUVertexFormat_Float16x2 = 26,
    WGPUVertexFormat_Float16x4 = 27,
    WGPUVertexFormat_Float32 = 28,
    WGPUVertexFormat_Float32x2 = 29,
    WGPUVertexFormat_Float32x3 = 30,
    WGPUVertexFormat_Float32x4 = 31,
    WGPUVertexFormat_Uint32 = 32,
    WGPUVertexFormat_Uint32x2 = 33,
    WGPUVertexFormat_Uint32x3 = 34,
    WGPUVertexFormat_Uint32x4 = 35,
    WGPUVertexFormat_Sint32 = 36,
    WGPUVertexFormat_Sint32x2 = 37,
    WGPUVertexFormat_Sint32x3 = 38,
    WGPUVertexFormat_Sint32x4 = 39,
};

enum WGPUVertexStepMode : uint32_t {
    WGPUVertexStepMode_Undefined = 0,
    WGPUVertexStepMode_Vertex = 1,
    WGPUVertexStepMode_Instance = 2,
};

enum WGPUWaitStatus : uint32_t {
    WGPUWaitStatus_Success = 1,
    WGPUWaitStatus_TimedOut = 2,
    WGPUWaitStatus_Error = 3,
};

// Flags are 64-bit in this API version.

typedef WGPUFlags WGPUBufferUsage;
// Buffer and texture usages share names but not bits. CopySrc is 0x4 for a buffer and 0x1 for a
// texture, so a texture's CopySrc given to a buffer means MapRead, and the compiler accepts it.
inline constexpr WGPUBufferUsage WGPUBufferUsage_None = 0x0;
// MapRead may be combined only with CopyDst, giving 0x1 | 0x8 = 0x9, and MapWrite only with
// CopySrc. Data for other uses goes through such a staging buffer.
inline constexpr WGPUBufferUsage WGPUBufferUsage_MapRead = 0x1;
inline constexpr WGPUBufferUsage WGPUBufferUsage_MapWrite = 0x2;
inline constexpr WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x4;
inline constexpr WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x8;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Index = 0x10;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Vertex = 0x20;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Uniform = 0x40;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Storage = 0x80;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Indirect = 0x100;

typedef WGPUFlags WGPUColorWriteMask;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_None = 0x0;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Red = 0x1;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Green = 0x2;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Blue = 0x4;
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_Alpha = 0x8;
// The four channel bits together: 0x1 | 0x2 | 0x4 | 0x8 = 0xF.
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_All = 0xF;

typedef WGPUFlags WGPUMapMode;
// Chosen per mapping call and must agree with the usage the buffer was created with: Read needs
// MapRead, Write needs MapWrite.
inline constexpr WGPUMapMode WGPUMapMode_None = 0x0;
inline constexpr WGPUMapMode WGPUMapMode_Read = 0x1;
inline constexpr WGPUMapMode WGPUMapMode_Write = 0x2;

typedef WGPUFlags WGPUShaderStage;
// A binding lists the stages that may see it; shared by vertex and fragment shaders it is 0x1 |
// 0x2 = 0x3.
inline constexpr WGPUShaderStage WGPUShaderStage_None = 0x0;
inline constexpr WGPUShaderStage WGPUShaderStage_Vertex = 0x1;
inline constexpr WGPUShaderStage WGPUShaderStage_Fragment = 0x2;
inline constexpr WGPUShaderStage WGPUShaderStage_Compute = 0x4;

typedef WGPUFlags WGPUTextureUsage;
inline constexpr WGPUTextureUsage WGPUTextureUsage_None = 0x0;
inline constexpr WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x1;
inline constexpr WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x2;
inline constexpr WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x4;
inline constexpr WGPUTextureUsage WGPUTextureUsage_StorageBinding = 0x8;
// A texture that is drawn to and later sampled needs both bits from creation: 0x10 | 0x4 = 0x14.
// Usages cannot be added afterwards.
inline constexpr WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x10;
