/*
 * Tests a document's life from creation or opening through edits to saves, using `Note`, whose
 * text form is its text with a newline. The tests compare what the document reports (value, edited
 * state, disk text, snapshots, path) with what is on disk. Failed saves must leave both as they
 * were, while a save that only lacks its backup still counts as done. The last test kills a saving
 * process again and again to show that the file and its backup are replaced as a whole.
 */
#include "document_state/document.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/document_state_fixture.h"

namespace document_state_test {
namespace {

using document_state::backup_path;
using NoteDocument = document_state::Document<Note>;

using DocumentTest = TempFolder;

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().native());
    }
    // directory_iterator gives no particular order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

bool has_backups(const std::filesystem::path& data) {
    // Looks for the folder shared by all backups, so it is also true when a save merely created
    // that folder without putting a backup in it.
    return std::filesystem::exists(data / "document-state");
}

TEST_F(DocumentTest, NewDocumentIsCleanUnboundAndUnwatched) {
    NoteDocument document = NoteDocument::create(Note{"hello"});
    EXPECT_EQ(document.value(), Note{"hello"});
    EXPECT_FALSE(document.edited());
    // There is no file yet; the text of the initial value stands in for one. That is why a new
    // document does not count as edited.
    EXPECT_EQ(document.disk_text(), "hello\n");
    ASSERT_EQ(document.snapshots().size(), 1u);
    EXPECT_EQ(document.snapshots().back(), Note{"hello"});
    EXPECT_FALSE(document.path().has_value());
    EXPECT_FALSE(document.watched());
    EXPECT_EQ(document.backups(), 1u);
    // Polling is allowed without a path and simply finds nothing.
    EXPECT_EQ(document.poll(), document_state::PollResult::Unchanged);
}

TEST_F(DocumentTest, FirstSaveOfANewDocumentWritesItsTextBindsAndWatchesWithoutBackup) {
    NoteDocument document = NoteDocument::create(Note{"hello"});
    document.value_mut().text = "edited";
    const std::filesystem::path target = files / "effect.particle";
    ASSERT_TRUE(document.save_as(target).has_value());
    EXPECT_EQ(read_text(target), "edited\n");
    EXPECT_FALSE(document.edited());
    EXPECT_EQ(document.disk_text(), "edited\n");
    // One from `create` with "hello" and one from this save with "edited".
    EXPECT_EQ(document.snapshots().size(), 2u);
    EXPECT_EQ(document.path(), target);
    EXPECT_TRUE(document.watched());
    // The target did not exist before, so there were no previous contents to keep, and not even
    // the folder is made.
    EXPECT_FALSE(has_backups(data));
}

TEST_F(DocumentTest, OpenKeepsThePathAsGivenAndCanonicalText) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "text\n\n\n");  // not the canonical form
    auto document = NoteDocument::open(target);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->value(), Note{"text"});
    // The text is the value written out again and not the bytes of the file. Edits are thus judged
    // against "text\n", and the extra blank lines do not make a freshly opened document edited.
    EXPECT_EQ(document->disk_text(), "text\n");
    EXPECT_FALSE(document->edited());
    EXPECT_EQ(document->snapshots().size(), 1u);
    EXPECT_EQ(document->path(), target);
    EXPECT_TRUE(document->watched());
}

TEST_F(DocumentTest, OpenFailureCarriesTheCause) {
    auto missing = NoteDocument::open(files / "missing.particle");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "could not read file: No such file or directory");
    // The cause holds one of two alternatives: index 0 is the system's error code from reading,
    // index 1 the reason why the contents were not accepted.
    ASSERT_EQ(missing.error().cause.index(), 0u);
    EXPECT_TRUE(std::get<0>(missing.error().cause) == std::errc::no_such_file_or_directory);

    write_text(files / "bad.particle", "!nope");
    auto rejected = NoteDocument::open(files / "bad.particle");
    ASSERT_FALSE(rejected.has_value());
    ASSERT_EQ(rejected.error().cause.index(), 1u);
    EXPECT_EQ(std::get<1>(rejected.error().cause).reason, "rejected");
}

TEST_F(DocumentTest, SnapshotsGrowOnlyWhenTheSavedTextChanges) {
    const std::filesystem::path target = files / "effect.particle";
    NoteDocument document = NoteDocument::create(Note{"a"});
    ASSERT_TRUE(document.save_as(target).has_value());
    // The value was "a" when the document was created, so saving "a" adds nothing to the first
    // snapshot.
    ASSERT_EQ(document.snapshots().size(), 1u);

    // Unedited: the file is written again, no version added.
    write_text(target, "changed behind our back");
    ASSERT_TRUE(document.save_as(target).has_value());
    EXPECT_EQ(read_text(target), "a\n");
    EXPECT_EQ(document.snapshots().size(), 1u);

    // Edited and restored by hand: still no version, still rewritten.
    document.value_mut().text = "b";
    // What counts is the text at the time of the save and not how often `value_mut` was called:
    // going to "b" and back to "a" ends at the text last saved.
    document.value_mut().text = "a";
    write_text(target, "changed behind our back");
    ASSERT_TRUE(document.save_as(target).has_value());
    EXPECT_EQ(read_text(target), "a\n");
    EXPECT_FALSE(document.edited());
    EXPECT_EQ(document.snapshots().size(), 1u);

    document.value_mut().text = "b";
    ASSERT_TRUE(document.save_as(target).has_value());
    ASSERT_EQ(document.snapshots().size(), 2u);
    EXPECT_EQ(document.snapshots().front(), Note{"a"});
    EXPECT_EQ(document.snapshots().back(), Note{"b"});
}

TEST_F(DocumentTest, SavingKeepsOneBackupOfThePreviousContents) {
    const std::filesystem::path target = files / "effect.particle";
    NoteDocument document = NoteDocument::create(Note{"first"});
    ASSERT_TRUE(document.save_as(target).has_value());
    document.value_mut().text = "second";
    ASSERT_TRUE(document.save_as(target).has_value());
    document.value_mut().text = "third";
    ASSERT_TRUE(document.save_as(target).has_value());

    // The first save finds no file and makes no backup, the second keeps "first", and the third
    // replaces it by "second". Only one generation is kept, matching the default of `backups()`.
    EXPECT_EQ(read_text(backup_path(target, 1)), "second\n");
    EXPECT_FALSE(std::filesystem::exists(backup_path(target, 2)));
    const std::filesystem::path folder = backup_path(target, 1).parent_path();
    // Counts the entries of the folder, so a leftover temporary file would fail here as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(DocumentTest, RelativeAndAbsoluteSavesShareOneBackupFolder) {
    const std::filesystem::path saved_cwd = std::filesystem::current_path();
    std::filesystem::current_path(files);
    NoteDocument document = NoteDocument::create(Note{"one"});
    ASSERT_TRUE(document.save_as("effect.particle").has_value());
    document.value_mut().text = "two";
    ASSERT_TRUE(document.save_as("effect.particle").has_value());
    document.value_mut().text = "three";
    // The same file by its absolute path. If the key were built from the path as written, this
    // save would open a second folder.
    ASSERT_TRUE(document.save_as(std::filesystem::current_path() / "effect.particle").has_value());
    std::filesystem::current_path(saved_cwd);

    EXPECT_EQ(document.path(), files / "effect.particle");
    // One entry means one key for both spellings.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "document-state"),
                            std::filesystem::directory_iterator()),
              1);
    // The save of "three" found "two" in the file, so the relative and the absolute path also
    // share the generation.
    EXPECT_EQ(read_text(backup_path(files / "effect.particle", 1)), "two\n");
}

TEST_F(DocumentTest, FailedSaveLeavesFileAndDocumentAsTheyWere) {
    struct Case {
        const char* name;
        std::filesystem::path target;
        // Sets up the obstacle after the files common to all cases are written; without captures,
        // so that it converts to a function pointer.
        void (*arrange)(const std::filesystem::path& target);
    };
    const Case cases[] = {
        {"missing parent folder", files / "missing" / "effect.particle",
         [](const std::filesystem::path&) {}},
        {"read-only file", files / "effect.particle",
         [](const std::filesystem::path& target) { ::chmod(target.c_str(), 0444); }},
        {"non-empty folder as the target", files / "taken",
         [](const std::filesystem::path& target) {
             std::filesystem::create_directory(target);
             write_text(target / "inside", "keep me");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path home = files / "home.particle";
        write_text(home, "on disk\n");
        // The document belongs to a different file than the target. That shows that a failed
        // `save_as` does not bind it to the new path.
        auto opened = NoteDocument::open(home);
        ASSERT_TRUE(opened.has_value());
        NoteDocument document = std::move(*opened);
        document.value_mut().text = "unsaved";
        // Written in each case, though it is the target in only one. It needs to be writable here,
        // which is why the loop ends by setting its mode back to 0644.
        write_text(files / "effect.particle", "old contents\n");
        c.arrange(c.target);
        // Listed after `arrange`, so that what the case itself created is not taken for a
        // leftover.
        const auto names_before = names_in(files);

        auto saved = document.save_as(c.target);
        ASSERT_FALSE(saved.has_value());
        EXPECT_TRUE(saved.error().text().starts_with("could not write file: "))
            << saved.error().text();
        EXPECT_TRUE(saved.error().error) << "the OS error travels inside";

        EXPECT_TRUE(document.edited());
        EXPECT_EQ(document.value(), Note{"unsaved"});
        // Still the text of home.particle. Had it moved on to "unsaved", the document would look
        // saved and the edit could be lost unnoticed.
        EXPECT_EQ(document.disk_text(), "on disk\n");
        EXPECT_EQ(document.snapshots().size(), 1u);
        EXPECT_EQ(document.path(), home);
        EXPECT_TRUE(document.watched());
        EXPECT_EQ(read_text(files / "effect.particle"), "old contents\n");
        // For the first case this also shows that the missing parent folder was not created along
        // the way.
        EXPECT_EQ(names_in(files), names_before) << "no temporary file is left";
        // True only for the case that targets a folder; its contents must survive the attempt to
        // save over it.
        if (std::filesystem::is_directory(c.target)) {
            EXPECT_EQ(read_text(c.target / "inside"), "keep me");
        }
        ::chmod((files / "effect.particle").c_str(), 0644);
    }
}

TEST_F(DocumentTest, SavingAReadOnlyFileIsRefusedWithAClearReason) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "read only\n");
    // Replacing a file by a rename needs write permission on its folder only, so a save working
    // that way would succeed despite this mode unless it looked at the mode itself.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    auto document = NoteDocument::open(target);
    ASSERT_TRUE(document.has_value());
    document->value_mut().text = "edited";
    const auto saved = document->save_as(target);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text(), "could not write file: file is read-only");
    EXPECT_EQ(read_text(target), "read only\n");
    EXPECT_TRUE(document->edited());
}

// What cannot be read as a document says why, and never blocks or fills memory.
TEST_F(DocumentTest, OpeningWhatIsNotARegularFileOrTooLargeSaysWhy) {
    const std::filesystem::path fifo = files / "fifo.particle";
    // No process writes to this pipe, so a plain open for reading would wait forever; the test
    // would then hang rather than fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path sparse = files / "sparse.particle";
    write_text(sparse, "");
    // One byte above the limit. Growing an empty file this way usually takes no disk space, as the
    // file system records a hole instead of writing zeros.
    std::filesystem::resize_file(sparse, document_state::max_file_size + 1);
    struct Case {
        std::filesystem::path path;
        const char* text;
    };
    // /dev/zero never reaches an end, so reading until one would fill memory. A folder keeps the
    // system's own message instead of the general one for what is not a regular file.
    const Case cases[] = {
        {fifo, "could not read file: not a regular file"},
        {"/dev/zero", "could not read file: not a regular file"},
        {files, "could not read file: Is a directory"},
        {sparse, "could not read file: file too large"},
    };
    for (const Case& c : cases) {
        const auto opened = NoteDocument::open(c.path);
        ASSERT_FALSE(opened.has_value()) << c.path;
        EXPECT_EQ(opened.error().text(), c.text);
    }
}

// A save whose backup cannot be made still saves, and says why there is no backup.
TEST_F(DocumentTest, SaveWithoutABackupSucceedsAndSaysWhy) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, "before\n");
    // With a plain file in this place no folder can be created below it, so the backup fails while
    // the target itself stays writable.
    write_text(data, "a plain file where the data folder should be");
    auto document = NoteDocument::open(target);
    ASSERT_TRUE(document.has_value());
    document->value_mut().text = "after";
    const auto saved = document->save_as(target);
    ASSERT_TRUE(saved.has_value()) << saved.error().text();
    // A missing backup is reported in the result of a successful save and not as an error, so a
    // caller has to look at `no_backup` even when the save went well.
    ASSERT_TRUE(saved->no_backup.has_value());
    EXPECT_NE(saved->no_backup->find("cannot create the backup folder"), std::string::npos)
        << *saved->no_backup;
    EXPECT_FALSE(saved->not_flushed.has_value());
    EXPECT_EQ(read_text(target), "after\n");
    EXPECT_FALSE(document->edited());

    // A new file has nothing to keep: no backup is no problem.
    const auto first = NoteDocument::create(Note{"x"}).save_as(files / "new.particle");
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->no_backup.has_value());
}

TEST_F(DocumentTest, SavingThroughALinkKeepsTheLinkAndBacksUpTheContents) {
    std::filesystem::create_directories(root / "real");
    write_text(root / "real" / "effect.particle", "first\n");
    // The link and the real file lie in different folders, so the save has to find the real one by
    // following the link.
    std::filesystem::create_symlink(root / "real" / "effect.particle", files / "link.particle");
    auto document = NoteDocument::open(files / "link.particle");
    ASSERT_TRUE(document.has_value());
    document->value_mut().text = "second";
    ASSERT_TRUE(document->save_as(files / "link.particle").has_value());
    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave "first" in the real one; this check and the next rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(files / "link.particle"));
    EXPECT_EQ(read_text(root / "real" / "effect.particle"), "second\n");
    EXPECT_EQ(read_text(backup_path(files / "link.particle", 1)), "first\n");
    EXPECT_EQ(document->path(), files / "link.particle");
}

// A process saving two large contents alternately is killed at random moments. Whatever the
// moment, the file holds one complete version and so does its backup. The child reports each
// finished save through a pipe; the parent lets it finish 0 to 2 saves and then kills it at a
// random point of the next one, so the kills land inside saves however slow the disk is.
TEST_F(DocumentTest, SavesSurviveSigkillAtAnyMoment) {
    const std::filesystem::path target = files / "effect.particle";
    const std::string first(2 * 1024 * 1024, 'a');
    // The two versions differ in letters, length and ending, so neither a mixture of them nor a
    // cut-off copy can equal either one.
    const std::string second = std::string(1536 * 1024 + 4099, 'b') + "tail";
    const std::string first_text = first + "\n";
    const std::string second_text = second + "\n";
    std::chrono::microseconds save_time{};
    {
        NoteDocument document = NoteDocument::create(Note{first});
        ASSERT_TRUE(document.save_as(target).has_value());
        const auto start = std::chrono::steady_clock::now();
        // Timed because it does the full work, including the backup that the first save had no
        // reason to make. An unedited document is still written, so nothing needs to be changed
        // for it.
        ASSERT_TRUE(document.save_as(target).has_value());  // the backup exists from now on
        save_time = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }

    // The fixed seed repeats the same draws in each run; the moments of the kills still vary with
    // the timing of the machine.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> saves_before_kill(0, 2);
    // The wait goes up to about two saves: with 10 ms for one save it lies between 0 and 21 ms.
    // The extra 1000 microseconds keep some spread when a save takes almost no time.
    std::uniform_int_distribution<std::int64_t> delay_us(0, 2 * save_time.count() + 1000);
    bool saw_first = false;
    bool saw_second = false;
    int kills = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // Whichever comes first ends the loop: the deadline on a slow disk, the 300 kills on a fast
    // one.
    while (std::chrono::steady_clock::now() < deadline && kills < 300) {
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            NoteDocument document = NoteDocument::create(Note{first});
            // The child starts with `second` and then alternates, so each save it repeats changes
            // the contents. It leaves this loop only through the kill or _exit, which ends it
            // without running the test program's exit handlers or returning into the test.
            for (bool use_first = false;; use_first = !use_first) {
                document.value_mut().text = use_first ? first : second;
                if (!document.save_as(target) || ::write(progress[1], "s", 1) != 1) {
                    ::_exit(3);
                }
            }
        }
        ::close(progress[1]);
        // The parent has closed its own writing end, so if the child dies, read returns 0 and the
        // ASSERT fails instead of waiting for a byte that never comes.
        for (int saves = saves_before_kill(random); saves > 0; --saves) {
            char done = 0;
            ASSERT_EQ(::read(progress[0], &done, 1), 1) << "the saving child failed";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // Also makes sure that the child is gone before the files are read, so no save can change
        // them during the checks.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        // kill succeeds even on a child that has exited but has not been waited for, so only the
        // status tells a real kill from a child that gave up with _exit(3).
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own";
        ++kills;

        const std::string file = read_text(target);
        ASSERT_TRUE(file == first_text || file == second_text)
            << "kill " << kills << ": file of " << file.size() << " bytes";
        saw_first = saw_first || file == first_text;
        // The file holds `first` before any child runs, so it takes `second` to show that a
        // child's save got through.
        saw_second = saw_second || file == second_text;
        const std::string backup = read_text(backup_path(target, 1));
        // Either version is accepted, even the one the file holds: when a child ends on `second`
        // and the next one begins by saving `second` again, the file and its backup are equal.
        ASSERT_TRUE(backup == first_text || backup == second_text)
            << "kill " << kills << ": backup of " << backup.size() << " bytes";
    }
    // A run with hardly any kills would prove little, so a machine too slow for five of them
    // within the deadline fails the test.
    EXPECT_GE(kills, 5);
    EXPECT_TRUE(saw_first && saw_second)
        << "the child never completed a save of both versions in " << kills << " runs";
}

}  // namespace
}  // namespace document_state_test
