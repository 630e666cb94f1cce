#include "document_state/recovery.h"
#include "document_state/recovery_keeper.h"
#include "document_state/recovery_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

namespace document_state_test {
namespace {

using document_state::backup_path;
using document_state::find_recovery;
using document_state::recovery_interval;
using document_state::recovery_path;
using document_state::RecoveryKeeper;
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

TEST_F(Recovery, TheCopyLiesBesideTheBackupsUnderTheFileName) {
    const std::filesystem::path file = files / "fountain.particle";
    EXPECT_EQ(recovery_path(file),
              backup_path(file, 1).parent_path() / "fountain.particle.recovery");
    EXPECT_EQ(recovery_path(file).parent_path().parent_path(), data / "document-state");

    // Keyed on the normalised path: the same file named two ways shares its copy, two files of
    // the same name in different folders do not.
    EXPECT_EQ(recovery_path(files / "sub" / ".." / "fountain.particle"), recovery_path(file));
    EXPECT_NE(recovery_path(root / "fountain.particle"), recovery_path(file));

    // A path without a file name keeps the backups' rule of a bare name.
    EXPECT_EQ(recovery_path("/").filename(), "recovery");
}

TEST_F(Recovery, AWriteMakesAPrivateFolderAndAPrivateCopy) {
    const std::filesystem::path copy = recovery_path(files / "a.particle");
    ASSERT_TRUE(write_recovery(copy, "first\n").has_value());
    EXPECT_EQ(read_text(copy), "first\n");
    EXPECT_EQ(mode_of(copy), 0600);
    EXPECT_EQ(mode_of(copy.parent_path()), 0700);
    EXPECT_EQ(mode_of(data / "document-state"), 0700);

    // A copy left with a wider mode (a first write cut short) is narrowed again.
    ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
    ASSERT_TRUE(write_recovery(copy, "second\n").has_value());
    EXPECT_EQ(read_text(copy), "second\n");
    EXPECT_EQ(mode_of(copy), 0600);
    for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path())) {
        EXPECT_EQ(entry.path(), copy) << "a temporary file was left behind";
    }
}

TEST_F(Recovery, AWriteNarrowsAnOpenFolderOfItsOwn) {
    // A backup folder made before copies were kept, with the usual 0755.
    const std::filesystem::path copy = recovery_path(files / "a.particle");
    std::filesystem::create_directories(copy.parent_path());
    ASSERT_EQ(::chmod(copy.parent_path().c_str(), 0777), 0);
    ASSERT_TRUE(write_recovery(copy, "text\n").has_value());
    EXPECT_EQ(mode_of(copy.parent_path()), 0700);
}

TEST_F(Recovery, AWriteRefusesAFolderThatIsALinkOrSomeoneElses) {
    const std::filesystem::path copy = recovery_path(files / "a.particle");
    const std::filesystem::path elsewhere = root / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(copy.parent_path().parent_path());
    std::filesystem::create_directory_symlink(elsewhere, copy.parent_path());
    EXPECT_FALSE(write_recovery(copy, "text\n").has_value());
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_FALSE(find_recovery(files / "a.particle").has_value());

    if (::geteuid() == 0) {  // only root can hand a folder to another user
        std::filesystem::remove(copy.parent_path());
        std::filesystem::create_directory(copy.parent_path());
        ASSERT_EQ(::chown(copy.parent_path().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(write_recovery(copy, "text\n").has_value());
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
}

TEST_F(Recovery, AWriteIntoAPlainFileFails) {
    // The data folder is a plain file: the write reports it instead of pretending.
    write_text(root / "not-a-folder", "x");
    ::setenv("XDG_DATA_HOME", (root / "not-a-folder").c_str(), 1);
    EXPECT_FALSE(write_recovery(recovery_path(files / "a.particle"), "text\n").has_value());
}

TEST_F(Recovery, RemovingTakesTheCopyAwayAndAMissingOneIsFine) {
    const std::filesystem::path copy = recovery_path(files / "a.particle");
    ASSERT_TRUE(write_recovery(copy, "text\n").has_value());
    remove_recovery(copy);
    EXPECT_FALSE(std::filesystem::exists(copy));
    remove_recovery(copy);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(Recovery, ACopyIsFoundWhenItIsNotOlderThanTheFile) {
    const std::filesystem::path file = files / "a.particle";
    const std::filesystem::path copy = recovery_path(file);
    EXPECT_FALSE(find_recovery(file).has_value());  // nothing written yet

    write_text(file, "on disk\n");
    ASSERT_TRUE(write_recovery(copy, "unsaved\n").has_value());
    struct Case {
        const char* what;
        std::time_t file_time;
        long file_nanoseconds;
        bool found;
    };
    const Case cases[] = {
        {"copy newer", 1'000'000, 0, true},
        {"same time", 2'000'000, 0, true},
        {"file newer by a nanosecond", 2'000'000, 1, false},
    };
    for (const Case& c : cases) {
        set_mtime(copy, 2'000'000);
        set_mtime(file, c.file_time, c.file_nanoseconds);
        const auto found = find_recovery(file);
        ASSERT_EQ(found.has_value(), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(found->copy, copy);
            EXPECT_EQ(found->text, "unsaved\n");
            EXPECT_EQ(found->written_at, std::chrono::system_clock::from_time_t(2'000'000));
        } else {
            // A stale copy is removed, so it cannot come back later.
            EXPECT_FALSE(std::filesystem::exists(copy)) << c.what;
        }
    }
}

TEST_F(Recovery, ACopyOfAMissingFileIsFound) {
    const std::filesystem::path file = files / "gone.particle";
    ASSERT_TRUE(write_recovery(recovery_path(file), "kept\n").has_value());
    const auto found = find_recovery(file);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->text, "kept\n");
}

TEST_F(Recovery, ACopyInAFolderOthersMayWriteIsNotTrusted) {
    const std::filesystem::path file = files / "a.particle";
    const std::filesystem::path copy = recovery_path(file);
    ASSERT_TRUE(write_recovery(copy, "planted?\n").has_value());
    ASSERT_EQ(::chmod(copy.parent_path().c_str(), 0777), 0);
    EXPECT_FALSE(find_recovery(file).has_value());
    EXPECT_TRUE(std::filesystem::exists(copy));  // not ours to judge: left alone
}

// A process writing two large copies alternately is killed at random moments. Whatever the
// moment, the copy is one of the two complete texts, or absent when none was written yet. The
// child reports each finished write through a pipe; the parent lets it finish 0 to 2 writes and
// kills it at a random point of the next one.
TEST_F(Recovery, AKilledWriteLeavesThePreviousCopyOrNone) {
    const std::filesystem::path copy = recovery_path(files / "a.particle");
    const std::string texts[2] = {std::string(2 * 1024 * 1024, 'a') + "\n",
                                  std::string(1536 * 1024 + 4099, 'b') + "tail\n"};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(write_recovery(copy, texts[0]).has_value());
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
                if (!write_recovery(copy, texts[n % 2]) || ::write(progress[1], "w", 1) != 1) {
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
        const std::string text = read_text(copy);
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

TEST(RecoveryWriter, AMovedWriterKeepsWorking) {
    JobLog log;
    RecoveryWriter first(log.job());
    RecoveryWriter second = std::move(first);
    second.write("/x/a.recovery", "text");
    second.wait_idle();
    EXPECT_EQ(log.taken().size(), 1u);
}

TEST_F(Recovery, TheDefaultWriterWritesAndRemovesRealCopies) {
    const std::filesystem::path copy = recovery_path(files / "a.particle");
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
        return {all.begin() + std::ptrdiff_t(before), all.end()};
    }

    JobLog log;
    RecoveryKeeper keeper;
    std::chrono::steady_clock::time_point now{};
    std::filesystem::path file = std::filesystem::path("/docs/a.particle");
};

TEST_F(Keeper, WritesEveryThirtySecondsWhileThereAreUnsavedChanges) {
    using Entries = std::vector<JobLog::Entry>;
    const std::filesystem::path copy = recovery_path(file);

    EXPECT_EQ(frame("disk\n"), Entries{});  // no change, nothing to keep
    EXPECT_EQ(frame("one\n"), Entries{});   // changes begin
    now += recovery_interval - 1ms;
    EXPECT_EQ(frame("one\n"), Entries{});
    now += 1ms;
    EXPECT_EQ(frame("one\n"), (Entries{{copy, "one\n"}}));

    // Written again when due even if unchanged, so that the copy stays newer than a file
    // another program changed meanwhile; a changed text waits for the next due time.
    now += recovery_interval;
    EXPECT_EQ(frame("one\n"), (Entries{{copy, "one\n"}}));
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
    EXPECT_EQ(frame("one\n"), (Entries{{recovery_path(file), "one\n"}}));
    now += recovery_interval;
    EXPECT_EQ(frame("one\n", "disk\n", other),
              (Entries{{recovery_path(file), std::nullopt}, {recovery_path(other), "one\n"}}));
}

TEST_F(Keeper, AnAdoptedCopyIsRemovedWhenTheChangesAreSaved) {
    using Entries = std::vector<JobLog::Entry>;
    const std::filesystem::path copy = recovery_path(file);
    adopt_recovery(keeper, copy);
    EXPECT_EQ(frame("restored\n"), Entries{});
    now += recovery_interval;
    EXPECT_EQ(frame("restored\n"), (Entries{{copy, "restored\n"}}));
    EXPECT_EQ(frame("restored\n", "restored\n"), (Entries{{copy, std::nullopt}}));

    // Adopting another copy gives up the previous one.
    adopt_recovery(keeper, copy);
    adopt_recovery(keeper, recovery_path("/docs/b.particle"));
    keeper.writer.wait_idle();
    EXPECT_EQ(log.taken().back(), (JobLog::Entry{copy, std::nullopt}));
}

TEST_F(Keeper, FinishingWritesAtOnceOrRemovesWhatThisSessionWrote) {
    const std::filesystem::path copy = recovery_path(file);
    // No periodic write was due yet: the close writes the changes itself.
    frame("unsaved\n");
    ASSERT_TRUE(finish_recovery(keeper, file, "unsaved\n", "disk\n").has_value());
    EXPECT_EQ(read_text(copy), "unsaved\n");
    EXPECT_EQ(mode_of(copy), 0600);

    // Saved meanwhile: the close removes the copy it wrote.
    ASSERT_TRUE(finish_recovery(keeper, file, "disk\n", "disk\n").has_value());
    EXPECT_FALSE(std::filesystem::exists(copy));

    // A copy another run left stays when this one closes without changes.
    ASSERT_TRUE(write_recovery(copy, "theirs\n").has_value());
    RecoveryKeeper fresh;
    ASSERT_TRUE(finish_recovery(fresh, file, "disk\n", "disk\n").has_value());
    EXPECT_EQ(read_text(copy), "theirs\n");
}

TEST_F(Keeper, FinishingWaitsForAWriteUnderWaySoTheLastTextWins) {
    const std::filesystem::path copy = recovery_path(file);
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
            auto written = write_recovery(path, text.value_or("a removal\n"));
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
    EXPECT_EQ(read_text(copy), "newest\n");
}

TEST_F(Keeper, FinishingReportsACopyThatCannotBeWritten) {
    write_text(root / "not-a-folder", "x");
    ::setenv("XDG_DATA_HOME", (root / "not-a-folder").c_str(), 1);
    EXPECT_FALSE(finish_recovery(keeper, file, "unsaved\n", "disk\n").has_value());
}

}  // namespace
}  // namespace document_state_test
