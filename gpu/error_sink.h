#pragma once
// Collects the errors a device reports outside error scopes (uncaptured validation,
// out-of-memory and internal errors) and the loss of the device, so a test can assert that
// none occurred and the editor can show them. Dawn calls the sink on the thread that made the
// failing call, or inside wgpuInstanceProcessEvents for device loss: pump the instance every
// frame (`gpu::process_events`) so errors arrive when they happen.
//
// An error repeated every frame must neither grow memory nor flood standard error: the sink
// keeps and prints the first 20 distinct errors, and only counts the rest (repeats included),
// printing that count on one line a minute at most.

#include <chrono>
#include <cstdint>
#include <optional>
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

    using Clock = std::chrono::steady_clock;

    // Distinct errors kept and printed; the rest is counted.
    static constexpr std::size_t kept_errors = 20;
    // The least time between two lines that count the rest.
    static constexpr Clock::duration report_interval = std::chrono::minutes(1);

    // Records an error arriving now and prints what `note` returns when `echo` is set.
    void record(ErrorKind kind, std::string_view message);
    // Records an error arriving at `now`; the line to print for it, if any: the error itself
    // while fewer than 20 distinct ones are kept, else, once `report_interval` has passed
    // since the first unkept error or the last such count, how many came since.
    std::optional<std::string> note(ErrorKind kind, std::string_view message,
                                    Clock::time_point now);

    // The distinct errors kept, in the order they first came.
    const std::vector<GpuError>& errors() const { return errors_; }
    // How many errors were not kept: repeats, and any beyond the first 20.
    std::uint64_t unkept() const { return unkept_; }
    bool empty() const { return errors_.empty(); }
    void clear();
    // One line per kept error ("validation: ..."), and how many more came, for test failure
    // output and logs.
    std::string describe() const;

    // Print each error on standard error as it arrives (the editor's default).
    bool echo = true;

  private:
    std::vector<GpuError> errors_;
    std::uint64_t unkept_ = 0;
    std::uint64_t unreported_ = 0;  // unkept errors since the last line that counted them
    std::optional<Clock::time_point> counting_since_;  // of the first unkept error or that line
};

}  // namespace gpu
