#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "document_state/file_error.h"

namespace document_state {

// The largest file `read_file` reads. An effect is a few kilobytes; the limit only keeps a
// mistaken or hostile path from filling memory.
inline constexpr std::size_t max_file_size = 64 * 1024 * 1024;

// The whole file as bytes. Only regular files are read: anything else could block (a FIFO) or
// never end (a device) and gives `FileError::not_regular_file`; a folder gives the OS error
// "Is a directory", a file over `max_file_size` gives `FileError::too_large`; otherwise the
// operating-system error of the open or read that failed.
std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

// How `write_atomic` treats the file it replaces.
struct WriteOptions {
    // The written file's mode. Without it: the replaced file's mode, or 0666 less the umask for
    // a new file.
    std::optional<mode_t> mode;
    // Replace a file of the user's own (or, for root, any file) even when the user may not
    // write it; another user's file that the user may not write is refused all the same.
    bool replace_read_only = false;
    // Called with the temporary file's path once it is written and flushed, just before it is
    // renamed over the target: lets tests act at the one moment where saves can interfere.
    std::function<void(const std::filesystem::path& temporary)> before_rename;
    // Gives the unique part of the temporary file's name, once per name tried: lets tests
    // put files at the very names a save will try. Without it: eight random hexadecimal digits.
    std::function<std::string()> unique_part;
};

// A failed write: `code` is the OS error or a `FileError`, `what` names the step and its file
// (empty when the code says it all).
struct WriteError {
    std::error_code code;
    std::string what;

    // "<what>: <reason>", or the reason alone.
    std::string message() const;
};

// A write that succeeded, with what went wrong after the new contents were in place.
struct WriteReport {
    // Why the folder could not be flushed: the new contents are in the file, but a power loss
    // could still undo the rename.
    std::optional<std::string> not_flushed;
};

// The temporary file of a save of `target`: beside it, named "<name>.new.<unique>", with the
// name cut short where the whole would exceed the file system's limit on names.
std::filesystem::path temporary_path(const std::filesystem::path& target, std::string_view unique);

// Whether `name` is the name of a temporary file of a save of a file named `target_name`.
bool is_temporary_name(std::string_view name, std::string_view target_name);

// The file that a save of `target` writes: `target`, or where the symbolic link at `target`
// leads (following chains of links; the folder of a relative link is the link's own). A
// dangling link gives the file it names. Another user's link in a shared sticky folder is not
// followed (`FileError::untrusted_link`), as the kernel's protected-symlinks rule has it.
std::expected<std::filesystem::path, std::error_code> write_target(
    const std::filesystem::path& target);

// Replaces the contents of `target` with `bytes` so that readers only ever see the complete old
// or the complete new contents, and so that a successful return survives a power loss: the
// bytes go to a new temporary file of our own (created exclusively, private until written),
// which is flushed, given its mode and renamed over the target, and then the containing folder
// is flushed. A symbolic link at `target` stays and keeps leading to the saved contents. Only
// regular files are replaced (`FileError::not_regular_file`), and only those the user may
// write (`FileError::read_only`, see `WriteOptions::replace_read_only`). Files
// of earlier saves that were killed (temporary files over a minute old) are removed. On failure
// the target is untouched and our temporary file is removed; a failed folder flush alone is
// not a failure but is reported.
std::expected<WriteReport, WriteError> write_atomic(const std::filesystem::path& target,
                                                    std::string_view bytes,
                                                    const WriteOptions& options = {});

}  // namespace document_state
