/*
 * Turns the integer in a `std::error_code` made from a `FileError` back into text for the user:
 * `make_error_code` pairs the number with the category object below, and `error_code::message()`
 * calls back into it.
 */
#include "document_state/file_error.h"

#include <string>

namespace document_state {
namespace {

struct FileErrorCategory final : std::error_category {
    const char* name() const noexcept override { return "document_state"; }

    std::string message(int value) const override {
        // No default case, so a compiler that checks enum switches can point out a `FileError`
        // without a text.
        switch (static_cast<FileError>(value)) {
            case FileError::not_regular_file:
                return "not a regular file";
            case FileError::too_large:
                return "file too large";
            case FileError::read_only:
                return "file is read-only";
            case FileError::temporary_vanished:
                return "the temporary file vanished before it could replace the file";
            case FileError::temporary_replaced:
                return "another file took the temporary file's place before it could replace "
                       "the file";
            case FileError::folder_at_temporary:
                return "a folder stands at the temporary file's name";
            case FileError::no_unique_name:
                return "every temporary file name tried was taken";
            case FileError::link_loop:
                return "too many levels of symbolic links";
            case FileError::untrusted_link:
                return "the symbolic link belongs to another user in a shared folder; it is not "
                       "followed";
        }
        // Reached by numbers outside the enum, whose values start at 1: 0 gives "unknown file
        // error 0".
        return "unknown file error " + std::to_string(value);
    }
};

}  // namespace

const std::error_category& file_error_category() {
    // Error codes compare their categories by address, so every caller must get this one object;
    // it is built on the first call, safely across threads.
    static const FileErrorCategory category;
    return category;
}

}  // namespace document_state
