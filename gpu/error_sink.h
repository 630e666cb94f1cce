#pragma once
// Collects the errors a device reports outside error scopes (uncaptured validation,
// out-of-memory and internal errors) and the loss of the device, so a test can assert that
// none occurred and the editor can show them. Dawn calls the sink on the thread that made the
// failing call, or inside wgpuInstanceProcessEvents for device loss: pump the instance every
// frame (`gpu::process_events`) so errors arrive when they happen.

#include <string>
#include <string_view>
#include <vector>

#include "gpu/webgpu.h"

namespace gpu {

enum class ErrorKind { validation, out_of_memory, internal, unknown, device_lost };

std::string_view to_string(ErrorKind kind);
ErrorKind error_kind(WGPUErrorType type);

struct GpuError {
    ErrorKind kind = ErrorKind::unknown;
    std::string message;
};

class ErrorSink {
  public:
    // Routes the descriptor's uncaptured-error and device-lost callbacks to this sink. The sink
    // must outlive the device and the instance that delivers its callbacks.
    void attach(WGPUDeviceDescriptor& descriptor);

    void record(ErrorKind kind, std::string_view message);
    const std::vector<GpuError>& errors() const { return errors_; }
    bool empty() const { return errors_.empty(); }
    void clear() { errors_.clear(); }
    // One line per error ("validation: ..."), for test failure output and logs.
    std::string describe() const;

    // Print each error on standard error as it arrives (the editor's default).
    bool echo = true;

  private:
    std::vector<GpuError> errors_;
};

}  // namespace gpu
