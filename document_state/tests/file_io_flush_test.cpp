// Checks the order of the calls that make a save durable. This executable replaces `fsync` and
// `rename` with recording versions that forward to the C library, so it stays separate from the
// other file tests.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "document_state/document.h"
#include "document_state/file_io.h"
#include "tests/document_state_fixture.h"

namespace {

struct Call {
    std::string what;  // "fsync file", "fsync folder" or "rename"
    ino_t inode = 0;   // of the flushed file or folder; 0 for renames
};

std::vector<Call>& calls() {
    static std::vector<Call> recorded;
    return recorded;
}

// When set, flushing a folder fails as it does on a failing disk.
bool& fail_folder_flush() {
    static bool fail = false;
    return fail;
}

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        calls().push_back({S_ISDIR(status.st_mode) ? "fsync folder" : "fsync file", status.st_ino});
        if (S_ISDIR(status.st_mode) && fail_folder_flush()) {
            errno = EIO;
            return -1;
        }
    }
    static const auto real = next_definition<int (*)(int)>("fsync");
    return real(fd);
}

// The mode and size a file had when its mode was set: what others could see of it until then.
struct ModeChange {
    mode_t before = 0;
    off_t size = 0;
    mode_t after = 0;
};

std::vector<ModeChange>& mode_changes() {
    static std::vector<ModeChange> recorded;
    return recorded;
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        mode_changes().push_back({status.st_mode & 07777, status.st_size, mode});
    }
    static const auto real = next_definition<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    calls().push_back({"rename", 0});
    static const auto real = next_definition<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

namespace document_state_test {
namespace {

using FileIoFlush = TempFolder;

TEST_F(FileIoFlush, FileIsFlushedBeforeTheRenameAndItsFolderAfterIt) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "old");
    calls().clear();
    ASSERT_TRUE(document_state::write_atomic(target, "new").has_value());

    struct stat folder {};
    ASSERT_EQ(::stat(files.c_str(), &folder), 0);
    struct stat written {};
    ASSERT_EQ(::stat(target.c_str(), &written), 0);
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[0].what, "fsync file");
    EXPECT_EQ(calls()[0].inode, written.st_ino) << "the flushed file is the one renamed in";
    EXPECT_EQ(calls()[1].what, "rename");
    EXPECT_EQ(calls()[2].what, "fsync folder");
    EXPECT_EQ(calls()[2].inode, folder.st_ino);
}

TEST_F(FileIoFlush, FolderOfABareNameIsTheWorkingDirectory) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(files);
    calls().clear();
    const bool written = document_state::write_atomic("effect.particle", "new").has_value();
    std::filesystem::current_path(saved);
    ASSERT_TRUE(written);

    struct stat folder {};
    ASSERT_EQ(::stat(files.c_str(), &folder), 0);
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls().back().what, "fsync folder");
    EXPECT_EQ(calls().back().inode, folder.st_ino);
}

// A private document's text is never readable by others, not even while it is being written.
TEST_F(FileIoFlush, TheTemporaryFileIsPrivateUntilWrittenAndThenGetsItsMode) {
    const mode_t saved_mask = ::umask(022);
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    mode_changes().clear();
    ASSERT_TRUE(document_state::write_atomic(target, "secret text").has_value());
    ::umask(saved_mask);
    ASSERT_EQ(mode_changes().size(), 1u);
    EXPECT_EQ(mode_changes()[0].before, 0600u);
    EXPECT_EQ(mode_changes()[0].size, 11) << "the mode is set once the text is written";
    EXPECT_EQ(mode_changes()[0].after, 0604u);
}

// Once the rename is done the file holds the new text: a failed folder flush after it is a
// warning, not a failed save that would leave the document marked unsaved.
TEST_F(FileIoFlush, AFailedFolderFlushAfterTheRenameIsASaveWithAWarning) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "old\n");
    fail_folder_flush() = true;
    const auto written = document_state::write_atomic(target, "new\n");
    ASSERT_TRUE(written.has_value()) << written.error().message();
    ASSERT_TRUE(written->not_flushed.has_value());
    EXPECT_NE(written->not_flushed->find(files.native()), std::string::npos)
        << *written->not_flushed;
    EXPECT_NE(written->not_flushed->find("Input/output error"), std::string::npos);

    auto document = document_state::Document<Note>::open(target);
    ASSERT_TRUE(document.has_value());
    document->value_mut().text = "edited";
    const auto saved = document->save_as(target);
    fail_folder_flush() = false;
    ASSERT_TRUE(saved.has_value()) << saved.error().text();
    EXPECT_TRUE(saved->not_flushed.has_value());
    EXPECT_FALSE(saved->no_backup.has_value());
    EXPECT_FALSE(document->edited());
    EXPECT_EQ(document->disk_text(), "edited\n");
    EXPECT_EQ(read_text(target), "edited\n");
}

}  // namespace
}  // namespace document_state_test
