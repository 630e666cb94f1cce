/*
 * Swaps file descriptor 2 for a temporary file and back again. A non-null capture_ marks a running
 * capture, so the destructor's call to finish does nothing once a caller has collected the text.
 * If set-up fails, capture_ stays null and finish returns an empty string.
 */
#include "gpu/driver_messages.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace gpu {

DriverMessageCapture::DriverMessageCapture() {
    std::fflush(stderr);
    capture_ = std::tmpfile();
    if (capture_ == nullptr) {
        return;  // nothing captured: the messages simply stay on standard error
    }
    saved_stderr_ = dup(STDERR_FILENO);
    if (saved_stderr_ < 0 || dup2(fileno(capture_), STDERR_FILENO) < 0) {
        if (saved_stderr_ >= 0) {
            close(saved_stderr_);
            saved_stderr_ = -1;
        }
        std::fclose(capture_);
        capture_ = nullptr;
    }
}

DriverMessageCapture::~DriverMessageCapture() {
    finish();
}

std::string DriverMessageCapture::finish() {
    if (capture_ == nullptr) {
        return {};
    }
    std::fflush(stderr);
    dup2(saved_stderr_, STDERR_FILENO);
    close(saved_stderr_);
    saved_stderr_ = -1;
    std::string text;
    // The duplicated descriptor shares its file offset with capture_, so after the writes it
    // stands at the end.
    std::rewind(capture_);
    char chunk[4096];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, capture_)) > 0) {
        text.append(chunk, read);
    }
    std::fclose(capture_);
    capture_ = nullptr;
    return text;
}

std::string one_line(std::string_view text) {
    std::string line;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Only a later visible character emits the pending blank: " a \n b " becomes "a b".
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line += ' ';
            blank = false;
        }
        line += c;
    }
    return line;
}

}  // namespace gpu
