/*
 * Exercises the recent-files list first in memory and then on disk. The in-memory tests add,
 * remove and parse paths that need not exist. The disk tests share a fixture that gives each one a
 * temporary folder; they check where the list lives, the permissions it is written with, and what
 * a missing, damaged or blocked file leads to. Text is the link between the halves: what
 * recent_text produces has to parse back into an equal list.
 */
#include "editor/src/app/recent_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/test_files.h"

namespace brinmote_editor {
namespace {

using test_files::read_text;
using test_files::write_text;

// Absolute and already normal, so a path comes back from the list exactly as it went in and can be
// compared directly.
std::filesystem::path file(int number) {
    return "/effects/" + std::to_string(number) + ".particle";
}

// The mask drops the file type bits that stat reports beside the permissions, so the result
// compares directly with 0600 or 0700. If stat fails, the expectation records it and the zeroed
// struct yields 0.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(RecentFiles, NewestFirstEachOnceAndNoMoreThanTheLimit) {
    RecentFiles recent;
    // Twelve additions overrun the list: 12 down to 3 stay, and the two oldest, 1 and 2, drop off
    // the end.
    for (int number = 1; number <= 12; ++number) {
        add_recent(recent, file(number));
    }
    ASSERT_EQ(recent.paths.size(), recent_limit);
    EXPECT_EQ(recent.paths.front(), file(12));
    EXPECT_EQ(recent.paths.back(), file(3));
    // Opening a listed file again moves it up instead of listing it twice.
    add_recent(recent, file(7));
    EXPECT_EQ(recent.paths.size(), recent_limit);
    EXPECT_EQ(recent.paths[0], file(7));
    EXPECT_EQ(recent.paths[1], file(12));
    EXPECT_EQ(std::ranges::count(recent.paths, file(7)), 1);
    // The order is now 7, 12, 11 and so on, so taking out 12 moves 11 to index 1.
    remove_recent(recent, file(12));
    EXPECT_EQ(recent.paths[1], file(11));
    // One path a line, read back as it was.
    EXPECT_EQ(parse_recent(recent_text(recent)), recent);
}

TEST(RecentFiles, RelativePathsAreListedAbsoluteAndNormal) {
    RecentFiles recent;
    // Both spellings have to end up as one entry, which shows that duplicates are compared after
    // the path is made absolute and "fx/.." is folded away.
    add_recent(recent, "fx/../fire.particle");
    add_recent(recent, std::filesystem::current_path() / "fire.particle");
    ASSERT_EQ(recent.paths.size(), 1u);
    EXPECT_EQ(recent.paths.front(), std::filesystem::current_path() / "fire.particle");
}

TEST(RecentFiles, TextThatIsNotAListGivesAnEmptyOne) {
    // Each case begins with a good line, so an empty result shows that one bad line rejects the
    // whole text. The nul case passes a length because construction from a plain literal would
    // stop at the embedded nul.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"relative line", "/a.particle\nb.particle\n"},
        {"nul byte", std::string("/a.particle\n/b\0x.particle\n", 27)},
        {"not utf-8", "/a.particle\n/\xFF\xFE.particle\n"},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(parse_recent(text), RecentFiles{}) << name;
    }
    // Blank lines and repeats are harmless; the list beyond the limit is cut.
    std::string long_list = "\n/a.particle\n\n/a.particle\n";
    // With /a.particle counted once this makes 21 different paths. Text order is kept, first line
    // first, so the cut falls on the later numbers.
    for (int number = 0; number < 20; ++number) {
        long_list += file(number).string() + "\n";
    }
    const RecentFiles read = parse_recent(long_list);
    ASSERT_EQ(read.paths.size(), recent_limit);
    EXPECT_EQ(read.paths[0], "/a.particle");
    EXPECT_EQ(read.paths[1], file(0));
}

class RecentFilesOnDisk : public ::testing::Test {
  protected:
    // Permissions come back first, since a folder without owner access could not be emptied. The
    // error_code overloads keep a failed cleanup from throwing.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root = test_files::make_temp_folder("recent");
};

TEST_F(RecentFilesOnDisk, TheListFollowsXdgStateHomeElseTheHomeFolder) {
    // The values are copied because setenv may invalidate what getenv returned. Afterwards the
    // pointers serve only to tell an unset variable from an empty one.
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved_state = state ? state : "";
    const std::string saved_home = home ? home : "";
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    EXPECT_EQ(recent_files_path(), root / "state" / "motestudio" / "recent");
    ::setenv("HOME", root.c_str(), 1);
    // An empty or relative XDG_STATE_HOME counts as unset, and the path falls back to .local/state
    // under HOME.
    for (const char* unset : {"", "relative/state"}) {
        ::setenv("XDG_STATE_HOME", unset, 1);
        EXPECT_EQ(recent_files_path(), root / ".local" / "state" / "motestudio" / "recent");
    }
    // The environment belongs to the whole process, so later tests would otherwise see this test's
    // folder.
    state ? ::setenv("XDG_STATE_HOME", saved_state.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
    home ? ::setenv("HOME", saved_home.c_str(), 1) : ::unsetenv("HOME");
}

TEST_F(RecentFilesOnDisk, WrittenPrivateIntoAFolderMadeForItAndReadBack) {
    // The test makes neither parent folder, so write_recent has to create them.
    const std::filesystem::path list = root / "state" / "motestudio" / "recent";
    RecentFiles recent;
    add_recent(recent, file(1));
    add_recent(recent, file(2));
    ASSERT_TRUE(write_recent(list, recent).has_value());
    EXPECT_EQ(read_text(list), file(2).string() + "\n" + file(1).string() + "\n");
    EXPECT_EQ(mode_of(list), 0600);
    EXPECT_EQ(mode_of(list.parent_path()), 0700);
    EXPECT_EQ(read_recent(list), recent);
}

TEST_F(RecentFilesOnDisk, AMissingDamagedOrUnreadableListReadsEmptyAndIsWrittenAnew) {
    const std::filesystem::path list = root / "recent";
    EXPECT_EQ(read_recent(list), RecentFiles{});
    RecentFiles recent;
    add_recent(recent, file(1));

    // The line does not start with a slash, so it fails as a relative path does.
    write_text(list, "garbage\x01\n");
    EXPECT_EQ(read_recent(list), RecentFiles{});
    ASSERT_TRUE(write_recent(list, recent).has_value());
    EXPECT_EQ(read_recent(list), recent);

    if (::geteuid() != 0) {  // root reads anything
        ::chmod(list.c_str(), 0);
        EXPECT_EQ(read_recent(list), RecentFiles{});
        // Mode 0 denies this user opening the old file for writing, yet the write must succeed and
        // leave 0600 rather than keep the old mode.
        ASSERT_TRUE(write_recent(list, recent).has_value());
        EXPECT_EQ(mode_of(list), 0600);
        EXPECT_EQ(read_recent(list), recent);
    }
}

TEST_F(RecentFilesOnDisk, AListThatCannotBeWrittenIsAnErrorNamingTheFile) {
    write_text(root / "state", "");  // a file where the folder should be
    const std::filesystem::path list = root / "state" / "motestudio" / "recent";
    auto written = write_recent(list, RecentFiles{{file(1)}});
    ASSERT_FALSE(written.has_value());
    // Only the blocking path is looked for, so the message may name it or anything below it.
    EXPECT_NE(written.error().find((root / "state").string()), std::string::npos)
        << written.error();
}

}  // namespace
}  // namespace brinmote_editor
