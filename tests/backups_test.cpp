/*
 * Checks how a document's path is turned into the place of its backups, and how rotation moves
 * generations through that place. A path is made absolute and folded as text, its hash names a
 * folder under the data folder, and the file name plus a generation number names the backup inside
 * it. The fixture points XDG_DATA_HOME into a fresh temporary folder before each of its tests, so
 * expected paths are built from `data` and rotation starts with no backups. Tests of relative
 * paths also move the working directory for the length of their body.
 */
#include "document_state/backups.h"
#include "document_state/file_io.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "tests/document_state_fixture.h"

namespace document_state_test {
namespace {

using document_state::backup_path;
using document_state::fnv1a_64;
using document_state::local_data_dir;
using document_state::normalised_absolute;
using document_state::rotate_backups;

using Backups = TempFolder;

// Restores the working directory when a test changed it.
struct WorkingDirectory {
    // Initialised before the constructor body runs, so it holds the folder from before the change.
    std::filesystem::path saved = std::filesystem::current_path();
    explicit WorkingDirectory(const std::filesystem::path& to) {
        std::filesystem::current_path(to);
    }
    // Runs when the test body ends, even after a failed ASSERT, and so before TearDown deletes the
    // folder the test was working in.
    ~WorkingDirectory() { std::filesystem::current_path(saved); }
};

TEST(Fnv1a, MatchesTheReferenceValues) {
    EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ull);
}

TEST(NormalisedAbsolute, FoldsDotsLexically) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // A ".." cancels the name before it, but one with nothing left to cancel stays: in
    // "/a/../../x" the first removes "a" and the second is kept, giving "/../x". Trailing and
    // doubled slashes go.
    const Case cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b/", "/a/b"},
        {"/../x", "/../x"},
        {"/a/../../x", "/../x"},
        {"//a///b", "/a/b"},
        {"/", "/"},
        {"", ""},
        {"/a/b/..", "/a"},
        {"/a/b/c/../../d", "/a/d"},
    };
    for (const Case& c : cases) {
        // Compared as strings, because path equality goes by components and would let a doubled
        // slash pass.
        EXPECT_EQ(normalised_absolute(c.input).native(), c.expected) << c.input;
    }
}

TEST_F(Backups, NormalisedAbsoluteResolvesAgainstTheWorkingDirectoryWithoutFollowingLinks) {
    std::filesystem::create_directories(files / "real");
    std::filesystem::create_directory_symlink(files / "real", files / "link");
    WorkingDirectory here(files);
    // Read back after the change instead of using `files`, since the system may report the folder
    // with symbolic links resolved.
    const std::filesystem::path cwd = std::filesystem::current_path();
    EXPECT_EQ(normalised_absolute("x/../effect.particle"), cwd / "effect.particle");
    EXPECT_EQ(normalised_absolute("./link/e"), cwd / "link" / "e");
}

// Takes the sources away one by one: an absolute XDG_DATA_HOME wins, then HOME with
// ".local/share", then the system's temporary folder.
TEST_F(Backups, LocalDataFolderFollowsTheEnvironment) {
    ::setenv("HOME", "/home/somebody", 1);
    EXPECT_EQ(local_data_dir(), data);

    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    EXPECT_EQ(local_data_dir(), "/home/somebody/.local/share");

    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(local_data_dir(), "/home/somebody/.local/share");

    ::unsetenv("HOME");
    EXPECT_EQ(local_data_dir(), std::filesystem::temp_directory_path());
}

TEST_F(Backups, PathIsHashOfTheNormalisedAbsolutePathThenNameAndGeneration) {
    // "sub" is never created, so the path can only be folded as text, not by asking the file
    // system.
    const std::filesystem::path file = files / "sub" / ".." / "effect.particle";
    const std::filesystem::path backup = backup_path(file, 3);

    EXPECT_EQ(backup.filename(), "effect.particle.3");
    EXPECT_EQ(backup.parent_path().parent_path(), data / "document-state");
    const std::string key = backup.parent_path().filename().native();
    ASSERT_EQ(key.size(), 16u);
    for (char digit : key) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(digit)) ||
                    (digit >= 'a' && digit <= 'f'))
            << key;
    }
    // Sixteen hex digits and the terminating zero.
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llx",
                  static_cast<unsigned long long>(fnv1a_64((files / "effect.particle").native())));
    EXPECT_EQ(key, expected);

    // Leading zeros are kept.
    EXPECT_EQ(backup_path("/f5300", 1), data / "document-state" / "000835669ed6963c" / "f5300.1");
}

TEST_F(Backups, RelativeAndAbsolutePathsShareOneFolderAndOtherFoldersDoNot) {
    WorkingDirectory here(files);
    const std::filesystem::path absolute = std::filesystem::current_path() / "effect.particle";
    EXPECT_EQ(backup_path("effect.particle", 1), backup_path(absolute, 1));
    EXPECT_EQ(backup_path("./x/../effect.particle", 1), backup_path(absolute, 1));
    // The same file name in another folder gets another key, so the two documents' backups cannot
    // overwrite each other.
    EXPECT_NE(backup_path("other/effect.particle", 1).parent_path(),
              backup_path(absolute, 1).parent_path());
}

TEST_F(Backups, PathWithoutFileNameIsNamedByTheGenerationAlone) {
    EXPECT_EQ(backup_path("/", 1).filename(), "1");
    EXPECT_EQ(backup_path("", 7).filename(), "7");
    // Appending an empty name leaves a trailing slash, so the path has no file name and the
    // backup's name has no dot either.
    EXPECT_EQ(backup_path(files / "", 2).filename(), "2");
}

TEST_F(Backups, FileNamesThatAreNotUtf8BecomeReplacementCharacters) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string replacement = "\xef\xbf\xbd";
    // The number of replacements depends on the bytes: a sequence that began validly but was cut
    // off gives one for its two bytes, while the surrogate gives three and the overlong form two,
    // one per byte.
    const Case cases[] = {
        {"plain.particle", "plain.particle.1"},
        {"größe", "größe.1"},
        {"bad\xff.particle", "bad" + replacement + ".particle.1"},
        {"cut\xe2\x80", "cut" + replacement + ".1"},  // one replacement for a cut-off sequence
        {"\xed\xa0\x80", replacement + replacement + replacement + ".1"},  // a surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80.1"},
        {"\xc0\xaf", replacement + replacement + ".1"},  // overlong
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backup_path(files / c.name, 1).filename().native(), c.expected) << c.name;
    }
}

TEST_F(Backups, NoBackupAndNoFolderForAMissingFileOrACountOfZero) {
    rotate_backups(files / "missing.particle", 1);
    write_text(files / "effect.particle", "contents");
    rotate_backups(files / "effect.particle", 0);
    // One check covers both calls above, as neither may create even the folder.
    EXPECT_FALSE(std::filesystem::exists(data / "document-state"));
}

TEST_F(Backups, GenerationOneHoldsThePreviousContentsAndOlderOnesShiftUp) {
    const std::filesystem::path file = files / "effect.particle";
    for (const char* contents : {"one", "two", "three", "four"}) {
        write_text(file, contents);
        // Each call copies what the file holds at that moment. After "three" the generations are
        // three, two, one; after "four" they are four, three, two, and "one" has dropped off the
        // end.
        rotate_backups(file, 3);
    }
    EXPECT_EQ(read_text(backup_path(file, 1)), "four");
    EXPECT_EQ(read_text(backup_path(file, 2)), "three");
    EXPECT_EQ(read_text(backup_path(file, 3)), "two");
    EXPECT_FALSE(std::filesystem::exists(backup_path(file, 4)));

    write_text(file, "five");
    // With a count of 1 nothing shifts: "five" replaces "four" in generation 1, and "four" is not
    // kept anywhere.
    rotate_backups(file, 1);
    EXPECT_EQ(read_text(backup_path(file, 1)), "five");
    EXPECT_EQ(read_text(backup_path(file, 2)), "three");  // count 1 leaves older ones alone
    EXPECT_FALSE(std::filesystem::exists(document_state::temporary_path(backup_path(file, 1))));
}

}  // namespace
}  // namespace document_state_test
