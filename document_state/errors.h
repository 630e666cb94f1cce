#pragma once

#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace document_state {

// Opening failed: the file could not be read (`cause` holds the operating-system error) or the
// payload rejected its contents (`cause` holds the payload's own load error).
template <typename LoadError>
struct OpenError {
    std::variant<std::error_code, LoadError> cause;

    static OpenError from_os(std::error_code error) {
        return {decltype(cause)(std::in_place_index<0>, error)};
    }
    static OpenError from_load(LoadError error) {
        return {decltype(cause)(std::in_place_index<1>, std::move(error))};
    }

    std::string_view text() const { return "could not read file"; }
};

// Saving failed because the file could not be written; `error` is the failing step's OS error.
struct SaveError {
    std::error_code error;

    std::string_view text() const { return "could not write file"; }
};

}  // namespace document_state
