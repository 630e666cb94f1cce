#include "document_state/recovery.h"
#include "document_state/recovery_keeper.h"
#include "document_state/recovery_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document_state/backups.h"
#include "document_state/file_io.h"
#include "tests/document_state_fixture.h"
#include "text/utf8.h"

namespace document_state_test {
namespace {

using document_state::backup_path;
using document_state::decode_recovery;
using document_state::encode_recovery;
using document_state::find_recoveries;
using document_state::recovery_interval;
using document_state::recovery_matches;
using document_state::recovery_path;
using document_state::recovery_source;
using document_state::RecoveryKeeper;
using document_state::RecoverySource;
using document_state::RecoveryWriter;
using document_state::remove_recovery;
using document_state::write_recovery;
using namespace std::chrono_literals;

using Recovery = TempFolder;

mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets a file's modification time to `seconds` since the epoch.
void set_mtime(const std::filesystem::path& path, std::time_t seconds, long nanoseconds = 0) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The owner ids of two editors, and of one that no longer runs.
constexpr std::string_view k_mine = "0123456789abcdef";
constexpr std::string_view k_gone = "00000000deadbeef";

// The text a copy keeps, without what it records of its source.
std::string copy_text(const std::filesystem::path& copy) {
    auto decoded = decode_recovery(read_text(copy));
    EXPECT_TRUE(decoded.has_value()) << copy;
    return decoded ? decoded->text : std::string();
}

// Writes `text` to `copy` as made from a document without a file.
bool write_plain(const std::filesystem::path& copy, std::string_view text) {
    return write_recovery(copy, RecoverySource{}, text).has_value();
}

TEST_F(Recovery, TheCopyLiesBesideTheBackupsUnderTheFileNameAndItsOwner) {
    const std::filesystem::path file = files / "fountain.particle";
    EXPECT_EQ(recovery_path(file, k_mine),
              backup_path(file, 1).parent_path() / "fountain.particle.0123456789abcdef.recovery");
    EXPECT_EQ(recovery_path(file, k_mine).parent_path().parent_path(), data / "document-state");
    EXPECT_NE(recovery_path(file, k_mine), recovery_path(file, k_gone));

    // Keyed on the normalised path: the same file named two ways shares its copy, two files of
    // the same name in different folders do not.
    EXPECT_EQ(recovery_path(files / "sub" / ".." / "fountain.particle", k_mine),
              recovery_path(file, k_mine));
    EXPECT_NE(recovery_path(root / "fountain.particle", k_mine), recovery_path(file, k_mine));

    // A path without a file name keeps the backups' rule of a bare name.
    EXPECT_EQ(recovery_path("/", k_mine).filename(), "0123456789abcdef.recovery");
}

// Every file can have a copy, however long its name: a name the file system would refuse is
// shortened, with a hash that keeps two long names apart.
TEST_F(Recovery, ALongFileNameStillGetsACopy) {
    for (const std::size_t length : {200u, 229u, 230u, 252u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 9, 'n') + ".particle";
        const std::filesystem::path file = files / name;
        write_text(file, "on disk\n");
        const std::filesystem::path copy = recovery_path(file, k_gone);
        EXPECT_LE(copy.filename().native().size(), 255u);
        ASSERT_TRUE(write_recovery(copy, recovery_source(file, "on disk\n"), "unsaved\n")) << copy;
        const auto found = find_recoveries(file, k_mine);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().text, "unsaved\n");

        // Another long name with the same beginning has a copy of its own.
        const std::filesystem::path other = files / (std::string(length - 9, 'n') + ".particlf");
        EXPECT_NE(recovery_path(other, k_gone).filename(), copy.filename());
    }
    // A multi-byte character is never cut in half.
    const std::filesystem::path accented = files / (std::string(251, 'a') + "\u00e9\u00e9");
    const std::string name = recovery_path(accented, k_mine).filename().native();
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(text::is_valid_utf8(name));
}

TEST_F(Recovery, AWriteMakesAPrivateFolderAndAPrivateCopy) {
    const std::filesystem::path copy = recovery_path(files / "a.particle", k_mine);
    ASSERT_TRUE(write_plain(copy, "first\n"));
    EXPECT_EQ(copy_text(copy), "first\n");
    EXPECT_EQ(mode_of(copy), 0600);
    EXPECT_EQ(mode_of(copy.parent_path()), 0700);
    EXPECT_EQ(mode_of(data / "document-state"), 0700);

    // A copy left with a wider mode (a first write cut short) is narrowed again.
    ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
    ASSERT_TRUE(write_plain(copy, "second\n"));
    EXPECT_EQ(copy_text(copy), "second\n");
    EXPECT_EQ(mode_of(copy), 0600);
    for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path())) {
        EXPECT_EQ(entry.path(), copy) << "a temporary file was left behind";
    }
}

TEST_F(Recovery, AWriteNarrowsAnOpenFolderOfItsOwn) {
    // A backup folder made before copies were kept, with the usual 0755.
    const std::filesystem::path copy = recovery_path(files / "a.particle", k_mine);
    std::filesystem::create_directories(copy.parent_path());
    ASSERT_EQ(::chmod(copy.parent_path().c_str(), 0777), 0);
    ASSERT_TRUE(write_plain(copy, "text\n"));
    EXPECT_EQ(mode_of(copy.parent_path()), 0700);
}

TEST_F(Recovery, AWriteRefusesAFolderThatIsALinkOrSomeoneElses) {
    const std::filesystem::path copy = recovery_path(files / "a.particle", k_mine);
    const std::filesystem::path elsewhere = root / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(copy.parent_path().parent_path());
    std::filesystem::create_directory_symlink(elsewhere, copy.parent_path());
    EXPECT_FALSE(write_plain(copy, "text\n"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_TRUE(find_recoveries(files / "a.particle", k_mine).empty());

    if (::geteuid() == 0) {  // only root can hand a folder to another user
        std::filesystem::remove(copy.parent_path());
        std::filesystem::create_directory(copy.parent_path());
        ASSERT_EQ(::chown(copy.parent_path().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(write_plain(copy, "text\n"));
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
}

// "document-state" holds every document's folder: whoever else may write it could swap a
// document's folder for one of their own. Copies refuse it as backups do.
TEST_F(Recovery, ASharedParentFolderIsRefused) {
    const std::filesystem::path file = files / "a.particle";
    const std::filesystem::path copy = recovery_path(file, k_gone);
    ASSERT_TRUE(write_plain(copy, "kept\n"));
    const std::filesystem::path parent = data / "document-state";
    ASSERT_EQ(::chmod(parent.c_str(), 0777), 0);
    EXPECT_FALSE(write_plain(recovery_path(file, k_mine), "text\n"));
    EXPECT_TRUE(find_recoveries(file, k_mine).empty());
    EXPECT_EQ(copy_text(copy), "kept\n");  // not ours to judge: left alone
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(parent.c_str(), 0700), 0);
        ASSERT_EQ(::chown(parent.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(write_plain(recovery_path(file, k_mine), "text\n"));
        EXPECT_TRUE(find_recoveries(file, k_mine).empty());
        ASSERT_EQ(::chown(parent.c_str(), 0, 0), 0);
    }
    ASSERT_EQ(::chmod(parent.c_str(), 0700), 0);
    EXPECT_EQ(find_recoveries(file, k_mine).size(), 1u);
}

TEST_F(Recovery, AWriteIntoAPlainFileFails) {
    // The data folder is a plain file: the write reports it instead of pretending.
    write_text(root / "not-a-folder", "x");
    ::setenv("XDG_DATA_HOME", (root / "not-a-folder").c_str(), 1);
    EXPECT_FALSE(write_plain(recovery_path(files / "a.particle", k_mine), "text\n"));
}

TEST_F(Recovery, RemovingTakesTheCopyAwayAndAMissingOneIsFine) {
    const std::filesystem::path copy = recovery_path(files / "a.particle", k_mine);
    ASSERT_TRUE(write_plain(copy, "text\n"));
    remove_recovery(copy);
    EXPECT_FALSE(std::filesystem::exists(copy));
    remove_recovery(copy);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(RecoveryCopyBytes, RecordTheSourceAndRefuseWhatCannotBeRead) {
    const RecoverySource source{document_state::FileIdentity{2049, 1234567}, 0x0123456789abcdefull};
    const auto decoded = decode_recovery(encode_recovery(source, "rate 5\n"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->source, source);
    EXPECT_EQ(decoded->text, "rate 5\n");
    EXPECT_EQ(decode_recovery(encode_recovery(RecoverySource{}, ""))->source, RecoverySource{});

    // An older version's copy: the text alone, no source.
    EXPECT_EQ(decode_recovery("rate 5\n")->text, "rate 5\n");
    EXPECT_FALSE(decode_recovery("rate 5\n")->source.has_value());

    const char* refused[] = {
        "rate 5\n\xff\n",
        "motestudio recovery\nfile none\ntext 0\n\nrate \xc3\n",
        "motestudio recovery\nfile none\ntext 0\nrate 5\n",
        "motestudio recovery\nfile 1\ntext 0\n\nrate 5\n",
        "motestudio recovery\nfile none\ntext zz\n\nrate 5\n",
        "motestudio recovery\ntext 0\n\nrate 5\n",
    };
    for (const char* bytes : refused) {
        EXPECT_FALSE(decode_recovery(bytes).has_value()) << bytes;
    }
}

// A copy is restored only over what it was made from: the same file with the same text.
TEST_F(Recovery, ACopyMatchesOnlyTheFileAndTextItWasMadeFrom) {
    const std::filesystem::path file = files / "a.particle";
    write_text(file, "rate 5\n");
    ASSERT_TRUE(write_recovery(recovery_path(file, k_gone), recovery_source(file, "rate 5\n"),
                               "rate 42\n"));
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string disk_text;  // the text the document now reads from the file
        bool matches;
    };
    const Case cases[] = {
        {"unchanged", [] {}, "rate 5\n", true},
        {"rewritten in place, other text", [&] { write_text(file, "rate 7\n"); }, "rate 7\n",
         false},
        // cp -p, tar, rsync -t: another file put in place, older than the copy.
        {"another file with the same text",
         [&] {
             write_text(files / "b.particle", "rate 5\n");
             set_mtime(files / "b.particle", 1'000'000);
             std::filesystem::rename(files / "b.particle", file);
         },
         "rate 5\n", false},
        {"gone", [&] { std::filesystem::remove(file); }, "", true},
    };
    for (const Case& c : cases) {
        write_text(file, "rate 5\n");
        ASSERT_TRUE(write_recovery(recovery_path(file, k_gone), recovery_source(file, "rate 5\n"),
                                   "rate 42\n"));
        c.change();
        const auto found = find_recoveries(file, k_mine);
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found.front().text, "rate 42\n") << c.what;
        EXPECT_EQ(recovery_matches(found.front(), file, c.disk_text), c.matches) << c.what;
        // Matching or not, finding a copy never removes it.
        EXPECT_TRUE(std::filesystem::exists(found.front().copy)) << c.what;
    }
    // An older version's copy, without a source, matches no file, only a missing one.
    document_state::RecoveryCopy unrecorded;
    write_text(file, "rate 5\n");
    EXPECT_FALSE(recovery_matches(unrecorded, file, "rate 5\n"));
    EXPECT_TRUE(recovery_matches(unrecorded, files / "gone.particle", ""));
}

TEST_F(Recovery, FindingListsTheCopiesOfEditorsThatAreGoneNewestFirst) {
    const std::filesystem::path file = files / "a.particle";
    EXPECT_TRUE(find_recoveries(file, k_mine).empty());  // nothing written yet

    document_state::RecoveryOwner running;
    ASSERT_TRUE(running.claim().has_value());
    ASSERT_TRUE(write_plain(recovery_path(file, running.id()), "running\n"));
    ASSERT_TRUE(write_plain(recovery_path(file, k_gone), "gone\n"));
    set_mtime(recovery_path(file, k_gone), 1'000'000);
    ASSERT_TRUE(write_plain(recovery_path(file, k_mine), "mine, let go\n"));
    set_mtime(recovery_path(file, k_mine), 2'000'000);
    // An older version's copy, named without an owner.
    const std::filesystem::path unowned =
        recovery_path(file, k_gone).parent_path() / "a.particle.recovery";
    write_text(unowned, "older version\n");
    set_mtime(unowned, 3'000'000);
    // Another document's file in the folder is none of its copies.
    write_text(recovery_path(file, k_gone).parent_path() / "b.particle.00000000deadbeef.recovery",
               "other\n");

    const auto found = find_recoveries(file, k_mine);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].copy, unowned);
    EXPECT_EQ(found[0].text, "older version\n");
    EXPECT_FALSE(found[0].source.has_value());
    EXPECT_EQ(found[1].text, "mine, let go\n");
    EXPECT_EQ(found[2].text, "gone\n");
    EXPECT_EQ(found[2].written_at, std::chrono::system_clock::from_time_t(1'000'000));

    // Once the running editor is gone, its copy is found too.
    running = document_state::RecoveryOwner();
    EXPECT_EQ(find_recoveries(file, k_mine).size(), 4u);
}

TEST_F(Recovery, AnUnreadableCopyIsFoundWithTheReasonAndKept) {
    const std::filesystem::path file = files / "a.particle";
    const std::filesystem::path copy = recovery_path(file, k_gone);
    ASSERT_TRUE(document_state::write_recovery_bytes(copy, "rate 42\n\xff\n"));
    const auto found = find_recoveries(file, k_mine);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().unreadable, "not UTF-8");
    EXPECT_EQ(read_text(copy), "rate 42\n\xff\n");
}

TEST_F(Recovery, ACopyInAFolderOthersMayWriteIsNotTrusted) {
    const std::filesystem::path file = files / "a.particle";
    const std::filesystem::path copy = recovery_path(file, k_gone);
    ASSERT_TRUE(write_plain(copy, "planted?\n"));
    ASSERT_EQ(::chmod(copy.parent_path().c_str(), 0777), 0);
    EXPECT_TRUE(find_recoveries(file, k_mine).empty());
    EXPECT_TRUE(std::filesystem::exists(copy));  // not ours to judge: left alone
}

TEST_F(Recovery, SettingACopyAsideKeepsItAmongTheBackupsAndOutOfTheWay) {
    const std::filesystem::path file = files / "a.particle";
    ASSERT_TRUE(write_plain(recovery_path(file, k_gone), "unsaved\n"));
    const auto found = find_recoveries(file, k_mine);
    ASSERT_EQ(found.size(), 1u);
    const auto aside = document_state::set_aside_recovery(found.front());
    ASSERT_TRUE(aside.has_value());
    EXPECT_EQ(aside->parent_path(), backup_path(file, 1).parent_path());
    EXPECT_EQ(copy_text(*aside), "unsaved\n");
    EXPECT_FALSE(std::filesystem::exists(found.front().copy));
    EXPECT_TRUE(find_recoveries(file, k_mine).empty());

    // A second copy of the same time set aside never replaces the first.
    ASSERT_TRUE(write_plain(recovery_path(file, k_gone), "again\n"));
    auto second = find_recoveries(file, k_mine).front();
    second.written_at = found.front().written_at;
    EXPECT_FALSE(document_state::set_aside_recovery(second).has_value());
    EXPECT_EQ(copy_text(*aside), "unsaved\n");
    EXPECT_TRUE(std::filesystem::exists(second.copy));
}

// Two editors on one file: the copies of each are its own, and a copy of an editor that still
// runs (another process, holding its lock) is never found, so never restored or removed by
// another; once the process is gone, it is.
TEST_F(Recovery, ARunningEditorsCopyIsItsOwnUntilItsProcessIsGone) {
    const std::filesystem::path file = files / "a.particle";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        document_state::RecoveryOwner owner;
        const bool ok = owner.claim().has_value() &&
                        document_state::mark_open(file, owner.id()) == false &&
                        write_plain(recovery_path(file, owner.id()), "theirs\n");
        if (!ok || ::write(ready[1], "r", 1) != 1) {
            ::_exit(3);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child editor failed";
    ::close(ready[0]);

    document_state::RecoveryOwner mine;
    ASSERT_TRUE(mine.claim().has_value());
    EXPECT_TRUE(document_state::mark_open(file, mine.id())) << "the other editor is not seen";
    EXPECT_TRUE(find_recoveries(file, mine.id()).empty());
    ASSERT_TRUE(write_plain(recovery_path(file, mine.id()), "mine\n"));

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const auto found = find_recoveries(file, mine.id());
    ASSERT_EQ(found.size(), 2u);
    std::vector<std::string> texts = {found[0].text, found[1].text};
    std::ranges::sort(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"mine\n", "theirs\n"}));
    EXPECT_FALSE(document_state::mark_open(file, mine.id())) << "a gone editor still counts";
}

// A process writing two large copies alternately is killed at random moments. Whatever the
// moment, the copy is one of the two complete texts, or absent when none was written yet. The
// child reports each finished write through a pipe; the parent lets it finish 0 to 2 writes and
// kills it at a random point of the next one.
TEST_F(Recovery, AKilledWriteLeavesThePreviousCopyOrNone) {
    const std::filesystem::path copy = recovery_path(files / "a.particle", k_mine);
    const std::string texts[2] = {std::string(2 * 1024 * 1024, 'a') + "\n",
                                  std::string(1536 * 1024 + 4099, 'b') + "tail\n"};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(write_plain(copy, texts[0]));
    const auto write_time = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);

    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> writes_before_kill(0, 2);
    std::uniform_int_distribution<std::int64_t> delay_us(0, 2 * write_time.count() + 1000);
    bool saw[2] = {false, false};
    bool saw_none = false;
    for (int kill = 0; kill < 60; ++kill) {
        if (kill % 4 == 0) {
            remove_recovery(copy);
        }
        const bool had_copy = std::filesystem::exists(copy);
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            for (int n = 0;; ++n) {
                if (!write_plain(copy, texts[n % 2]) || ::write(progress[1], "w", 1) != 1) {
                    ::_exit(3);
                }
            }
        }
        ::close(progress[1]);
        const int writes = writes_before_kill(random);
        for (int done = 0; done < writes; ++done) {
            char byte = 0;
            ASSERT_EQ(::read(progress[0], &byte, 1), 1) << "the writing child failed";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writing child stopped on its own";

        if (!std::filesystem::exists(copy)) {
            // Only possible when there was none before and no write of this round had finished.
            EXPECT_TRUE(!had_copy && writes == 0) << "kill " << kill << ": the copy is gone";
            saw_none = true;
            continue;
        }
        const std::string text = copy_text(copy);
        ASSERT_TRUE(text == texts[0] || text == texts[1])
            << "kill " << kill << ": a copy of " << text.size() << " bytes";
        saw[text == texts[1]] = true;
        // A kill right after a first copy's rename can leave it with the default mode for now,
        // but never where others could reach it.
        EXPECT_EQ(mode_of(copy.parent_path()), 0700);
    }
    EXPECT_TRUE(saw[0] && saw[1]) << "the child never finished both texts";
    (void)saw_none;  // depends on the timing of the kills; both outcomes are right
}

// Records the writer's jobs; `gate`, when set, holds each job until it is opened.
struct JobLog {
    struct Entry {
        std::filesystem::path copy;
        std::optional<std::string> text;
        bool operator==(const Entry&) const = default;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    std::optional<std::shared_future<void>> gate;
    std::promise<void> started;
    bool told_started = false;

    RecoveryWriter::Job job() {
        return [this](const std::filesystem::path& copy, const std::optional<std::string>& text) {
            std::optional<std::shared_future<void>> wait_for;
            {
                std::lock_guard lock(mutex);
                entries.push_back({copy, text});
                if (!told_started) {
                    told_started = true;
                    started.set_value();
                }
                wait_for = gate;
            }
            if (wait_for) {
                wait_for->wait();
            }
            // A copy named "fails" stands for one that cannot be written.
            return copy.filename() == "fails" ? std::make_error_code(std::errc::no_space_on_device)
                                              : std::error_code{};
        };
    }
    std::vector<Entry> taken() {
        std::lock_guard lock(mutex);
        return entries;
    }
};

TEST(RecoveryWriter, DoesTheJobsInOrderAndWaitsForThemOnRequest) {
    JobLog log;
    RecoveryWriter writer(log.job());
    writer.write("/x/a.recovery", "one");
    writer.remove("/x/b.recovery");
    writer.write("/x/c.recovery", "two");
    writer.wait_idle();
    const std::vector<JobLog::Entry> expected = {
        {"/x/a.recovery", "one"}, {"/x/b.recovery", std::nullopt}, {"/x/c.recovery", "two"}};
    EXPECT_EQ(log.taken(), expected);
}

TEST(RecoveryWriter, HandingOverNeverWaitsForAWriteUnderWay) {
    JobLog log;
    std::promise<void> open;
    log.gate = open.get_future().share();
    RecoveryWriter writer(log.job());
    writer.write("/x/a.recovery", "slow");
    log.started.get_future().wait();  // the writer is stuck inside the first job

    // These return although the writer cannot take them yet; of the two for one copy only the
    // last is done, as it settles what the copy holds.
    writer.write("/x/a.recovery", "stale");
    writer.write("/x/b.recovery", "b");
    writer.write("/x/a.recovery", "latest");
    EXPECT_EQ(log.taken().size(), 1u);

    open.set_value();
    writer.wait_idle();
    const std::vector<JobLog::Entry> expected = {
        {"/x/a.recovery", "slow"}, {"/x/b.recovery", "b"}, {"/x/a.recovery", "latest"}};
    EXPECT_EQ(log.taken(), expected);
}

TEST(RecoveryWriter, DroppingTheWriterFinishesWhatWasHandedOver) {
    JobLog log;
    std::promise<void> open;
    log.gate = open.get_future().share();
    {
        RecoveryWriter writer(log.job());
        writer.write("/x/a.recovery", "first");
        writer.write("/x/b.recovery", "second");
        log.started.get_future().wait();
        open.set_value();
    }
    EXPECT_EQ(log.taken().size(), 2u);
}

TEST(RecoveryWriter, AFailedJobIsReportedOnce) {
    JobLog log;
    RecoveryWriter writer(log.job());
    writer.write("/x/a.recovery", "fine");
    writer.wait_idle();
    EXPECT_FALSE(writer.take_failure().has_value());

    writer.write("/x/fails", "text");
    writer.write("/x/b.recovery", "fine");  // a later success does not hide it
    writer.wait_idle();
    EXPECT_EQ(writer.take_failure(), std::make_error_code(std::errc::no_space_on_device));
    EXPECT_FALSE(writer.take_failure().has_value());
}

TEST(RecoveryWriter, WakesAfterEachJobWithItsOutcomeAlreadyThere) {
    JobLog log;
    RecoveryWriter writer(log.job());
    std::promise<void> woken;
    writer.wake_with([&woken] { woken.set_value(); });
    writer.write("/x/fails", "text");
    ASSERT_EQ(woken.get_future().wait_for(5s), std::future_status::ready);
    // Whoever was woken finds the failure without waiting.
    EXPECT_EQ(writer.take_failure(), std::make_error_code(std::errc::no_space_on_device));
}

TEST(RecoveryWriter, AMovedWriterKeepsWorking) {
    JobLog log;
    RecoveryWriter first(log.job());
    RecoveryWriter second = std::move(first);
    second.write("/x/a.recovery", "text");
    second.wait_idle();
    EXPECT_EQ(log.taken().size(), 1u);
}

TEST_F(Recovery, TheDefaultWriterWritesAndRemovesRealCopies) {
    const std::filesystem::path copy = recovery_path(files / "a.particle", k_mine);
    RecoveryWriter writer;
    writer.write(copy, "text\n");
    writer.wait_idle();
    EXPECT_EQ(read_text(copy), "text\n");
    EXPECT_EQ(mode_of(copy), 0600);
    writer.remove(copy);
    writer.wait_idle();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(writer.take_failure().has_value());

    // The data folder is a plain file: the write fails and says so.
    write_text(root / "not-a-folder", "x");
    writer.write(root / "not-a-folder" / "document-state" / "a.recovery", "text\n");
    writer.wait_idle();
    EXPECT_EQ(writer.take_failure(), std::make_error_code(std::errc::not_a_directory));
}

// A keeper whose clock the test sets and whose writer only records what it is asked to do.
class Keeper : public TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        keeper.writer = RecoveryWriter(log.job());
        keeper.clock = [this] { return now; };
    }

    // One frame of a document at `document` whose text is `text` and whose file holds
    // `disk`; returns the jobs it handed over.
    std::vector<JobLog::Entry> frame(std::string_view text, std::string_view disk = "disk\n",
                                     const std::filesystem::path& document = {}) {
        const std::size_t before = log.taken().size();
        keep_recovery(keeper, document.empty() ? file : document, text, disk);
        keeper.writer.wait_idle();
        std::vector<JobLog::Entry> all = log.taken();
        std::vector<JobLog::Entry> taken(all.begin() + std::ptrdiff_t(before), all.end());
        for (JobLog::Entry& entry : taken) {
            if (entry.text) {
                auto decoded = decode_recovery(*entry.text);
                EXPECT_TRUE(decoded && decoded->source) << *entry.text;
                entry.text = decoded ? decoded->text : "";
            }
        }
        return taken;
    }

    // The copy this keeper writes for `document`.
    std::filesystem::path mine(const std::filesystem::path& document) const {
        return recovery_path(document, keeper.owner.id());
    }

    JobLog log;
    RecoveryKeeper keeper;
    std::chrono::steady_clock::time_point now{};
    std::filesystem::path file = std::filesystem::path("/docs/a.particle");
};

TEST_F(Keeper, WritesAChangedTextEveryThirtySecondsWhileThereAreUnsavedChanges) {
    using Entries = std::vector<JobLog::Entry>;
    const std::filesystem::path copy = mine(file);

    EXPECT_EQ(frame("disk\n"), Entries{});  // no change, nothing to keep
    EXPECT_EQ(frame("one\n"), Entries{});   // changes begin
    now += recovery_interval - 1ms;
    EXPECT_EQ(frame("one\n"), Entries{});
    now += 1ms;
    EXPECT_EQ(frame("one\n"), (Entries{{copy, "one\n"}}));

    // An unchanged text is not written again: the copy records what it was made from, so its
    // age says nothing. A changed text waits for the next due time.
    now += recovery_interval;
    EXPECT_EQ(frame("one\n"), Entries{});
    EXPECT_EQ(frame("two\n"), Entries{});
    now += recovery_interval - 1ms;
    EXPECT_EQ(frame("three\n"), Entries{});
    now += 1ms;
    EXPECT_EQ(frame("three\n"), (Entries{{copy, "three\n"}}));

    // Back to the file's text (a save, a reload or undoing): the copy goes at once.
    EXPECT_EQ(frame("disk\n"), (Entries{{copy, std::nullopt}}));
    EXPECT_EQ(frame("disk\n"), Entries{});

    // New changes wait a whole interval again.
    EXPECT_EQ(frame("four\n"), Entries{});
    now += recovery_interval;
    EXPECT_EQ(frame("four\n"), (Entries{{copy, "four\n"}}));
}

TEST_F(Keeper, NeverRemovesACopyItDidNotWrite) {
    // Another run's copy for this file, not restored: this session has nothing to remove.
    EXPECT_TRUE(frame("disk\n").empty());
    now += 10 * recovery_interval;
    EXPECT_TRUE(frame("disk\n").empty());
}

TEST_F(Keeper, FollowsTheDocumentToANewPath) {
    using Entries = std::vector<JobLog::Entry>;
    const std::filesystem::path other = "/docs/b.particle";
    frame("one\n");
    now += recovery_interval;
    EXPECT_EQ(frame("one\n"), (Entries{{mine(file), "one\n"}}));
    now += recovery_interval;
    EXPECT_EQ(frame("one\n", "disk\n", other),
              (Entries{{mine(file), std::nullopt}, {mine(other), "one\n"}}));
}

TEST_F(Keeper, AnAdoptedCopyIsRemovedWhenTheChangesAreSaved) {
    using Entries = std::vector<JobLog::Entry>;
    const std::filesystem::path copy = mine(file);
    adopt_recovery(keeper, copy);
    EXPECT_EQ(frame("restored\n"), Entries{});
    now += recovery_interval;
    EXPECT_EQ(frame("restored\n"), (Entries{{copy, "restored\n"}}));
    EXPECT_EQ(frame("restored\n", "restored\n"), (Entries{{copy, std::nullopt}}));

    // Adopting another copy gives up the previous one.
    adopt_recovery(keeper, copy);
    adopt_recovery(keeper, mine("/docs/b.particle"));
    keeper.writer.wait_idle();
    EXPECT_EQ(log.taken().back(), (JobLog::Entry{copy, std::nullopt}));
}

TEST_F(Keeper, FinishingWritesAtOnceOrRemovesWhatThisSessionWrote) {
    const std::filesystem::path copy = mine(file);
    // No periodic write was due yet: the close writes the changes itself.
    frame("unsaved\n");
    ASSERT_TRUE(finish_recovery(keeper, file, "unsaved\n", "disk\n").has_value());
    EXPECT_EQ(copy_text(copy), "unsaved\n");
    EXPECT_EQ(mode_of(copy), 0600);

    // Saved meanwhile: the close removes the copy it wrote.
    ASSERT_TRUE(finish_recovery(keeper, file, "disk\n", "disk\n").has_value());
    EXPECT_FALSE(std::filesystem::exists(copy));

    // A copy another run left stays when this one closes without changes.
    ASSERT_TRUE(write_plain(copy, "theirs\n"));
    RecoveryKeeper fresh;
    ASSERT_TRUE(finish_recovery(fresh, file, "disk\n", "disk\n").has_value());
    EXPECT_EQ(copy_text(copy), "theirs\n");
}

TEST_F(Keeper, FinishingWaitsForAWriteUnderWaySoTheLastTextWins) {
    // A real writer whose first job is held until the close has begun.
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::promise<void> started;
    RecoveryKeeper real;
    real.clock = [this] { return now; };
    real.writer = RecoveryWriter(
        [&](const std::filesystem::path& path, const std::optional<std::string>& text) {
            started.set_value();
            gate.wait();
            auto written = document_state::write_recovery_bytes(path, text.value_or("a removal\n"));
            return written ? std::error_code{} : written.error();
        });
    keep_recovery(real, file, "older\n", "disk\n");
    now += recovery_interval;
    keep_recovery(real, file, "older\n", "disk\n");
    started.get_future().wait();

    auto finishing = std::async(std::launch::async, [&] {
        return finish_recovery(real, file, "newest\n", "disk\n").has_value();
    });
    // While the older write is held, the close cannot be done. (Waiting here can only let a
    // faulty close slip through unnoticed on a slow machine, never fail a right one.)
    EXPECT_NE(finishing.wait_for(100ms), std::future_status::ready);
    open.set_value();
    EXPECT_TRUE(finishing.get());
    EXPECT_EQ(copy_text(recovery_path(file, real.owner.id())), "newest\n");
}

TEST_F(Keeper, FinishingReportsACopyThatCannotBeWritten) {
    write_text(root / "not-a-folder", "x");
    ::setenv("XDG_DATA_HOME", (root / "not-a-folder").c_str(), 1);
    EXPECT_FALSE(finish_recovery(keeper, file, "unsaved\n", "disk\n").has_value());
}

}  // namespace
}  // namespace document_state_test
