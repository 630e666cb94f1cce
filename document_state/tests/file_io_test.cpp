/*
 * Drives `write_atomic`, `read_file` and the temporary-name helpers against real files, links,
 * FIFOs and devices below the fixture's `root` and `files` folders. A typical test arranges a
 * folder, saves once, then compares the target's text, its mode or owner and the folder's list of
 * names, so that a stray temporary file shows up as an extra name. `WriteOptions` is the way into
 * the middle of a save: `before_rename` runs once the temporary file is written, and `unique_part`
 * fixes the names tried. Tests that need other users' files run as root and are skipped otherwise,
 * with a forked child playing the unprivileged user.
 */
#include "document_state/file_io.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/document_state_fixture.h"

namespace document_state_test {
namespace {

using document_state::FileError;
using document_state::is_temporary_name;
using document_state::max_file_size;
using document_state::read_file;
using document_state::temporary_path;
using document_state::write_atomic;
using document_state::WriteOptions;

using FileIo = TempFolder;

// The names in `folder`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    // The iterator gives names in no fixed order and includes links and folders, so sorting is
    // what lets callers compare the result with a literal list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().native());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reports the permission, set-id and sticky bits of the path itself: `lstat` does not follow a
// link. A failed `lstat` marks the test as failed but does not end it.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets a file's modification time `seconds` into the past.
void age(const std::filesystem::path& path, int seconds) {
    // The two entries are access time and modification time, in that order. With
    // AT_SYMLINK_NOFOLLOW a link's own times change and not those of the file it leads to, which
    // the aged link in the leftovers test depends on. A failed assertion here leaves this helper,
    // not the calling test.
    const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Pins the form of a temporary name, the target's name followed by ".new." and eight lowercase hex
// digits, and checks that `is_temporary_name` accepts exactly what `temporary_path` builds for the
// same target.
TEST_F(FileIo, TemporaryFilesSitBesideTheTargetWithAUniquePart) {
    EXPECT_EQ(temporary_path("dir/effect.particle", "0a1b2c3d"),
              "dir/effect.particle.new.0a1b2c3d");
    EXPECT_EQ(temporary_path("effect.particle", "ffffffff"), "effect.particle.new.ffffffff");
    // A name near the limit is cut so that the temporary name still fits in 255 bytes.
    const std::string long_name(250, 'n');
    // The suffix takes 13 bytes, five for ".new." and eight for the digits. 250 + 13 = 263 would
    // pass the limit by 8, so 255 - 13 = 242 bytes of the name remain.
    const std::string cut = temporary_path("dir/" + long_name, "0a1b2c3d").filename().native();
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut, std::string(242, 'n') + ".new.0a1b2c3d");

    struct Case {
        std::string name;
        bool matches;
    };
    // Each name is judged as a temporary of "effect.particle". The wrong ones differ by one thing
    // at a time: digit case, digit count, a non-hex digit, a missing part or another stem. A loose
    // match here would let the cleanup of leftovers delete somebody else's file.
    const Case cases[] = {
        {"effect.particle.new.0a1b2c3d", true},
        {"effect.particle.new.0A1B2C3D", false},  // our digits are lowercase
        {"effect.particle.new.0a1b2c3", false},
        {"effect.particle.new.0a1b2c3d0", false},
        {"effect.particle.new.0a1b2c3g", false},
        {"effect.particle.new", false},
        {"effect.particle", false},
        {"xeffect.particle.new.0a1b2c3d", false},
        {"other.particle.new.0a1b2c3d", false},
        {cut, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_temporary_name(c.name, "effect.particle"), c.matches) << c.name;
    }
    // Matching has to cut a long target name just as `temporary_path` does. Comparing with the
    // uncut 250-byte name would never recognise a leftover of such a file.
    EXPECT_TRUE(is_temporary_name(cut, long_name));
}

// The rounds share one target, so the first creates the file and the later ones replace it, each
// with contents of another length.
TEST_F(FileIo, WriteCreatesOrReplacesWithExactBytesAndLeavesNoTemporary) {
    const std::filesystem::path target = files / "effect.particle";
    // The explicit length is needed because the text holds a zero byte: without it the string
    // would stop after "a". The seven bytes also cover line ends, which must not be converted, and
    // values that are not valid UTF-8.
    const std::string binary("a\0b\r\n\xff\xfe", 7);
    // 3145745 bytes. The odd 17 keeps the size from being a multiple of a round block, so the last
    // piece of a save done in blocks would be a short one.
    const std::string large(3 * 1024 * 1024 + 17, 'x');
    // The empty text follows the binary one on purpose: the file must end up empty rather than
    // keep bytes of the longer text before it.
    for (const std::string& bytes : {std::string("first"), binary, std::string(), large}) {
        const auto written = write_atomic(target, bytes);
        ASSERT_TRUE(written.has_value()) << written.error().message();
        // `not_flushed` holds a text only when the folder could not be flushed after the rename,
        // so it must be empty here although the save already counts as successful.
        EXPECT_FALSE(written->not_flushed);
        EXPECT_EQ(read_text(target), bytes);
        EXPECT_EQ(names_in(files), std::vector<std::string>{"effect.particle"});
    }
}

TEST_F(FileIo, AFileNameOfAnyValidLengthCanBeSaved) {
    // With the 13-byte suffix, 240 gives 253 and still fits in 255 bytes, while 250 and 255 would
    // give 263 and 268 and need the cut name.
    for (std::size_t length : {240u, 250u, 255u}) {
        const std::filesystem::path target = files / std::string(length, 'l');
        ASSERT_TRUE(write_atomic(target, "one").has_value()) << length;
        // The second save finds an existing target, so replacing is tested at this length as well
        // as creating.
        const auto written = write_atomic(target, "two");
        ASSERT_TRUE(written.has_value()) << length << ": " << written.error().message();
        EXPECT_EQ(read_text(target), "two");
        std::filesystem::remove(target);
        EXPECT_TRUE(names_in(files).empty());
    }
}

// Two saves of one file overlap: the second runs entirely while the first is between its write
// and its rename. Both must succeed with complete contents, the last rename winning.
TEST_F(FileIo, OverlappingSavesOfOneFileBothSucceedWithCompleteContents) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "old");
    const std::string first(100 * 1024, 'a');
    const std::string second(50 * 1024, 'b');
    std::filesystem::path first_temporary;
    std::filesystem::path second_temporary;
    bool second_saved = false;
    WriteOptions options;
    // The hook runs a whole second save inside the first one, which gives the overlap without
    // threads or timing. It captures locals by reference, which works because the hook is called
    // before the outer `write_atomic` returns.
    options.before_rename = [&](const std::filesystem::path& temporary) {
        first_temporary = temporary;
        WriteOptions inner;
        inner.before_rename = [&](const std::filesystem::path& t) { second_temporary = t; };
        second_saved = write_atomic(target, second, inner).has_value();
        // The inner rename is done and the outer one is not, so a reader sees the whole second
        // text at this moment.
        EXPECT_EQ(read_text(target), second);
    };
    const auto written = write_atomic(target, first, options);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_TRUE(second_saved);
    // With a shared name the inner save would write into or rename away the outer one's file. The
    // success of the outer save also shows that the inner one did not clear its temporary file as
    // a leftover.
    EXPECT_NE(first_temporary, second_temporary);
    EXPECT_EQ(read_text(target), first);
    EXPECT_EQ(names_in(files), std::vector<std::string>{"effect.particle"});
}

// Whatever another program planted at the names a save will use for its temporary file, the save
// neither writes through it nor removes it: the unique part is fixed here so that the plants
// stand exactly where the save looks.
TEST_F(FileIo, APlantedTemporaryFileNeverRedirectsTheSave) {
    const std::filesystem::path target = files / "effect.particle";
    const std::filesystem::path victim = root / "victim";
    // The two plants take the names of the first and second attempt: a link that would lead the
    // write to `victim`, and a plain file that would be overwritten.
    const std::filesystem::path planted_link = temporary_path(target, "00000000");
    const std::filesystem::path planted_file = temporary_path(target, "00000001");
    write_text(target, "old");
    write_text(victim, "precious");
    std::filesystem::create_symlink(victim, planted_link);
    write_text(planted_file, "somebody's");

    std::vector<std::string> tried;
    WriteOptions options;
    // Called again for each attempt, it returns the number of earlier calls as eight hex digits,
    // so the names tried are 00000000, 00000001 and so on. The buffer has nine bytes for the eight
    // digits and the terminating zero.
    options.unique_part = [&tried] {
        char unique[9];
        std::snprintf(unique, sizeof unique, "%08zx", tried.size());
        tried.emplace_back(unique);
        return tried.back();
    };
    const auto written = write_atomic(target, "new", options);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    // Two taken names and one free one make three calls. A fourth would mean that a free name was
    // passed over, fewer that a planted one was used.
    EXPECT_EQ(tried, (std::vector<std::string>{"00000000", "00000001", "00000002"}));
    EXPECT_EQ(read_text(target), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(read_text(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(planted_link));
    EXPECT_EQ(read_text(planted_file), "somebody's");
    // The planted file fits the pattern of a leftover, yet it stays because it is too young to be
    // cleared.
    EXPECT_EQ(names_in(files),
              (std::vector<std::string>{"effect.particle", planted_link.filename().native(),
                                        planted_file.filename().native()}));
}

// Special files at the target are not ours to replace: a FIFO or a device is left as it is.
TEST_F(FileIo, OnlyRegularFilesAreReplaced) {
    const std::filesystem::path fifo = files / "fifo.particle";
    // Opening a FIFO for reading blocks until a writer appears, so a save that opened the target
    // before checking its type could hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link shows that the type is checked on the file it leads to, and that a refused save
    // does not replace the link either.
    std::filesystem::create_symlink("fifo.particle", files / "link.particle");
    for (const std::filesystem::path& target : {fifo, files / "link.particle"}) {
        const auto written = write_atomic(target, "new");
        ASSERT_FALSE(written.has_value()) << target;
        EXPECT_EQ(written.error().code, FileError::not_regular_file) << target;
        EXPECT_NE(written.error().message().find("not a regular file"), std::string::npos)
            << written.error().message();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(files / "link.particle"));
    EXPECT_EQ(names_in(files), (std::vector<std::string>{"fifo.particle", "link.particle"}));
}

TEST_F(FileIo, LeftoversOfKilledSavesAreRemovedOnceOverAMinuteOld) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "old");
    // The endings of these names steer the loop below: "98" makes a folder instead of a file, and
    // "ef" is left with its fresh time. The others are aged by an hour, so age alone cannot be
    // what keeps them.
    const std::vector<std::string> kept = {
        "effect.particle.new",           // not our pattern
        "effect.particle.new.0123456g",  // not our pattern
        "effect.particle.new.89abcdef",  // young: a save may still be running
        "effect.particle.new.fedcba98",  // a folder is never ours
        "other.particle.new.01234567",   // another file's
    };
    for (const std::string& name : kept) {
        if (name.ends_with("98")) {
            std::filesystem::create_directory(files / name);
        } else {
            write_text(files / name, "x");
        }
        if (!name.ends_with("ef")) {
            age(files / name, 3600);
        }
    }
    write_text(files / "effect.particle.new.01234567", "killed");
    // 66 seconds is just past the one-minute limit, with a few seconds to spare. This is the one
    // entry the next save should remove.
    age(files / "effect.particle.new.01234567", 61 + 5);
    // It has a matching name and is old enough, so its being a link is the one thing that keeps
    // it.
    std::filesystem::create_symlink(target, files / "effect.particle.new.abababab");
    age(files / "effect.particle.new.abababab", 3600);

    ASSERT_TRUE(write_atomic(target, "new").has_value());
    // The list holds everything but the killed save's file, so the comparison fails both when that
    // file survives and when anything else is removed.
    std::vector<std::string> expected = kept;
    expected.push_back("effect.particle");
    expected.push_back("effect.particle.new.abababab");  // a link is not a leftover of ours
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(files), expected);
}

TEST_F(FileIo, TheWrittenFileGetsTheRequestedTheReplacedOrTheDefaultMode) {
    // 027 takes write from the group and everything from others, which turns 0666 into 0640. It
    // differs from the common 022, so the expected mode cannot come from a fixed default.
    const mode_t saved_mask = ::umask(027);
    struct Case {
        const char* name;
        std::optional<mode_t> existing;
        std::optional<mode_t> requested;
        mode_t expected;
    };
    // A requested mode comes first, then the replaced file's mode, then the default. 0604 is
    // telling: applying the umask to it would give 0600, so the row fails if a kept mode is
    // masked.
    const Case cases[] = {
        {"new file: 0666 less the umask", std::nullopt, std::nullopt, 0640},
        {"replaced file keeps its mode", 0604, std::nullopt, 0604},
        {"private file stays private", 0600, std::nullopt, 0600},
        {"requested mode wins", 0644, 0600, 0600},
        {"requested mode of a new file", std::nullopt, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path target = files / "effect.particle";
        std::filesystem::remove(target);
        if (c.existing) {
            write_text(target, "old");
            // `chmod` ignores the umask, unlike the mode given when a file is created, so the old
            // file has exactly the mode in the table.
            ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
        }
        WriteOptions options;
        options.mode = c.requested;
        mode_t temporary_mode = 0;
        // Looks at the mode before the rename. Setting it afterwards would leave a moment in which
        // the target stands there with the wrong permissions.
        options.before_rename = [&](const std::filesystem::path& temporary) {
            temporary_mode = mode_of(temporary);
        };
        ASSERT_TRUE(write_atomic(target, "new", options).has_value());
        EXPECT_EQ(mode_of(target), c.expected);
        EXPECT_EQ(temporary_mode, c.expected);
    }
    ::umask(saved_mask);
}

TEST_F(FileIo, AFileWithoutWritePermissionIsRefusedUnlessAskedFor) {
    // A mode without any write bit is read-only to everybody, root (who may write anyway)
    // included; the owner may insist.
    for (mode_t mode : {0444, 0400, 0555}) {
        // 0555 has execute bits but no write bit, so it must be refused just like 0444 and 0400.
        const std::filesystem::path target = files / "effect.particle";
        write_text(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const auto refused = write_atomic(target, "new");
        ASSERT_FALSE(refused.has_value()) << std::oct << mode;
        EXPECT_EQ(refused.error().code, FileError::read_only);
        EXPECT_EQ(refused.error().message(), "file is read-only");
        EXPECT_EQ(read_text(target), "old");
        // A refusal must come without traces: the old text stays and no temporary file is left
        // beside it.
        EXPECT_EQ(names_in(files), std::vector<std::string>{"effect.particle"});

        WriteOptions force;
        force.replace_read_only = true;
        ASSERT_TRUE(write_atomic(target, "new", force).has_value());
        EXPECT_EQ(read_text(target), "new");
        // Insisting replaces the text but not the protection: the new file takes over the
        // read-only mode, so a later save without the option is refused again.
        EXPECT_EQ(mode_of(target), mode);
        // The saved file still has no write bits, so the next round starts from a new one.
        std::filesystem::remove(target);
    }
    const std::filesystem::path writable_by_group = files / "shared.particle";
    write_text(writable_by_group, "old");
    ASSERT_EQ(::chmod(writable_by_group.c_str(), 0464), 0);
    EXPECT_TRUE(write_atomic(writable_by_group, "new").has_value());
}

// Runs `act` in a child process as the user "nobody" and returns its exit status; -1 when this
// process may not become another user.
int as_nobody(const std::function<int()>& act) {
    // The results cannot be confused with those of `act` as long as it returns other values: -1
    // means not root, -2 that the child could not be started, awaited or did not exit normally,
    // and 100 that it could not change its user.
    if (::geteuid() != 0) {
        return -1;
    }
    // Giving up root cannot be undone, so a child does it and the test process stays root. The
    // child has its own copy of memory, so its exit status is the one result that comes back, and
    // a failed expectation inside it would go unnoticed.
    const pid_t child = ::fork();
    // The child leaves through `_exit` on both paths. Returning would let it run the rest of the
    // tests and the clean-up a second time.
    if (child == 0) {
        const uid_t nobody = 65534;
        // The order matters: groups and group id go first, because after the user id has changed
        // the process may no longer change them. Real, effective and saved ids are all set, so
        // root cannot be taken back.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
            ::_exit(100);
        }
        ::_exit(act());
    }
    int status = 0;
    // Testing `child < 0` first keeps a failed fork from reaching `waitpid` with -1, which would
    // wait for any child.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -2;
    }
    return WEXITSTATUS(status);
}

// Whether the user may write a file is decided as the system decides it for them: another
// user's 0644 file in a folder everybody may write is read-only to them, although its mode has
// write bits and the folder would let them replace it, and even when they insist.
TEST_F(FileIo, AFileTheUserMayNotWriteIsReadOnlyToThem) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    // "nobody" must be able to pass through `root` and to create and rename files in `files`.
    // Without these modes the save would fail because of the folder, and the file's own mode would
    // not be tested.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(files.c_str(), 0777), 0);
    const std::filesystem::path theirs = files / "theirs.particle";
    const std::filesystem::path shared = files / "shared.particle";
    write_text(theirs, "root's");
    write_text(shared, "root's");
    ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
    // Distinct non-zero codes that fit an exit status and differ from the 100 used by `as_nobody`.
    enum : int { refused_read_only = 10, written = 11, other = 12 };
    // Builds the action for the child. The inner lambda copies `target` and `force` because it
    // runs after this call has returned, and both returns are cast to int so that it has one
    // return type.
    const auto save = [](const std::filesystem::path& target, bool force) {
        return [target, force] {
            WriteOptions options;
            options.replace_read_only = force;
            const auto result = write_atomic(target, "nobody's", options);
            if (result) {
                return static_cast<int>(written);
            }
            return static_cast<int>(result.error().code == FileError::read_only ? refused_read_only
                                                                                : other);
        };
    };
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        EXPECT_EQ(as_nobody(save(theirs, force)), refused_read_only);
        EXPECT_EQ(read_text(theirs), "root's");
        struct stat status {};
        ASSERT_EQ(::stat(theirs.c_str(), &status), 0);
        // The text alone would not reveal a replacement with equal contents. A file renamed in by
        // the child would belong to "nobody", so the owner shows that the original is still there.
        EXPECT_EQ(status.st_uid, 0u);
    }
    // A file whose mode lets them write is theirs to save.
    EXPECT_EQ(as_nobody(save(shared, false)), written);
    EXPECT_EQ(read_text(shared), "nobody's");
}

// In a folder where everybody may make files and only owners remove them (sticky, like /tmp), a
// link is followed only when it belongs to the saving user or to the folder's owner, as the
// kernel follows links there: otherwise another user could aim root's save at any file.
TEST_F(FileIo, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making links of other users needs root";
    }
    struct Case {
        const char* name;
        mode_t folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    };
    // Root does the saving, so owner 0 stands for "our own". A link is refused when the folder is
    // both sticky and writable by everybody and the link's owner is neither 0 nor the folder's
    // owner. In the second row 4321 is neither 0 nor 1234, so it is refused; in the last row 01755
    // gives others no write permission, so the same owners pass.
    const Case cases[] = {
        {"another user's link in a sticky shared folder", 01777, 0, 4321, false},
        {"another user's link in a sticky folder of a third", 01777, 1234, 4321, false},
        {"our own link in a sticky shared folder", 01777, 0, 0, true},
        {"the folder owner's link in their sticky folder", 01777, 4321, 4321, true},
        {"another user's link in a shared folder without the sticky bit", 0777, 0, 4321, true},
        {"another user's link in a sticky folder only its owner may write", 01755, 1234, 4321,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path shared = root / "shared";
        const std::filesystem::path victim = root / "root-only";
        std::filesystem::remove_all(shared);
        std::filesystem::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
        write_text(victim, "secret");
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        const std::filesystem::path link = shared / "effect.particle";
        std::filesystem::create_symlink(victim, link);
        // `lchown` changes the link itself. `chown` would follow it and give `victim` away
        // instead.
        ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);

        const auto written = write_atomic(link, "new");
        EXPECT_EQ(written.has_value(), c.followed) << (written ? "" : written.error().message());
        // Read by its own path, since a kernel that guards links in sticky folders may refuse to
        // follow this one.
        EXPECT_EQ(read_text(victim), c.followed ? "new" : "secret");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (!written) {
            EXPECT_EQ(written.error().code, FileError::untrusted_link);
            EXPECT_NE(written.error().message().find(link.native()), std::string::npos)
                << written.error().message();
        }
    }
}

TEST_F(FileIo, WhoMayGiveFilesAwayKeepsTheReplacedFilesOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "old");
    // The ids need not belong to existing accounts. A save puts a new file in place, which would
    // belong to root unless the old owner and group were carried over.
    ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(write_atomic(target, "new").has_value());
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A save through a symbolic link writes where the link leads and leaves the link in place.
TEST_F(FileIo, SavingThroughASymbolicLinkKeepsTheLink) {
    const std::filesystem::path elsewhere = root / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link in `files` -> contents
        std::filesystem::path real;                              // the file written
        bool exists;
    };
    // A relative link counts from the folder it stands in, not from the working directory. In the
    // chain, link.particle leads to middle.particle and that to ../elsewhere/e.particle, so the
    // text lands in `elsewhere`. A dangling link is no error: the file is created where it points.
    const Case cases[] = {
        {"relative link in the same folder",
         {{"link.particle", "real.particle"}},
         files / "real.particle",
         true},
        {"absolute link to another folder",
         {{"link.particle", (elsewhere / "e.particle").native()}},
         elsewhere / "e.particle",
         true},
        {"relative link to another folder",
         {{"link.particle", "../elsewhere/e.particle"}},
         elsewhere / "e.particle",
         true},
        {"chain of links",
         {{"link.particle", "middle.particle"}, {"middle.particle", "../elsewhere/e.particle"}},
         elsewhere / "e.particle",
         true},
        {"dangling link",
         {{"link.particle", "../elsewhere/new.particle"}},
         elsewhere / "new.particle",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are rebuilt because the rows reuse names, and creating a link fails where
        // something already stands.
        std::filesystem::remove_all(files);
        std::filesystem::remove_all(elsewhere);
        std::filesystem::create_directories(files);
        std::filesystem::create_directories(elsewhere);
        if (c.exists) {
            write_text(c.real, "old");
            ASSERT_EQ(::chmod(c.real.c_str(), 0640), 0);
        }
        for (const auto& [link, to] : c.links) {
            std::filesystem::create_symlink(to, files / link);
        }
        const auto written = write_atomic(files / "link.particle", "new");
        ASSERT_TRUE(written.has_value()) << written.error().message();
        EXPECT_TRUE(std::filesystem::is_symlink(files / "link.particle"));
        // The first pair in each row is link.particle itself, so this checks that its contents
        // were not rewritten, for example to the resolved path.
        EXPECT_EQ(std::filesystem::read_symlink(files / "link.particle"), c.links.front().second);
        EXPECT_EQ(read_text(files / "link.particle"), "new");
        EXPECT_EQ(read_text(c.real), "new");
        if (c.exists) {
            EXPECT_EQ(mode_of(c.real), 0640u);
        }
        // No temporary file is left in either folder.
        for (const auto& folder : {files, elsewhere}) {
            // The real file's folder is searched too, as a rename has to stay within one file
            // system. The name "new.particle" is no false hit, because it has no dot before "new".
            for (const std::string& name : names_in(folder)) {
                EXPECT_EQ(name.find(".new."), std::string::npos) << name;
            }
        }
    }
}

TEST_F(FileIo, ALoopOfLinksIsAnError) {
    // "a" leads to "b" and "b" back to "a", so following them has no end and the save has to give
    // up by itself.
    std::filesystem::create_symlink("b", files / "a");
    std::filesystem::create_symlink("a", files / "b");
    const auto written = write_atomic(files / "a", "new");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, FileError::link_loop);
    EXPECT_NE(written.error().message().find("symbolic link"), std::string::npos);
}

TEST_F(FileIo, FailedWritesSayWhatFailedAndLeaveEverythingInPlace) {
    const std::filesystem::path victim = root / "victim";
    struct Case {
        const char* name;
        std::filesystem::path target;
        // Plain function pointers accept only lambdas without captures, which is why `target` and
        // `victim` are passed in as arguments.
        void (*arrange)(const std::filesystem::path& target);
        // What happens to our temporary file just before its rename, if anything.
        void (*interfere)(const std::filesystem::path& temporary,
                          const std::filesystem::path& victim);
        std::error_code expected;
        const char* said;  // part of the message
    };
    const auto old_file = [](const std::filesystem::path& target) {
        write_text(target, "old contents");
    };
    // The first two rows fail because of the target or its folder. The other three let the
    // temporary file be written and then change what stands at its name, so the save must notice
    // this before it renames.
    const Case cases[] = {
        {"missing parent folder", files / "missing" / "effect.particle",
         [](const std::filesystem::path&) {}, nullptr,
         std::make_error_code(std::errc::no_such_file_or_directory), "missing"},
        {"non-empty folder as the target", files / "taken",
         [](const std::filesystem::path& target) {
             std::filesystem::create_directory(target);
             write_text(target / "inside", "keep me");
         },
         nullptr, std::make_error_code(std::errc::is_a_directory), "taken"},
        {"temporary file removed by another program", files / "effect.particle", old_file,
         [](const std::filesystem::path& temporary, const std::filesystem::path&) {
             std::filesystem::remove(temporary);
         },
         make_error_code(FileError::temporary_vanished), "vanished"},
        {"folder put at the temporary name", files / "effect.particle", old_file,
         [](const std::filesystem::path& temporary, const std::filesystem::path&) {
             std::filesystem::remove(temporary);
             std::filesystem::create_directory(temporary);
         },
         make_error_code(FileError::folder_at_temporary), "a folder stands"},
        {"link put at the temporary name", files / "effect.particle", old_file,
         [](const std::filesystem::path& temporary, const std::filesystem::path& victim) {
             std::filesystem::remove(temporary);
             // Renaming without a check would move this link to the target's name, and the
             // document would from then on be read from `victim`.
             std::filesystem::create_symlink(victim, temporary);
         },
         make_error_code(FileError::temporary_replaced), "another file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(files);
        std::filesystem::create_directories(files);
        write_text(victim, "precious");
        c.arrange(c.target);
        // Recorded before the save, so that a target wrongly replaced or removed cannot change
        // which check is made below.
        const bool target_is_file = std::filesystem::is_regular_file(c.target);
        const std::vector<std::string> before = names_in(files);
        std::filesystem::path interfered;
        WriteOptions options;
        if (c.interfere != nullptr) {
            options.before_rename = [&](const std::filesystem::path& temporary) {
                interfered = temporary;
                c.interfere(temporary, victim);
            };
        }

        const auto written = write_atomic(c.target, "new contents", options);
        ASSERT_FALSE(written.has_value());
        // Comparing conditions lets a system error match the same error in the generic category,
        // which is where `std::make_error_code` puts it.
        EXPECT_EQ(written.error().code.default_error_condition(),
                  c.expected.default_error_condition())
            << written.error().message();
        EXPECT_NE(written.error().message().find(c.said), std::string::npos)
            << written.error().message();

        if (target_is_file) {
            EXPECT_EQ(read_text(c.target), "old contents");
        } else if (std::filesystem::exists(c.target)) {
            EXPECT_EQ(read_text(c.target / "inside"), "keep me");
        }
        EXPECT_EQ(read_text(victim), "precious");
        // Ours is removed; what another program put at its name is not ours to remove.
        std::vector<std::string> after = names_in(files);
        // `symlink_status` looks at the name itself, so a planted link counts as present. For the
        // removed file nothing stands there, and the list is compared as it is.
        if (!interfered.empty() &&
            std::filesystem::exists(std::filesystem::symlink_status(interfered))) {
            std::erase(after, interfered.filename().native());
        }
        EXPECT_EQ(after, before);
    }
}

TEST_F(FileIo, ReadGivesTheBytesOrTheError) {
    const std::filesystem::path target = files / "effect.particle";
    // Zero bytes must be read as contents and not as an end, over the full 204800 bytes.
    const std::string bytes(200 * 1024, '\0');
    write_text(target, bytes);
    auto read = read_file(target);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);

    auto missing = read_file(files / "missing");
    ASSERT_FALSE(missing.has_value());
    // `read_file` gives a bare error code, whereas a failed write gives an object with a code and
    // a message.
    EXPECT_TRUE(missing.error() == std::errc::no_such_file_or_directory);
}

// Files that would block the reader or never end are refused at once with a clear reason.
TEST_F(FileIo, ReadRefusesWhatIsNotARegularFileOrTooLarge) {
    const std::filesystem::path fifo = files / "fifo.particle";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path sparse = files / "sparse.particle";
    write_text(sparse, "");
    // Extending an empty file gives it its size without writing the bytes, so the limit can be
    // tested cheaply. One byte over is refused and exactly `max_file_size` is accepted.
    std::filesystem::resize_file(sparse, max_file_size + 1);
    const std::filesystem::path at_limit = files / "at_limit.particle";
    write_text(at_limit, "");
    std::filesystem::resize_file(at_limit, max_file_size);

    struct Case {
        std::filesystem::path path;
        std::error_code expected;
        const char* message;
    };
    // /dev/zero would never end and the FIFO has no writer, so reading either would hang the test.
    // /dev/null would look like an empty document, which is why it must be an error too.
    const Case cases[] = {
        {fifo, make_error_code(FileError::not_regular_file), "not a regular file"},
        {"/dev/zero", make_error_code(FileError::not_regular_file), "not a regular file"},
        {"/dev/null", make_error_code(FileError::not_regular_file), "not a regular file"},
        {files, std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        {sparse, make_error_code(FileError::too_large), "file too large"},
    };
    for (const Case& c : cases) {
        const auto read = read_file(c.path);
        ASSERT_FALSE(read.has_value()) << c.path;
        // Unlike the check of conditions for failed writes, this compares the category as well as
        // the number, so the folder's error must be in the generic category.
        EXPECT_EQ(read.error(), c.expected) << c.path;
        EXPECT_EQ(read.error().message(), c.message) << c.path;
    }
    const auto read = read_file(at_limit);
    ASSERT_TRUE(read.has_value());
    // The size check makes sure that a file at the limit is returned whole and not cut short.
    EXPECT_EQ(read->size(), max_file_size);
}

}  // namespace
}  // namespace document_state_test
