#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace document_state {

// Opening failed: the file could not be read (`cause` holds the operating-system error or a
// `FileError`) or the payload rejected its contents (`cause` holds the payload's own load
// error).
template <typename LoadError>
struct OpenError {
    std::variant<std::error_code, LoadError> cause;

    static OpenError from_os(std::error_code error) {
        return {decltype(cause)(std::in_place_index<0>, error)};
    }
    static OpenError from_load(LoadError error) {
        return {decltype(cause)(std::in_place_index<1>, std::move(error))};
    }

    // "could not read file", followed by the reason when reading failed ("...: not a regular
    // file"), so that the user learns what to change.
    std::string text() const {
        std::string text = "could not read file";
        if (const auto* error = std::get_if<0>(&cause)) {
            text += ": " + error->message();
        } else if constexpr (requires(const LoadError& load) { load.text(); }) {
            if (const std::string reason = std::get<1>(cause).text(); !reason.empty()) {
                text += ": " + reason;
            }
        }
        return text;
    }
};

// Saving failed because the file could not be written; `error` is the failing step's error
// (an OS error or a `FileError`), `detail` names the step and the reason.
struct SaveError {
    std::error_code error;
    std::string detail;

    // "could not write file: <detail>".
    std::string text() const {
        return detail.empty() ? "could not write file" : "could not write file: " + detail;
    }
};

}  // namespace document_state
