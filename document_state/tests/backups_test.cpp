/*
 * Tests where backups of a document are kept and how they are rotated. The first tests pin down
 * the pieces of a backup's path: the hash, the folding of dots, the data folder from the
 * environment, and the file name with its generation. The later ones call `rotate_backups` on real
 * files and look at contents, modes and refusals. The `Backups` tests work in the fixture's
 * folders, with documents under `files` and backups expected under `data`. Some of them change the
 * environment or the working directory, which belong to the whole process, so the order of change,
 * call and check matters there.
 */
#include "document_state/backups.h"
#include "document_state/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/document_state_fixture.h"

namespace document_state_test {
namespace {

using document_state::backup_key_path;
using document_state::backup_path;
using document_state::fnv1a_64;
using document_state::local_data_dir;
using document_state::normalised_absolute;
using document_state::rotate_backups;

using Backups = TempFolder;

// Restores the working directory when a test changed it.
struct WorkingDirectory {
    // Initialised before the constructor's body runs, so it holds the folder from before the
    // change. The destructor goes back to it even when a failed ASSERT leaves the test early.
    std::filesystem::path saved = std::filesystem::current_path();
    explicit WorkingDirectory(const std::filesystem::path& to) {
        std::filesystem::current_path(to);
    }
    ~WorkingDirectory() { std::filesystem::current_path(saved); }
};

// The hash names the folder a document's backups are kept in, so a change in its results would
// leave existing backups under folders that are no longer looked up.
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
    // A ".." takes away the name before it, and one with nothing left to take stays: in
    // "/a/../../x" the first removes "a" and the second is kept, which gives "/../x". Repeated and
    // trailing slashes go, and an empty path stays empty rather than becoming the working
    // directory.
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
        EXPECT_EQ(normalised_absolute(c.input).native(), c.expected) << c.input;
    }
}

TEST_F(Backups, NormalisedAbsoluteResolvesAgainstTheWorkingDirectoryWithoutFollowingLinks) {
    std::filesystem::create_directories(files / "real");
    std::filesystem::create_directory_symlink(files / "real", files / "link");
    WorkingDirectory here(files);
    // Read back rather than taken from `files`, since the system may report the folder under
    // another name, for instance when it was reached through a link.
    const std::filesystem::path cwd = std::filesystem::current_path();
    EXPECT_EQ(normalised_absolute("x/../effect.particle"), cwd / "effect.particle");
    EXPECT_EQ(normalised_absolute("./link/e"), cwd / "link" / "e");
}

TEST_F(Backups, LocalDataFolderFollowsTheEnvironment) {
    ::setenv("HOME", "/home/somebody", 1);
    // HOME is set to something else at this point, so this holds only if XDG_DATA_HOME comes
    // before it.
    EXPECT_EQ(local_data_dir(), data);

    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    EXPECT_EQ(local_data_dir(), "/home/somebody/.local/share");

    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(local_data_dir(), "/home/somebody/.local/share");

    ::unsetenv("HOME");
    // With both variables gone the temporary folder is the last resort.
    EXPECT_EQ(local_data_dir(), std::filesystem::temp_directory_path());
}

TEST_F(Backups, PathIsHashOfTheNormalisedAbsolutePathThenNameAndGeneration) {
    const std::filesystem::path file = files / "sub" / ".." / "effect.particle";
    // "sub/.." folds away, so the key compared below is the hash of files/effect.particle.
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
    // Sixteen hex digits and the terminating null. The format pads with zeros on the left, so
    // every key has the same length whatever the hash.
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
    // The file name is the same in both, so only the key keeps the backups of two equally named
    // documents apart.
    EXPECT_NE(backup_path("other/effect.particle", 1).parent_path(),
              backup_path(absolute, 1).parent_path());
}

// All three paths have an empty file name; appending "" to `files` leaves a trailing slash, after
// which no name follows. The dot before the generation is dropped too, giving "1" and not ".1".
TEST_F(Backups, PathWithoutFileNameIsNamedByTheGenerationAlone) {
    EXPECT_EQ(backup_path("/", 1).filename(), "1");
    EXPECT_EQ(backup_path("", 7).filename(), "7");
    EXPECT_EQ(backup_path(files / "", 2).filename(), "2");
}

TEST_F(Backups, FileNamesThatAreNotUtf8BecomeReplacementCharacters) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string replacement = "\xef\xbf\xbd";
    // The number of replacements follows how far a sequence was well formed. E2 80 is a proper
    // beginning that lacks its last byte, so the two bytes give one replacement. A0 may not follow
    // ED, so those three bytes are replaced one by one, and C0 can begin nothing, so C0 AF gives
    // two. Valid sequences pass unchanged, whatever their length.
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

// The folder itself must be missing, not just empty: both calls have to return before they create
// anything.
TEST_F(Backups, NoBackupAndNoFolderForAMissingFileOrACountOfZero) {
    rotate_backups(files / "missing.particle", 1);
    write_text(files / "effect.particle", "contents");
    rotate_backups(files / "effect.particle", 0);
    EXPECT_FALSE(std::filesystem::exists(data / "document-state"));
}

TEST_F(Backups, GenerationOneHoldsThePreviousContentsAndOlderOnesShiftUp) {
    const std::filesystem::path file = files / "effect.particle";
    // After "three" the generations 1 to 3 hold three, two, one. The rotation for "four" moves
    // each up by one, and "one" falls out because the count is 3.
    for (const char* contents : {"one", "two", "three", "four"}) {
        write_text(file, contents);
        rotate_backups(file, 3);
    }
    EXPECT_EQ(read_text(backup_path(file, 1)), "four");
    EXPECT_EQ(read_text(backup_path(file, 2)), "three");
    EXPECT_EQ(read_text(backup_path(file, 3)), "two");
    EXPECT_FALSE(std::filesystem::exists(backup_path(file, 4)));

    write_text(file, "five");
    // Generation 1 is replaced without being shifted first, so "four" is lost while "three" and
    // "two" stay where they were.
    rotate_backups(file, 1);
    EXPECT_EQ(read_text(backup_path(file, 1)), "five");
    EXPECT_EQ(read_text(backup_path(file, 2)), "three");  // count 1 leaves older ones alone
    // Nothing but the generations is left in the backup folder.
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(backup_path(file, 1).parent_path())) {
        names.push_back(entry.path().filename().native());
    }
    std::sort(names.begin(), names.end());
    // Comparing the whole listing also catches a temporary file that a rotation left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"effect.particle.1", "effect.particle.2",
                                               "effect.particle.3"}));
}

mode_t mode_of(const std::filesystem::path& path) {
    // Zeroed so that a failed lstat, which is recorded but does not stop the test, yields mode 0
    // and not an indeterminate value. lstat looks at a link itself, not at what it points to.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    // Drops the file type and keeps the permission bits together with setuid, setgid and sticky.
    return status.st_mode & 07777;
}

// Two paths of one file share its backups; paths of two files never do, even when they read
// the same as text once ".." is folded.
TEST_F(Backups, KeyIsTheFilesRealFolderAndName) {
    std::filesystem::create_directories(files / "real" / "deep");
    std::filesystem::create_directory_symlink(files / "real" / "deep", files / "link");
    const auto key = [](const std::filesystem::path& path) {
        return backup_path(path, 1).parent_path();
    };
    // link/.. is real/, not files/: the two paths name different files.
    EXPECT_EQ(backup_key_path(files / "link" / ".." / "x.particle"), files / "real" / "x.particle");
    // Folding the text alone would turn link/../x.particle into files/x.particle, and two
    // different documents would overwrite each other's backups.
    EXPECT_NE(key(files / "link" / ".." / "x.particle"), key(files / "x.particle"));
    EXPECT_EQ(key(files / "link" / ".." / "x.particle"), key(files / "real" / "x.particle"));
    EXPECT_EQ(key(files / "link" / "x.particle"), key(files / "real" / "deep" / "x.particle"));
    // A folder that does not exist yet: the lexical form.
    EXPECT_EQ(backup_key_path(files / "missing" / ".." / "x.particle"), files / "x.particle");
    EXPECT_EQ(backup_key_path(files / "real" / ".."), files);
    EXPECT_EQ(backup_key_path("/"), "/");
}

TEST_F(Backups, AnyFileNameThatFitsTheBackupNameIsBackedUp) {
    // Linux file systems commonly allow names of 255 bytes, and 253 plus ".1" uses all of them.
    // The longer lengths would therefore fail if any step needed a helper name made by adding to
    // the backup's name.
    for (std::size_t length : {200u, 245u, 250u, 253u}) {
        const std::filesystem::path file = files / std::string(length, 'b');
        write_text(file, "contents");
        EXPECT_EQ(rotate_backups(file, 1), std::nullopt) << length;
        EXPECT_EQ(read_text(backup_path(file, 1)), "contents") << length;
    }
}

TEST_F(Backups, BackupsKeepTheDocumentsMode) {
    const std::filesystem::path file = files / "effect.particle";
    write_text(file, "private");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(rotate_backups(file, 1), std::nullopt);
    EXPECT_EQ(mode_of(backup_path(file, 1)), 0600u);

    // A read-only document gives a read-only backup, which the next backup still replaces.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(rotate_backups(file, 1), std::nullopt);
    // Made writable just for the next write_text, and read-only again before the rotation. The
    // backup from the step before is 0444 as well; for a user other than root it cannot be opened
    // for writing, so it has to be replaced as a file and not filled anew.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    write_text(file, "second");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(rotate_backups(file, 1), std::nullopt);
    EXPECT_EQ(read_text(backup_path(file, 1)), "second");
    EXPECT_EQ(mode_of(backup_path(file, 1)), 0444u);
}

// Backup folders are made private and a folder that others could use to read or swap the
// backups is refused. Each failure is said, never skipped in silence.
TEST_F(Backups, ProblemsWithTheBackupFolderAreReported) {
    struct Case {
        const char* name;
        // A plain function pointer, which a lambda converts to only when it captures nothing; the
        // paths are therefore passed in.
        void (*arrange)(const std::filesystem::path& data, const std::filesystem::path& file);
        const char* said;
        // Giving a folder to another user takes root, so without it the case is skipped.
        bool needs_root;
    };
    const Case cases[] = {
        {"data folder is a plain file",
         [](const std::filesystem::path& data, const std::filesystem::path&) {
             write_text(data, "not a folder");
         },
         "cannot create the backup folder", false},
        {"shared folder writable by the group",
         [](const std::filesystem::path& data, const std::filesystem::path&) {
             // The mode is set by a separate chmod because the umask would take bits away from a
             // mode given at creation.
             std::filesystem::create_directories(data / "document-state");
             ::chmod((data / "document-state").c_str(), 0770);
         },
         "may be written by other users", false},
        {"backup folder writable by all",
         [](const std::filesystem::path&, const std::filesystem::path& file) {
             const std::filesystem::path folder = backup_path(file, 1).parent_path();
             std::filesystem::create_directories(folder);
             ::chmod(folder.c_str(), 0777);
         },
         "may be written by other users", false},
        {"backup folder is a link",
         [](const std::filesystem::path& data, const std::filesystem::path& file) {
             std::filesystem::create_directories(data / "document-state");
             // A proper folder for the link to lead to, so that the link itself is the only thing
             // to object to. The last check of the loop looks in here for a backup written through
             // it.
             std::filesystem::create_directories(data / "elsewhere");
             std::filesystem::create_directory_symlink(data / "elsewhere",
                                                       backup_path(file, 1).parent_path());
         },
         "is not a folder", false},
        {"backup folder of another user",
         [](const std::filesystem::path&, const std::filesystem::path& file) {
             const std::filesystem::path folder = backup_path(file, 1).parent_path();
             std::filesystem::create_directories(folder);
             ASSERT_EQ(::chown(folder.c_str(), 4321, 4321), 0);
         },
         "belongs to another user", true},
    };
    const std::filesystem::path file = files / "effect.particle";
    write_text(file, "contents");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) {
            continue;
        }
        // Each case starts from nothing, as the one before may have left a plain file, a link or a
        // folder with odd permissions here.
        std::filesystem::remove_all(data);
        c.arrange(data, file);
        const auto problem = rotate_backups(file, 1);
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.said), std::string::npos) << *problem;
        EXPECT_FALSE(std::filesystem::is_regular_file(backup_path(file, 1)));
        EXPECT_FALSE(std::filesystem::exists(data / "elsewhere" / "effect.particle.1"));
    }
}

// Without HOME and XDG_DATA_HOME the backups go under the shared temporary folder.
TEST_F(Backups, FallbackUnderTheTemporaryFolderIsMadePrivate) {
    const char* home = std::getenv("HOME");
    // Copied, because a later setenv may invalidate the text getenv pointed to. The pointer is
    // still tested for null afterwards, to tell a variable that was unset from one that was empty.
    const std::string saved_home = home ? home : "";
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string saved_tmpdir = tmpdir ? tmpdir : "";
    const std::filesystem::path temporary = root / "tmp";
    std::filesystem::create_directories(temporary);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    ::setenv("HOME", "", 1);
    ::unsetenv("XDG_DATA_HOME");
    const std::filesystem::path file = files / "effect.particle";
    write_text(file, "contents");
    // Both results are taken while the environment is still changed, since the folder is worked
    // out from it on each call. The checks wait until TMPDIR and HOME are back, so that a failed
    // ASSERT cannot leave them changed for later tests.
    const auto problem = rotate_backups(file, 1);
    const std::filesystem::path backup = backup_path(file, 1);
    if (tmpdir) {
        ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    if (home) {
        ::setenv("HOME", saved_home.c_str(), 1);
    }

    EXPECT_EQ(problem, std::nullopt);
    ASSERT_EQ(backup.parent_path().parent_path(), temporary / "document-state");
    EXPECT_EQ(read_text(backup), "contents");
    // Both levels are checked: the folder shared by all documents and the one for this document.
    // `temporary` was created with default permissions, so 0700 cannot come from there.
    EXPECT_EQ(mode_of(temporary / "document-state"), 0700u);
    EXPECT_EQ(mode_of(backup.parent_path()), 0700u);
}

}  // namespace
}  // namespace document_state_test
