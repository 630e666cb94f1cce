#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace document_state {

// Unsaved changes kept on disk so that a close or a crash loses nothing: the document's text in
// a copy beside the document's backups, in the per-user data folder. Every editor process writes
// copies of its own (named by its owner id), so two editors on one file never replace each
// other's; a copy records what it was made from, so that it is restored only over that.

// Which file a document was read from: the file system's identity of it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (links followed); none when there is no such file.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// What a copy was made from: the document's file and a hash of the file's text as the document
// last read or wrote it.
struct RecoverySource {
    std::optional<FileIdentity> file;  // none: the document had no file
    std::uint64_t text_hash = 0;       // FNV-1a of that text
    bool operator==(const RecoverySource&) const = default;
};

// The source of a document at `path` whose file text is `disk_text`, as it is now.
RecoverySource recovery_source(const std::filesystem::path& path, std::string_view disk_text);

struct RecoveryCopy {
    std::filesystem::path copy;                        // where it lies
    std::string text;                                  // the document's text when it was written
    std::chrono::system_clock::time_point written_at;  // its modification time
    // What it was made from; none for a copy of an older version that did not record it.
    std::optional<RecoverySource> source;
    // Why the copy cannot be used (it is then kept as it is); none when it can.
    std::optional<std::string> unreadable;
};

// A copy's bytes: a short header naming its source, then the text.
std::string encode_recovery(const RecoverySource& source, std::string_view text);

// The source and text of a copy's bytes, or why they cannot be used (not UTF-8, a damaged
// header). Bytes without a header are a copy of an older version: no source.
struct DecodedRecovery {
    std::optional<RecoverySource> source;
    std::string text;
};
std::expected<DecodedRecovery, std::string> decode_recovery(std::string_view bytes);

// This editor process's claim on its recovery copies: a random id that names them, and a lock
// file held while the process runs, by which other editors tell the copies of a live editor from
// those of one that is gone. Dropping it removes the lock file.
class RecoveryOwner {
  public:
    RecoveryOwner();
    RecoveryOwner(RecoveryOwner&& other) noexcept;
    RecoveryOwner& operator=(RecoveryOwner&& other) noexcept;
    ~RecoveryOwner();

    const std::string& id() const { return id_; }

    // Takes the lock unless it is held already (in this data folder).
    std::expected<void, std::error_code> claim();

  private:
    void release();

    std::string id_;
    int fd_ = -1;
    std::filesystem::path lock_;
};

// Whether the editor with owner id `owner` still runs. Copies without an owner (an older
// version's) belong to none.
bool owner_alive(std::string_view owner);

// The folder of the copies of the document at `path`: the folder of `backup_path(path, 1)`.
std::filesystem::path recovery_folder(const std::filesystem::path& path);

// The copy of the document at `path` that the editor `owner` writes: "<name>.<owner>.recovery"
// in `recovery_folder(path)`. A name too long for the file system is shortened, its end replaced
// by a hash of the whole name, so that every file can have a copy.
std::filesystem::path recovery_path(const std::filesystem::path& path, std::string_view owner);

// Writes `text`, made from `source`, to the recovery copy `copy` atomically, so a crash leaves
// the previous copy or none, never part of one. The copy gets mode 0600; its folder is created
// with mode 0700 and, like the folder above it, must belong to this user alone.
std::expected<void, std::error_code> write_recovery(const std::filesystem::path& copy,
                                                    const RecoverySource& source,
                                                    std::string_view text);

// The same for bytes `encode_recovery` made.
std::expected<void, std::error_code> write_recovery_bytes(const std::filesystem::path& copy,
                                                          std::string_view bytes);

// Removes the recovery copy `copy`; one that is not there is fine.
void remove_recovery(const std::filesystem::path& copy);

// The copies of the document at `path` that no running editor keeps (left by editors that are
// gone, or by `owner`, this editor, for a document it no longer shows), newest first. Copies of
// running editors are never returned, so never judged or removed. Copies in a folder that is
// not this user's alone are never trusted.
std::vector<RecoveryCopy> find_recoveries(const std::filesystem::path& path,
                                          std::string_view owner);

// Whether a copy made from `source` belongs over the document at `path` whose file text is
// `disk_text`: the same file, not changed since. A missing file takes any copy.
bool recovery_matches(const RecoveryCopy& copy, const std::filesystem::path& path,
                      std::string_view disk_text);

// "Keep the file": moves the copy aside among the backups ("<name>.unsaved-<time>"), where no
// later opening offers it again but nothing is lost. Returns where it went.
std::expected<std::filesystem::path, std::error_code> set_aside_recovery(const RecoveryCopy& copy);

// Marks the document at `path` as open in the editor `owner` (a "<name>.<owner>.open" file
// beside its copies) and says whether another running editor has it open too.
bool mark_open(const std::filesystem::path& path, std::string_view owner);

// Removes the mark of `mark_open`.
void unmark_open(const std::filesystem::path& path, std::string_view owner);

}  // namespace document_state
