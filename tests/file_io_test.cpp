/*
 * Checks the file reading and atomic writing helpers against a real temporary folder, with the
 * expected errors given as `std::errc` values. The write tests share one pattern: put the target,
 * or the path from `temporary_path`, into a known state, call `write_atomic`, then look at both
 * paths again. Looking at both shows that a write neither damages the target nor leaves its own
 * temporary file behind. Reading is checked last, on content, a missing path and a folder.
 */
#include "document_state/file_io.h"

#include <sys/stat.h>

#include <string>

#include "tests/document_state_fixture.h"

namespace document_state_test {
namespace {

using document_state::read_file;
using document_state::temporary_path;
using document_state::write_atomic;

using FileIo = TempFolder;

TEST_F(FileIo, TemporaryFileSitsBesideTheTarget) {
    EXPECT_EQ(temporary_path("dir/effect.particle"), "dir/effect.particle.new");
    EXPECT_EQ(temporary_path("effect.particle"), "effect.particle.new");
}

TEST_F(FileIo, WriteCreatesOrReplacesWithExactBytesAndLeavesNoTemporary) {
    const std::filesystem::path target = files / "effect.particle";
    // The explicit length 7 keeps the bytes after the embedded NUL; built from the literal alone,
    // the string would stop at "a".
    const std::string binary("a\0b\r\n\xff\xfe", 7);
    const std::string large(3 * 1024 * 1024 + 17, 'x');
    // All four writes go to the same target, so the first creates it and the rest replace it. The
    // empty string follows 7 bytes, so old content that survived would show.
    for (const std::string& bytes : {std::string("first"), binary, std::string(), large}) {
        ASSERT_TRUE(write_atomic(target, bytes).has_value());
        EXPECT_EQ(read_text(target), bytes);
        EXPECT_FALSE(std::filesystem::exists(temporary_path(target)));
    }
}

TEST_F(FileIo, StaleTemporaryFileIsOverwritten) {
    const std::filesystem::path target = files / "effect.particle";
    // The leftover is longer than "new", so writing over it without truncating would leave its
    // tail in the result.
    write_text(temporary_path(target), "left over from a crash, and longer than the new text");
    ASSERT_TRUE(write_atomic(target, "new").has_value());
    EXPECT_EQ(read_text(target), "new");
    EXPECT_FALSE(std::filesystem::exists(temporary_path(target)));
}

TEST_F(FileIo, ReplacingKeepsTheTargetsPermissions) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(write_atomic(target, "new").has_value());
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type bits that `st_mode` also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(FileIo, FailedWritesReportTheErrorAndLeaveEverythingInPlace) {
    struct Case {
        const char* name;
        std::filesystem::path target;
        void (*arrange)(const std::filesystem::path& target);
        std::errc expected;
    };
    const Case cases[] = {
        {"missing parent folder", files / "missing" / "effect.particle",
         [](const std::filesystem::path&) {}, std::errc::no_such_file_or_directory},
        {"folder where the temporary file goes", files / "effect.particle",
         [](const std::filesystem::path& target) {
             write_text(target, "old contents");
             // A folder on the temporary path keeps a file from being opened there, so the old
             // target must survive.
             std::filesystem::create_directory(temporary_path(target));
         },
         std::errc::is_a_directory},
        {"non-empty folder as the target", files / "taken",
         [](const std::filesystem::path& target) {
             std::filesystem::create_directory(target);
             write_text(target / "inside", "keep me");
         },
         std::errc::is_a_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(c.target);
        // Recorded after `arrange` and before the write, so the checks below compare against each
        // case's own starting state.
        const bool target_existed = std::filesystem::exists(c.target);
        const bool target_is_file = std::filesystem::is_regular_file(c.target);
        const bool temporary_existed = std::filesystem::exists(temporary_path(c.target));

        auto written = write_atomic(c.target, "new contents");
        ASSERT_FALSE(written.has_value());
        EXPECT_TRUE(written.error() == c.expected) << written.error().message();

        EXPECT_EQ(std::filesystem::exists(c.target), target_existed);
        if (target_is_file) {
            EXPECT_EQ(read_text(c.target), "old contents");
        } else if (target_existed) {
            EXPECT_EQ(read_text(c.target / "inside"), "keep me");
        }
        // Ours is removed; a folder that was already there is not ours to remove.
        EXPECT_EQ(std::filesystem::exists(temporary_path(c.target)), temporary_existed);
        if (temporary_existed) {
            EXPECT_TRUE(std::filesystem::is_directory(temporary_path(c.target)));
        }
    }
}

TEST_F(FileIo, ReadGivesTheBytesOrTheOsError) {
    const std::filesystem::path target = files / "effect.particle";
    // 204,800 NUL bytes: treating the content as a C string would give an empty result.
    const std::string bytes(200 * 1024, '\0');
    write_text(target, bytes);
    auto read = read_file(target);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);

    auto missing = read_file(files / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error() == std::errc::no_such_file_or_directory);

    // On Linux a folder can be opened read-only and fails only when read, so read errors must be
    // reported too.
    auto folder = read_file(files);
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error() == std::errc::is_a_directory);
}

}  // namespace
}  // namespace document_state_test
