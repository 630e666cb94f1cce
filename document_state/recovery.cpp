#include "document_state/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <utility>

#include "document_state/backups.h"
#include "document_state/file_io.h"
#include "text/utf8.h"

namespace document_state {
namespace {

constexpr std::string_view copy_suffix = ".recovery";
constexpr std::string_view open_suffix = ".open";
constexpr std::string_view header_line = "motestudio recovery\n";
constexpr std::size_t owner_length = 16;

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::chrono::system_clock::time_point to_time_point(const timespec& time) {
    const auto since_epoch =
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

std::string hex16(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool is_owner_id(std::string_view text) {
    return text.size() == owner_length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A real folder (not a link to one) of this user that nobody else may write into: only then can
// no one else plant or swap a copy in it.
bool is_private_folder(const std::filesystem::path& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

// The copies' folder and the one above it ("document-state", shared by every document) are both
// this user's alone: whoever may write the one above could swap the copies' folder itself.
bool is_trusted_folder(const std::filesystem::path& folder) {
    return is_private_folder(folder.parent_path()) && is_private_folder(folder);
}

// Creates the missing levels of `folder` with mode 0700 and makes the folder itself 0700. Levels
// that exist keep their modes; the folder must be this user's, and so must the one above it,
// which nobody else may write either.
std::error_code make_private_folder(const std::filesystem::path& folder) {
    std::filesystem::path level;
    for (const std::filesystem::path& component : folder) {
        level /= component;
        if (::mkdir(level.c_str(), 0700) == 0) {
            continue;
        }
        const std::error_code error =
            errno == EEXIST ? std::make_error_code(std::errc::not_a_directory) : last_error();
        std::error_code ignored;
        if (!std::filesystem::is_directory(level, ignored)) {
            return error;
        }
    }
    if (!is_private_folder(folder.parent_path())) {
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        return last_error();
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    if (status.st_uid != ::geteuid()) {
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        return last_error();
    }
    return {};
}

// The document's file name as the backups write it: UTF-8, empty for a path without one.
std::string document_name(const std::filesystem::path& path) {
    // The backup's name is "<name>.1", or "1" alone.
    std::string name = backup_path(path, 1).filename().native();
    name.resize(name.size() > 2 ? name.size() - 2 : 0);
    return name;
}

// `text` cut to at most `size` bytes without splitting a UTF-8 character.
std::string cut_utf8(std::string text, std::size_t size) {
    if (text.size() <= size) {
        return text;
    }
    text.resize(size);
    while (!text.empty() && !text::decode_last(text).code) {
        text.pop_back();
    }
    return text;
}

// "<name>.<owner><suffix>", or "<owner><suffix>" without a name. When that is longer than the
// file system allows, the name's end gives way to "~" and a hash of the whole name, which keeps
// names of different files apart.
std::string owned_name(const std::filesystem::path& path, std::string_view owner,
                       std::string_view suffix) {
    const std::string name = document_name(path);
    std::string tail = std::string(owner) + std::string(suffix);
    if (name.empty()) {
        return tail;
    }
    tail.insert(0, ".");
    if (name.size() + tail.size() <= NAME_MAX) {
        return name + tail;
    }
    const std::string hash = "~" + hex16(fnv1a_64(name));
    return cut_utf8(name, NAME_MAX - tail.size() - hash.size()) + hash + tail;
}

// The name an older version gave the one copy of a document: "<name>.recovery".
std::string unowned_name(const std::filesystem::path& path) {
    const std::string name = document_name(path);
    return name.empty() ? std::string("recovery") : name + std::string(copy_suffix);
}

// The owner of the file `name` in the folder of `path`'s copies, when it is one of its files
// with `suffix`: an owner id, or "" for an older version's copy. None for anything else.
std::optional<std::string> owner_of(const std::filesystem::path& path, std::string_view name,
                                    std::string_view suffix) {
    if (!name.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view stem = name.substr(0, name.size() - suffix.size());
    const std::size_t dot = stem.rfind('.');
    const std::string_view owner = dot == std::string_view::npos ? stem : stem.substr(dot + 1);
    if (is_owner_id(owner) && owned_name(path, owner, suffix) == name) {
        return std::string(owner);
    }
    if (suffix == copy_suffix && name == unowned_name(path)) {
        return std::string();
    }
    return std::nullopt;
}

std::filesystem::path owners_folder() {
    return local_data_dir() / "document-state" / "owners";
}

// The names of the regular files in `folder`.
std::vector<std::string> file_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        struct stat status {};
        if (::lstat((folder / name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            names.push_back(name);
        }
    }
    return names;
}

bool parse_number(std::string_view text, std::uint64_t& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

RecoverySource recovery_source(const std::filesystem::path& path, std::string_view disk_text) {
    return {file_identity(path), fnv1a_64(disk_text)};
}

std::string encode_recovery(const RecoverySource& source, std::string_view text) {
    std::string bytes(header_line);
    if (source.file) {
        bytes += "file " + std::to_string(source.file->device) + " " +
                 std::to_string(source.file->inode) + "\n";
    } else {
        bytes += "file none\n";
    }
    bytes += "text " + hex16(source.text_hash) + "\n\n";
    bytes += text;
    return bytes;
}

std::expected<DecodedRecovery, std::string> decode_recovery(std::string_view bytes) {
    DecodedRecovery decoded;
    if (bytes.starts_with(header_line)) {
        bytes.remove_prefix(header_line.size());
        const std::size_t end = bytes.find("\n\n");
        if (end == std::string_view::npos) {
            return std::unexpected("damaged header");
        }
        std::string_view header = bytes.substr(0, end + 1);
        bytes.remove_prefix(end + 2);
        RecoverySource source;
        bool have_file = false;
        bool have_text = false;
        while (!header.empty()) {
            const std::size_t newline = header.find('\n');
            const std::string_view line = header.substr(0, newline);
            header.remove_prefix(newline + 1);
            if (line == "file none") {
                have_file = true;
            } else if (line.starts_with("file ")) {
                const std::string_view numbers = line.substr(5);
                const std::size_t space = numbers.find(' ');
                std::uint64_t device = 0;
                std::uint64_t inode = 0;
                if (space == std::string_view::npos ||
                    !parse_number(numbers.substr(0, space), device) ||
                    !parse_number(numbers.substr(space + 1), inode)) {
                    return std::unexpected("damaged header");
                }
                source.file = FileIdentity{dev_t(device), ino_t(inode)};
                have_file = true;
            } else if (line.starts_with("text ")) {
                if (!parse_number(line.substr(5), source.text_hash, 16)) {
                    return std::unexpected("damaged header");
                }
                have_text = true;
            }  // lines a later version adds are skipped
        }
        if (!have_file || !have_text) {
            return std::unexpected("damaged header");
        }
        decoded.source = source;
    }
    if (!text::is_valid_utf8(bytes)) {
        return std::unexpected("not UTF-8");
    }
    decoded.text = std::string(bytes);
    return decoded;
}

RecoveryOwner::RecoveryOwner() {
    std::random_device random;
    const std::uint64_t value = (std::uint64_t(random()) << 32) ^ std::uint64_t(random());
    id_ = hex16(value);
}

RecoveryOwner::RecoveryOwner(RecoveryOwner&& other) noexcept
    : id_(std::move(other.id_)), fd_(std::exchange(other.fd_, -1)), lock_(std::move(other.lock_)) {}

RecoveryOwner& RecoveryOwner::operator=(RecoveryOwner&& other) noexcept {
    if (this != &other) {
        release();
        id_ = std::move(other.id_);
        fd_ = std::exchange(other.fd_, -1);
        lock_ = std::move(other.lock_);
    }
    return *this;
}

RecoveryOwner::~RecoveryOwner() {
    release();
}

void RecoveryOwner::release() {
    if (fd_ < 0) {
        return;
    }
    // Gone before the lock is let go: a lock file that can be seen is always held.
    (void)::unlink(lock_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::expected<void, std::error_code> RecoveryOwner::claim() {
    const std::filesystem::path folder = owners_folder();
    const std::filesystem::path lock = folder / (id_ + ".lock");
    if (fd_ >= 0 && lock == lock_) {
        return {};
    }
    release();
    if (std::error_code error = make_private_folder(folder)) {
        return std::unexpected(error);
    }
    // Locked under a passing name and then renamed into place, so that no one sees the lock
    // file unlocked while this process runs.
    const std::filesystem::path passing = folder / (id_ + ".lock.new");
    const int fd =
        ::open(passing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(last_error());
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(passing.c_str(), lock.c_str()) != 0) {
        const std::error_code error = last_error();
        (void)::unlink(passing.c_str());
        ::close(fd);
        return std::unexpected(error);
    }
    fd_ = fd;
    lock_ = lock;
    return {};
}

bool owner_alive(std::string_view owner) {
    if (!is_owner_id(owner)) {
        return false;
    }
    const std::filesystem::path lock = owners_folder() / (std::string(owner) + ".lock");
    const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::filesystem::path recovery_folder(const std::filesystem::path& path) {
    return backup_path(path, 1).parent_path();
}

std::filesystem::path recovery_path(const std::filesystem::path& path, std::string_view owner) {
    return recovery_folder(path) / owned_name(path, owner, copy_suffix);
}

std::expected<void, std::error_code> write_recovery(const std::filesystem::path& copy,
                                                    const RecoverySource& source,
                                                    std::string_view text) {
    return write_recovery_bytes(copy, encode_recovery(source, text));
}

std::expected<void, std::error_code> write_recovery_bytes(const std::filesystem::path& copy,
                                                          std::string_view bytes) {
    if (std::error_code error = make_private_folder(copy.parent_path())) {
        return std::unexpected(error);
    }
    WriteOptions options;
    options.mode = 0600;  // the copy holds the user's unsaved work: private to them
    if (auto written = write_atomic(copy, bytes, options); !written) {
        return std::unexpected(written.error().code);
    }
    return {};
}

void remove_recovery(const std::filesystem::path& copy) {
    (void)::unlink(copy.c_str());
}

std::vector<RecoveryCopy> find_recoveries(const std::filesystem::path& path,
                                          std::string_view owner) {
    std::vector<RecoveryCopy> found;
    const std::filesystem::path folder = recovery_folder(path);
    if (!is_trusted_folder(folder)) {
        return found;
    }
    for (const std::string& name : file_names(folder)) {
        const auto copy_owner = owner_of(path, name, copy_suffix);
        if (!copy_owner || (*copy_owner != owner && owner_alive(*copy_owner))) {
            continue;
        }
        RecoveryCopy copy;
        copy.copy = folder / name;
        struct stat status {};
        if (::lstat(copy.copy.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        copy.written_at = to_time_point(status.st_mtim);
        if (auto bytes = read_file(copy.copy); !bytes) {
            copy.unreadable = bytes.error().message();
        } else if (auto decoded = decode_recovery(*bytes); !decoded) {
            copy.unreadable = decoded.error();
        } else {
            copy.source = decoded->source;
            copy.text = std::move(decoded->text);
        }
        found.push_back(std::move(copy));
    }
    std::ranges::sort(found, [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.written_at > b.written_at;
    });
    return found;
}

bool recovery_matches(const RecoveryCopy& copy, const std::filesystem::path& path,
                      std::string_view disk_text) {
    const std::optional<FileIdentity> file = file_identity(path);
    if (!file) {
        return true;  // nothing on disk the copy could be restored over wrongly
    }
    return copy.source && copy.source->file == file &&
           copy.source->text_hash == fnv1a_64(disk_text);
}

std::expected<std::filesystem::path, std::error_code> set_aside_recovery(const RecoveryCopy& copy) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(copy.written_at));
    std::tm utc{};
    char time[32] = "";
    if (::gmtime_r(&seconds, &utc) != nullptr) {
        std::strftime(time, sizeof time, "%Y%m%dT%H%M%SZ", &utc);
    }
    std::string stem = copy.copy.filename().native();
    if (stem.ends_with(copy_suffix)) {
        stem.resize(stem.size() - copy_suffix.size());
    }
    const std::string suffix = ".unsaved-" + std::string(time);
    const std::filesystem::path aside =
        copy.copy.parent_path() / (cut_utf8(stem, NAME_MAX - suffix.size()) + suffix);
    // A link first: an earlier copy set aside under the same name is never replaced.
    if (::link(copy.copy.c_str(), aside.c_str()) != 0) {
        return std::unexpected(last_error());
    }
    remove_recovery(copy.copy);
    return aside;
}

bool mark_open(const std::filesystem::path& path, std::string_view owner) {
    const std::filesystem::path folder = recovery_folder(path);
    if (make_private_folder(folder)) {
        return false;
    }
    const std::string own = owned_name(path, owner, open_suffix);
    const int fd =
        ::open((folder / own).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    bool shared = false;
    for (const std::string& name : file_names(folder)) {
        const auto other = owner_of(path, name, open_suffix);
        if (!other || name == own) {
            continue;
        }
        if (owner_alive(*other)) {
            shared = true;
        } else {
            (void)::unlink((folder / name).c_str());  // left by an editor that is gone
        }
    }
    return shared;
}

void unmark_open(const std::filesystem::path& path, std::string_view owner) {
    (void)::unlink((recovery_folder(path) / owned_name(path, owner, open_suffix)).c_str());
}

}  // namespace document_state
