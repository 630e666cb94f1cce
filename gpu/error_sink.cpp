/*
 * Turns Dawn's error callbacks into a bounded list of distinct errors plus counters for the rest.
 * attach hands the sink's address to the device descriptor, and both callbacks cast it back and
 * call record, which stamps the time and lets note decide whether a line is due. The counting
 * state is separate from the kept list, so repeats cost no further memory.
 */
#include "gpu/error_sink.h"

#include <algorithm>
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
    // With this mode the loss callback runs inside wgpuInstanceProcessEvents, so without that
    // pumping a loss may go unnoticed.
    descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowProcessEvents;
    descriptor.deviceLostCallbackInfo.callback = on_device_lost;
    descriptor.deviceLostCallbackInfo.userdata1 = this;
}

void ErrorSink::record(ErrorKind kind, std::string_view message) {
    // note runs even when echo is off, so the kept errors and counts stay complete.
    const std::optional<std::string> line = note(kind, message, Clock::now());
    if (echo && line) {
        std::fprintf(stderr, "%s\n", line->c_str());
    }
}

std::optional<std::string> ErrorSink::note(ErrorKind kind, std::string_view message,
                                           Clock::time_point now) {
    // Both kind and message must match, so the same text under another kind takes a slot of its
    // own.
    const bool known = std::ranges::any_of(errors_, [&](const GpuError& error) {
        return error.kind == kind && error.message == message;
    });
    if (!known && errors_.size() < kept_errors) {
        errors_.push_back({kind, std::string(message)});
        return "GPU " + std::string(to_string(kind)) + " error: " + std::string(message);
    }
    ++unkept_;
    ++unreported_;
    if (!counting_since_) {
        counting_since_ = now;
    }
    // No timer runs here: the count is printed only when another unkept error arrives. With
    // repeats at 0, 10 and 61 seconds, the first opens the interval, the second stays silent and
    // the third prints "3 more", then restarts the interval from 61.
    if (now - *counting_since_ < report_interval) {
        return std::nullopt;
    }
    std::string line = "GPU errors: " + std::to_string(unreported_) +
                       " more since the last report (repeats, or beyond the first " +
                       std::to_string(kept_errors) + ")";
    unreported_ = 0;
    counting_since_ = now;
    return line;
}

// Errors seen before count as new afterwards, so they are kept and printed again. echo keeps its
// setting.
void ErrorSink::clear() {
    errors_.clear();
    unkept_ = 0;
    unreported_ = 0;
    counting_since_.reset();
}

std::string ErrorSink::describe() const {
    std::string text;
    for (const GpuError& error : errors_) {
        text += to_string(error.kind);
        text += ": ";
        text += error.message;
        text += '\n';
    }
    if (unkept_ > 0) {
        // This uses the total since the last clear, which the periodic count lines do not reset.
        text += "and " + std::to_string(unkept_) + " more\n";
    }
    return text;
}

}  // namespace gpu
