/*
 * Turns the callback-based WebGPU requests into blocking calls that return a value or an error
 * text. A request function puts a Pending on its own stack, passes its address as userdata1,
 * starts the request and gives the future to wait_for. The callback stores the outcome in that
 * Pending, and the function returns it once the wait has succeeded. A failed wait is returned
 * instead, without reading the stored outcome. So an error text can come from two places: the wait
 * itself, or the status the callback received.
 */
#include "gpu/wait.h"

#include <thread>

#include "gpu/strings.h"

namespace gpu {
namespace {

// Every request below uses this mode: the callback runs inside our wait (wgpuInstanceWaitAny)
// or inside wgpuInstanceProcessEvents, on the waiting thread, while its userdata is alive.
constexpr WGPUCallbackMode k_mode = WGPUCallbackMode_AllowProcessEvents;

// The slot through which a callback answers the function that started the request. The callbacks
// are captureless lambdas, because the C API takes plain function pointers, so this object's
// address in userdata1 is their only way back to the caller.
template <typename Result>
struct Pending {
    bool done = false;
    // Starts as an error so that a finished wait without a stored answer cannot pass for success.
    // This matters most for Pending<void>, where a default std::expected would already mean
    // success.
    std::expected<Result, std::string> result = std::unexpected(std::string("no answer"));
};

// Joins our description with the API's own text: "the device request failed" and "out of memory"
// give "the device request failed: out of memory". Without API text the description stands alone,
// with no trailing colon.
std::string with_message(std::string_view what, WGPUStringView message) {
    std::string_view text = to_string_view(message);
    if (text.empty()) {
        return std::string(what);
    }
    // The text is copied into the result, because the API's message is only a view that need not
    // outlive the callback.
    return std::string(what) + ": " + std::string(text);
}

}  // namespace

// Makes one blocking wait for the full timeout and falls back to polling only when that wait
// reports an error. A wait that merely runs out of time goes straight to the timeout text at the
// end.
std::expected<void, std::string> wait_for(WGPUInstance instance, WGPUFuture future,
                                          std::string_view what,
                                          std::chrono::milliseconds timeout) {
    // The second field is the completed flag. It starts at 0 and the API sets it, so the same
    // struct can be passed again while polling.
    WGPUFutureWaitInfo info{future, 0};
    // The API counts in nanoseconds: the default 10'000 ms becomes 10'000'000'000, which needs
    // more than 32 bits.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    WGPUWaitStatus status =
        wgpuInstanceWaitAny(instance, 1, &info, static_cast<uint64_t>(nanoseconds.count()));
    if (status == WGPUWaitStatus_Success && info.completed) {
        return {};
    }
    if (status == WGPUWaitStatus_Error) {
        // Some backends cannot block on every kind of future; poll instead until the deadline.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // A timeout of 0 only asks whether the future has completed and never blocks, so it
            // can work where a timed wait is refused.
            status = wgpuInstanceWaitAny(instance, 1, &info, 0);
            if (status == WGPUWaitStatus_Success && info.completed) {
                return {};
            }
            // If even the non-blocking check fails, more polling would not help, so this returns
            // at once with a text that differs from a timeout.
            if (status == WGPUWaitStatus_Error) {
                return std::unexpected("the GPU interface could not wait for " + std::string(what));
            }
            wgpuInstanceProcessEvents(instance);
            // Keeps the loop from using a whole core; the price is that completion may be noticed
            // about 1 ms late.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return std::unexpected("timed out after " + std::to_string(timeout.count()) +
                           " ms waiting for " + std::string(what));
}

void process_events(WGPUInstance instance) {
    wgpuInstanceProcessEvents(instance);
}

// The failure texts separate a machine that offers no matching adapter from a request that went
// wrong, so the caller can tell them apart in the message.
std::expected<Adapter, std::string> request_adapter(WGPUInstance instance,
                                                    const WGPURequestAdapterOptions& options,
                                                    std::chrono::milliseconds timeout) {
    Pending<Adapter> pending;
    WGPURequestAdapterCallbackInfo callback{
        .mode = k_mode,
        .callback =
            [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
               void* userdata, void*) {
                // userdata arrives as void*, so the type in this cast must be exactly that of the
                // local whose address is in userdata1. The compiler cannot check this; keep the
                // two in step when copying the pattern.
                auto& answer = *static_cast<Pending<Adapter>*>(userdata);
                answer.done = true;
                if (status == WGPURequestAdapterStatus_Success && adapter != nullptr) {
                    answer.result = Adapter::adopt(adapter);
                } else if (status == WGPURequestAdapterStatus_Unavailable) {
                    answer.result =
                        std::unexpected(with_message("no adapter is available", message));
                } else {
                    // Also reached when the status says success but the adapter is null, so a
                    // successful result does not hold a null adapter.
                    answer.result =
                        std::unexpected(with_message("the adapter request failed", message));
                }
            },
        .userdata1 = &pending,
    };
    WGPUFuture future = wgpuInstanceRequestAdapter(instance, &options, callback);
    if (auto waited = wait_for(instance, future, "the GPU adapter", timeout); !waited) {
        return std::unexpected(waited.error());
    }
    // A member of a local is not moved implicitly on return, so the std::move is needed to avoid
    // asking for a copy of the handle.
    return std::move(pending.result);
}

std::expected<Device, std::string> request_device(WGPUInstance instance, WGPUAdapter adapter,
                                                  const WGPUDeviceDescriptor& descriptor,
                                                  std::chrono::milliseconds timeout) {
    Pending<Device> pending;
    WGPURequestDeviceCallbackInfo callback{
        .mode = k_mode,
        .callback =
            [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
               void* userdata, void*) {
                auto& answer = *static_cast<Pending<Device>*>(userdata);
                answer.done = true;
                if (status == WGPURequestDeviceStatus_Success && device != nullptr) {
                    answer.result = Device::adopt(device);
                } else {
                    // Covers a null device with a success status as well as the failure statuses.
                    answer.result =
                        std::unexpected(with_message("the device request failed", message));
                }
            },
        .userdata1 = &pending,
    };
    WGPUFuture future = wgpuAdapterRequestDevice(adapter, &descriptor, callback);
    if (auto waited = wait_for(instance, future, "the GPU device", timeout); !waited) {
        return std::unexpected(waited.error());
    }
    return std::move(pending.result);
}

// WebGPU wants an offset that is a multiple of 8 and a size that is a multiple of 4, so offset 8
// with size 16 is aligned and offset 4 is not. The buffer must also have been created with the map
// usage that fits `mode`. A refused mapping comes back as the callback's error text.
std::expected<void, std::string> map_buffer(WGPUInstance instance, WGPUBuffer buffer,
                                            WGPUMapMode mode, size_t offset, size_t size,
                                            std::chrono::milliseconds timeout) {
    Pending<void> pending;
    WGPUBufferMapCallbackInfo callback{
        .mode = k_mode,
        .callback =
            [](WGPUMapAsyncStatus status, WGPUStringView message, void* userdata, void*) {
                auto& answer = *static_cast<Pending<void>*>(userdata);
                answer.done = true;
                if (status == WGPUMapAsyncStatus_Success) {
                    // Assigns a value-initialised std::expected<void>, which means success and
                    // replaces the initial "no answer".
                    answer.result = {};
                } else {
                    answer.result =
                        std::unexpected(with_message("the buffer could not be mapped", message));
                }
            },
        .userdata1 = &pending,
    };
    WGPUFuture future = wgpuBufferMapAsync(buffer, mode, offset, size, callback);
    if (auto waited = wait_for(instance, future, "the buffer mapping", timeout); !waited) {
        // Both sides have the same type here, so the failed wait is returned as it is, without
        // rewrapping its text.
        return waited;
    }
    return pending.result;
}

// Submit the work first: commands submitted after this call are not covered by the wait.
std::expected<void, std::string> wait_for_queue(WGPUInstance instance, WGPUQueue queue,
                                                std::chrono::milliseconds timeout) {
    Pending<void> pending;
    WGPUQueueWorkDoneCallbackInfo callback{
        .mode = k_mode,
        .callback =
            [](WGPUQueueWorkDoneStatus status, WGPUStringView message, void* userdata, void*) {
                auto& answer = *static_cast<Pending<void>*>(userdata);
                answer.done = true;
                if (status == WGPUQueueWorkDoneStatus_Success) {
                    answer.result = {};
                } else {
                    answer.result = std::unexpected(with_message("the GPU queue failed", message));
                }
            },
        .userdata1 = &pending,
    };
    WGPUFuture future = wgpuQueueOnSubmittedWorkDone(queue, callback);
    if (auto waited = wait_for(instance, future, "the GPU queue", timeout); !waited) {
        return waited;
    }
    return pending.result;
}

// Needs an earlier wgpuDevicePushErrorScope on the same device. The result has two levels to
// check: the outer one says whether the scope could be popped, the inner optional whether it had
// caught an error.
std::expected<std::optional<GpuError>, std::string> pop_error_scope(
    WGPUInstance instance, WGPUDevice device, std::chrono::milliseconds timeout) {
    Pending<std::optional<GpuError>> pending;
    WGPUPopErrorScopeCallbackInfo callback{
        .mode = k_mode,
        .callback =
            [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message,
               void* userdata, void*) {
                auto& answer = *static_cast<Pending<std::optional<GpuError>>*>(userdata);
                answer.done = true;
                if (status != WGPUPopErrorScopeStatus_Success) {
                    answer.result = std::unexpected(
                        with_message("the error scope could not be popped", message));
                } else if (type == WGPUErrorType_NoError) {
                    // A successful answer holding an empty optional: the scope was popped and had
                    // caught nothing.
                    answer.result = std::optional<GpuError>();
                } else {
                    answer.result =
                        GpuError{error_kind(type), std::string(to_string_view(message))};
                }
            },
        .userdata1 = &pending,
    };
    WGPUFuture future = wgpuDevicePopErrorScope(device, callback);
    if (auto waited = wait_for(instance, future, "the error scope", timeout); !waited) {
        return std::unexpected(waited.error());
    }
    return std::move(pending.result);
}

// Messages keep the compiler's order. An empty vector means there were none, while a failed
// request gives an error instead.
std::expected<std::vector<CompilationMessage>, std::string> compilation_messages(
    WGPUInstance instance, WGPUShaderModule module, std::chrono::milliseconds timeout) {
    Pending<std::vector<CompilationMessage>> pending;
    WGPUCompilationInfoCallbackInfo callback{
        .mode = k_mode,
        .callback =
            [](WGPUCompilationInfoRequestStatus status, WGPUCompilationInfo const* info,
               void* userdata, void*) {
                auto& answer = *static_cast<Pending<std::vector<CompilationMessage>>*>(userdata);
                answer.done = true;
                // This callback receives no message text, hence the fixed error. The null test
                // must come before messageCount is read.
                if (status != WGPUCompilationInfoRequestStatus_Success || info == nullptr) {
                    answer.result =
                        std::unexpected(std::string("the compilation messages are unavailable"));
                    return;
                }
                // The list and its strings belong to the API and are valid only during the
                // callback, so they are copied into our own vector.
                std::vector<CompilationMessage> messages;
                for (size_t i = 0; i < info->messageCount; ++i) {
                    const WGPUCompilationMessage& message = info->messages[i];
                    // The values follow the field order of CompilationMessage. Line and column
                    // have the same type, so swapping them would still compile.
                    messages.push_back({message.type, std::string(to_string_view(message.message)),
                                        message.lineNum, message.linePos});
                }
                answer.result = std::move(messages);
            },
        .userdata1 = &pending,
    };
    WGPUFuture future = wgpuShaderModuleGetCompilationInfo(module, callback);
    if (auto waited = wait_for(instance, future, "the shader compilation messages", timeout);
        !waited) {
        return std::unexpected(waited.error());
    }
    return std::move(pending.result);
}

}  // namespace gpu
