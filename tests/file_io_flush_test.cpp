// Checks the order of the calls that make a save durable. This executable replaces `fsync` and
// `rename` with recording versions that forward to the C library, so it stays separate from the
// other file tests.

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>
#include <vector>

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

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        calls().push_back({S_ISDIR(status.st_mode) ? "fsync folder" : "fsync file", status.st_ino});
    }
    static const auto real = next_definition<int (*)(int)>("fsync");
    return real(fd);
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

}  // namespace
}  // namespace document_state_test
