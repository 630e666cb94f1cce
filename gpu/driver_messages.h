#pragma once
// Dawn and the graphics drivers print diagnostics straight to standard error while adapters are
// discovered (Dawn explaining why it rejects a Vulkan driver, Mesa complaining about
// XDG_RUNTIME_DIR). The editor and the command-line tools promise one line on standard error
// per failure, so start-up captures that output instead and keeps it for the error text.

#include <cstdio>
#include <string>
#include <string_view>

namespace gpu {

// Redirects file descriptor 2 into a temporary file until `finish` (or destruction).
class DriverMessageCapture {
  public:
    DriverMessageCapture();
    ~DriverMessageCapture();
    DriverMessageCapture(const DriverMessageCapture&) = delete;
    DriverMessageCapture& operator=(const DriverMessageCapture&) = delete;

    // Restores standard error and returns what was written meanwhile.
    std::string finish();

  private:
    int saved_stderr_ = -1;
    std::FILE* capture_ = nullptr;
};

// The captured text on one line: runs of whitespace become one blank, ends trimmed.
std::string one_line(std::string_view text);

}  // namespace gpu
