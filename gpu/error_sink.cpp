#include "gpu/error_sink.h"

#include <cstdio>

#include "gpu/strings.h"

namespace gpu {
namespace {

void on_uncaptured_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void* sink,
                         void*) {
    static_cast<ErrorSink*>(sink)->record(error_kind(type), to_string_view(message));
}

void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message,
                    void* sink, void*) {
    // Releasing the device or dropping the instance also ends it; only a real loss is an error.
    if (reason == WGPUDeviceLostReason_Destroyed ||
        reason == WGPUDeviceLostReason_CallbackCancelled) {
        return;
    }
    static_cast<ErrorSink*>(sink)->record(ErrorKind::device_lost, to_string_view(message));
}

}  // namespace

std::string_view to_string(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::validation:
            return "validation";
        case ErrorKind::out_of_memory:
            return "out of memory";
        case ErrorKind::internal:
            return "internal";
        case ErrorKind::unknown:
            return "unknown";
        case ErrorKind::device_lost:
            return "device lost";
    }
    return "unknown";
}

ErrorKind error_kind(WGPUErrorType type) {
    switch (type) {
        case WGPUErrorType_Validation:
            return ErrorKind::validation;
        case WGPUErrorType_OutOfMemory:
            return ErrorKind::out_of_memory;
        case WGPUErrorType_Internal:
            return ErrorKind::internal;
        default:
            return ErrorKind::unknown;
    }
}

void ErrorSink::attach(WGPUDeviceDescriptor& descriptor) {
    descriptor.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;
    descriptor.uncapturedErrorCallbackInfo.userdata1 = this;
    descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowProcessEvents;
    descriptor.deviceLostCallbackInfo.callback = on_device_lost;
    descriptor.deviceLostCallbackInfo.userdata1 = this;
}

void ErrorSink::record(ErrorKind kind, std::string_view message) {
    errors_.push_back({kind, std::string(message)});
    if (echo) {
        std::fprintf(stderr, "GPU %.*s error: %.*s\n", static_cast<int>(to_string(kind).size()),
                     to_string(kind).data(), static_cast<int>(message.size()), message.data());
    }
}

std::string ErrorSink::describe() const {
    std::string text;
    for (const GpuError& error : errors_) {
        text += to_string(error.kind);
        text += ": ";
        text += error.message;
        text += '\n';
    }
    return text;
}

}  // namespace gpu
