#pragma once

#include <system_error>
#include <type_traits>

namespace document_state {

// Failures of reading and saving that are not an operating-system error of their own. They
// travel as `std::error_code`s beside the OS errors, and their messages are meant for the user.
enum class FileError {
    not_regular_file = 1,  // a FIFO, a device or a socket: reading could block or never end
    too_large,             // over `max_file_size`
    read_only,             // the user may not write the file, or its mode has no write bit
    temporary_vanished,    // our temporary file was gone when it was to be renamed
    temporary_replaced,    // another file stood at our temporary file's name at rename time
    folder_at_temporary,   // a folder stood at our temporary file's name at rename time
    no_unique_name,        // every temporary name we tried was taken
    link_loop,             // too many symbolic links in a row to find the file to write
    untrusted_link,        // another user's link in a shared sticky folder (as the kernel refuses)
};

const std::error_category& file_error_category();

inline std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), file_error_category()};
}

}  // namespace document_state

template <>
struct std::is_error_code_enum<document_state::FileError> : std::true_type {};
