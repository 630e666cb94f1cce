#include "document_state/watch.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <thread>

#include "document_state/document.h"
#include "tests/document_state_fixture.h"

namespace document_state {

// Names in failure messages in place of raw bytes.
void PrintTo(PollResult result, std::ostream* out) {
    constexpr const char* names[] = {"Reloaded", "Conflict", "Unchanged"};
    *out << names[static_cast<int>(result)];
}

}  // namespace document_state

namespace document_state_test {
namespace {

using document_state::PollResult;
using document_state::Watcher;
using NoteDocument = document_state::Document<Note>;
using namespace std::chrono_literals;

// Long enough for inotify to deliver under sanitizers; events normally arrive within a
// millisecond.
constexpr auto k_settle = 300ms;
constexpr auto k_patience = 5s;

// Replaces the file the way careful programs do, so that the change arrives as one event.
void replace_text(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path incoming = path;
    incoming += ".incoming";
    write_text(incoming, text);
    std::filesystem::rename(incoming, path);
}

bool flag_raised_within(Watcher& watcher, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        if (watcher.take_change()) {
            return true;
        }
        std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Polls until something other than Unchanged comes back or the wait is over.
PollResult poll_within(NoteDocument& document, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        if (PollResult result = document.poll(); result != PollResult::Unchanged) {
            return result;
        }
        std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return PollResult::Unchanged;
}

using WatcherTest = TempFolder;

TEST_F(WatcherTest, RaisesTheFlagOnlyForChangesToTheWatchedName) {
    struct Case {
        const char* name;
        void (*act)(const std::filesystem::path& files);
        bool raises;
    };
    const Case cases[] = {
        {"rewrite", [](const std::filesystem::path& f) { write_text(f / "effect.particle", "x"); },
         true},
        {"metadata",
         [](const std::filesystem::path& f) { ::chmod((f / "effect.particle").c_str(), 0600); },
         true},
        {"rename onto the name",
         [](const std::filesystem::path& f) {
             write_text(f / "incoming", "x");
             std::filesystem::rename(f / "incoming", f / "effect.particle");
         },
         true},
        {"rename away from the name",
         [](const std::filesystem::path& f) {
             std::filesystem::rename(f / "effect.particle", f / "parked");
         },
         true},
        {"recreate after removal",
         [](const std::filesystem::path& f) {
             std::filesystem::remove(f / "effect.particle");
             write_text(f / "effect.particle", "x");
         },
         true},
        {"removal",
         [](const std::filesystem::path& f) { std::filesystem::remove(f / "effect.particle"); },
         false},
        {"read", [](const std::filesystem::path& f) { (void)read_text(f / "effect.particle"); },
         false},
        {"other file",
         [](const std::filesystem::path& f) { write_text(f / "other.particle", "x"); }, false},
        {"temporary file",
         [](const std::filesystem::path& f) {
             write_text(f / "effect.particle.new.0a1b2c3d", "x");
         },
         false},
        {"name differing in case",
         [](const std::filesystem::path& f) { write_text(f / "Effect.particle", "x"); }, false},
        {"name with the watched name as prefix",
         [](const std::filesystem::path& f) { write_text(f / "effect.particl", "x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(files);
        std::filesystem::create_directories(files);
        write_text(files / "effect.particle", "start");
        std::optional<Watcher> watcher = Watcher::create(files / "effect.particle");
        ASSERT_TRUE(watcher.has_value());
        c.act(files);
        // A change may arrive late on a loaded machine, so it gets the full patience; the
        // absence of one can only be judged after a while.
        EXPECT_EQ(flag_raised_within(*watcher, c.raises ? k_patience : k_settle), c.raises);
    }
}

// A name that is a symbolic link stands for the file the link leads to, in whatever folder that
// is: changes there count, and so does pointing the link (or a link on the way) elsewhere.
TEST_F(WatcherTest, FollowsTheFileThatSymbolicLinksLeadTo) {
    struct Case {
        const char* name;
        void (*act)(const std::filesystem::path& root);
        bool raises;
    };
    const Case cases[] = {
        {"target rewritten",
         [](const std::filesystem::path& r) { write_text(r / "real" / "e.particle", "x"); }, true},
        {"target replaced by a rename",
         [](const std::filesystem::path& r) {
             write_text(r / "real" / "incoming", "x");
             std::filesystem::rename(r / "real" / "incoming", r / "real" / "e.particle");
         },
         true},
        {"target's metadata",
         [](const std::filesystem::path& r) { ::chmod((r / "real" / "e.particle").c_str(), 0600); },
         true},
        {"link on the way pointed elsewhere",
         [](const std::filesystem::path& r) {
             std::filesystem::remove(r / "middle" / "hop.particle");
             std::filesystem::create_symlink("../real/other.particle",
                                             r / "middle" / "hop.particle");
         },
         true},
        {"other file beside the target",
         [](const std::filesystem::path& r) { write_text(r / "real" / "other.particle", "x"); },
         false},
        {"other file beside the link on the way",
         [](const std::filesystem::path& r) { write_text(r / "middle" / "e.particle", "x"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"other", "middle", "real"}) {
            std::filesystem::remove_all(root / folder);
            std::filesystem::create_directories(root / folder);
        }
        write_text(root / "real" / "e.particle", "start");
        write_text(root / "real" / "other.particle", "start");
        // other/link.particle -> middle/hop.particle -> real/e.particle, by relative links.
        std::filesystem::create_symlink("../middle/hop.particle", root / "other" / "link.particle");
        std::filesystem::create_symlink("../real/e.particle", root / "middle" / "hop.particle");
        std::optional<Watcher> watcher = Watcher::create(root / "other" / "link.particle");
        ASSERT_TRUE(watcher.has_value());
        c.act(root);
        EXPECT_EQ(flag_raised_within(*watcher, c.raises ? k_patience : k_settle), c.raises);
    }
}

// Once a link leads elsewhere, the new target is the watched file and the old one is not.
TEST_F(WatcherTest, ALinkPointedElsewhereIsFollowedToItsNewTarget) {
    std::filesystem::create_directories(root / "real");
    write_text(root / "real" / "first.particle", "one");
    write_text(root / "real" / "second.particle", "two");
    const std::filesystem::path link = files / "link.particle";
    std::filesystem::create_symlink("../real/first.particle", link);
    std::optional<Watcher> watcher = Watcher::create(link);
    ASSERT_TRUE(watcher.has_value());

    std::filesystem::remove(link);
    std::filesystem::create_symlink("../real/second.particle", link);
    ASSERT_TRUE(flag_raised_within(*watcher, k_patience));
    // The link's own events may still be arriving: let them, then start clean.
    std::this_thread::sleep_for(k_settle);
    (void)watcher->take_change();

    write_text(root / "real" / "second.particle", "changed");
    EXPECT_TRUE(flag_raised_within(*watcher, k_patience));
    std::this_thread::sleep_for(k_settle);
    (void)watcher->take_change();
    write_text(root / "real" / "first.particle", "changed");
    EXPECT_FALSE(flag_raised_within(*watcher, k_settle));
}

TEST_F(WatcherTest, CannotStartWithoutAFileNameOrAFolder) {
    EXPECT_FALSE(Watcher::create(files / "missing" / "effect.particle").has_value());
    EXPECT_FALSE(Watcher::create("/").has_value());
    EXPECT_FALSE(Watcher::create("").has_value());
    EXPECT_FALSE(Watcher::create(files / "..").has_value());
}

TEST_F(WatcherTest, WatchesTheWorkingDirectoryForABareName) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(files);
    std::optional<Watcher> watcher = Watcher::create("effect.particle");
    std::filesystem::current_path(saved);
    ASSERT_TRUE(watcher.has_value());
    write_text(files / "effect.particle", "x");
    EXPECT_TRUE(flag_raised_within(*watcher, k_patience));
}

TEST_F(WatcherTest, RearmRaisesAndTakingLowers) {
    std::optional<Watcher> watcher = Watcher::create(files / "effect.particle");
    ASSERT_TRUE(watcher.has_value());
    EXPECT_FALSE(watcher->take_change());
    watcher->rearm();
    EXPECT_TRUE(watcher->take_change());
    EXPECT_FALSE(watcher->take_change());
}

// Counts the wakes it was given, from any thread, and says when the first came.
struct WakeLog {
    std::atomic<int> count = 0;
    std::promise<void> first;

    document_state::Wake wake() {
        return [this] {
            if (count.fetch_add(1) == 0) {
                first.set_value();
            }
        };
    }
};

TEST_F(WatcherTest, AChangeWakesWithTheFlagAlreadyRaised) {
    for (const bool given_later : {false, true}) {
        SCOPED_TRACE(given_later ? "wake given after the start" : "wake given at the start");
        WakeLog log;
        std::optional<Watcher> watcher =
            given_later ? Watcher::create(files / "effect.particle")
                        : Watcher::create(files / "effect.particle",
                                          document_state::Removal::ignored, log.wake());
        ASSERT_TRUE(watcher.has_value());
        if (given_later) {
            watcher->wake_with(log.wake());
        }
        write_text(files / "effect.particle", "x");
        ASSERT_EQ(log.first.get_future().wait_for(k_patience), std::future_status::ready);
        // Whoever was woken finds the change.
        EXPECT_TRUE(watcher->take_change());
    }
}

TEST_F(WatcherTest, RearmingWakesNobody) {
    WakeLog log;
    std::optional<Watcher> watcher =
        Watcher::create(files / "effect.particle", document_state::Removal::ignored, log.wake());
    ASSERT_TRUE(watcher.has_value());
    watcher->rearm();
    std::this_thread::sleep_for(k_settle);
    EXPECT_EQ(log.count, 0);
}

TEST_F(WatcherTest, DroppingStopsPromptlyEvenWhileEventsArrive) {
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        for (int i = 0; writing; ++i) {
            write_text(files / "effect.particle", std::to_string(i));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        std::optional<Watcher> watcher = Watcher::create(files / "effect.particle");
        ASSERT_TRUE(watcher.has_value());
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    writing = false;
    writer.join();
    EXPECT_LT(elapsed, 5s) << "a watcher's thread did not stop when dropped";
}

using PollTest = TempFolder;

struct OpenedNote {
    std::filesystem::path path;
    NoteDocument document;
};

OpenedNote open_note(const std::filesystem::path& folder, std::string_view text) {
    const std::filesystem::path path = folder / "effect.particle";
    write_text(path, text);
    auto opened = NoteDocument::open(path);
    EXPECT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->watched());
    return {path, std::move(*opened)};
}

TEST_F(PollTest, ExternalRewriteReloadsADocumentWithoutUnsavedContent) {
    struct Case {
        const char* name;
        void (*touch)(NoteDocument&);
    };
    const Case cases[] = {
        {"untouched", [](NoteDocument&) {}},
        {"write access only", [](NoteDocument& d) { (void)d.value_mut(); }},
        {"edited back to the file's text",
         [](NoteDocument& d) {
             d.value_mut().text = "changed";
             d.value_mut().text = "one";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [path, document] = open_note(files, "one\n");
        document.value_mut().text = "two";
        ASSERT_TRUE(document.save_as(path).has_value());  // two versions now
        document.value_mut().text = "one";
        ASSERT_TRUE(document.save_as(path).has_value());
        ASSERT_EQ(document.snapshots().size(), 3u);
        c.touch(document);

        // Replaced in one step: a rewrite in place can be read half done.
        replace_text(path, "external\n\n");
        EXPECT_EQ(poll_within(document, k_patience), PollResult::Reloaded);
        EXPECT_EQ(document.value(), Note{"external"});
        EXPECT_EQ(document.disk_text(), "external\n");
        EXPECT_FALSE(document.edited());
        ASSERT_EQ(document.snapshots().size(), 1u);
        EXPECT_EQ(document.snapshots().back(), Note{"external"});
        EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);
    }
}

// Every late event of a rewrite finds the bytes already read: the file is followed once, whether
// its text is in canonical form or not, and whether or not the document has unsaved edits.
TEST_F(PollTest, BytesAlreadyReadAreNoChangeAtLaterEvents) {
    struct Case {
        const char* name;
        const char* file;
        bool edited;
        PollResult first;
    };
    const Case cases[] = {
        {"canonical", "external\n", false, PollResult::Reloaded},
        {"extra blank lines", "external\n\n\n", false, PollResult::Reloaded},
        {"no final newline", "external", false, PollResult::Reloaded},
        {"against unsaved edits", "external\n\n", true, PollResult::Conflict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [path, document] = open_note(files, "one\n");
        if (c.edited) {
            document.value_mut().text = "mine";
        }
        // The flag is raised by hand, so that no real event decides what a poll sees.
        replace_text(path, c.file);
        document.look_again();
        EXPECT_EQ(document.poll(), c.first);
        for (int later = 0; later < 3; ++later) {
            document.look_again();
            EXPECT_EQ(document.poll(), PollResult::Unchanged);
        }
        EXPECT_EQ(document.value(), Note{c.edited ? "mine" : "external"});
        EXPECT_EQ(document.snapshots().size(), 1u);
    }
}

// Bytes seen once are still a change when they come back after a save put others in the file.
TEST_F(PollTest, EarlierBytesReturningAfterASaveReload) {
    auto [path, document] = open_note(files, "one\n\n");
    document.value_mut().text = "two";
    ASSERT_TRUE(document.save_as(path).has_value());
    replace_text(path, "one\n\n");
    document.look_again();
    EXPECT_EQ(document.poll(), PollResult::Reloaded);
    EXPECT_EQ(document.value(), Note{"one"});
}

// A file whose text is not in the canonical form is still the same file when it is written
// again with the same bytes: no second reload, which the editor would take as a change.
TEST_F(PollTest, RewritingTheSameBytesAfterAReloadIsNoChange) {
    auto [path, document] = open_note(files, "one\n");
    replace_text(path, "external\n\n");
    ASSERT_EQ(poll_within(document, k_patience), PollResult::Reloaded);
    ASSERT_EQ(document.disk_text(), "external\n");

    replace_text(path, "external\n\n");
    EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);
    EXPECT_EQ(document.snapshots().size(), 1u);

    // Opening a file in a form of its own is the same.
    auto [other, opened] = open_note(files, "first\n\n");
    replace_text(other, "first\n\n");
    EXPECT_EQ(poll_within(opened, k_settle), PollResult::Unchanged);
}

TEST_F(PollTest, UnsavedEditsGiveOneConflictAndSurvive) {
    auto [path, document] = open_note(files, "one\n");
    document.value_mut().text = "mine";
    replace_text(path, "theirs\n");
    EXPECT_EQ(poll_within(document, k_patience), PollResult::Conflict);
    EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);
    EXPECT_EQ(document.value(), Note{"mine"});
    EXPECT_TRUE(document.edited());
    EXPECT_EQ(document.disk_text(), "one\n");
    EXPECT_EQ(document.snapshots().size(), 1u);

    // Saving now overwrites their version, which the backup keeps.
    ASSERT_TRUE(document.save_as(path).has_value());
    EXPECT_EQ(read_text(path), "mine\n");
    EXPECT_EQ(read_text(document_state::backup_path(path, 1)), "theirs\n");
    EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);
}

TEST_F(PollTest, OwnSavesNeverReloadOrConflict) {
    NoteDocument document = NoteDocument::create(Note{"start"});
    const std::filesystem::path path = files / "effect.particle";
    for (int i = 0; i < 20; ++i) {
        document.value_mut().text = "version " + std::to_string(i);
        ASSERT_TRUE(document.save_as(path).has_value());
        (void)document.value_mut();  // the editor takes write access every frame
        EXPECT_EQ(document.poll(), PollResult::Unchanged);
    }
    EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);
    EXPECT_EQ(document.snapshots().size(), 21u);
}

// The rewrites replace the file in one step: a poll between the truncation and the writing of a
// rewrite in place would read an empty file, which is a change.
TEST_F(PollTest, SameBytesAreNoChangeButNonCanonicalBytesReload) {
    auto [path, document] = open_note(files, "one\n");
    replace_text(path, "one\n");
    EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);

    replace_text(path, "one\n\n");
    EXPECT_EQ(poll_within(document, k_patience), PollResult::Reloaded);
    EXPECT_EQ(document.value(), Note{"one"});
    EXPECT_EQ(document.disk_text(), "one\n");
}

// A document opened through a symbolic link follows the file the link leads to: a rewrite by
// another program reloads it, or raises the conflict over unsaved edits.
TEST_F(PollTest, ADocumentOpenedThroughALinkFollowsItsTarget) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "unsaved edits" : "clean");
        std::filesystem::remove_all(root / "real");
        std::filesystem::remove_all(root / "other");
        std::filesystem::create_directories(root / "real");
        std::filesystem::create_directories(root / "other");
        write_text(root / "real" / "e.particle", "one\n");
        std::filesystem::create_symlink("../real/e.particle", root / "other" / "link.particle");
        auto document = NoteDocument::open(root / "other" / "link.particle");
        ASSERT_TRUE(document.has_value());
        if (edited) {
            document->value_mut().text = "mine";
        }
        replace_text(root / "real" / "e.particle", "theirs\n");
        EXPECT_EQ(poll_within(*document, k_patience),
                  edited ? PollResult::Conflict : PollResult::Reloaded);
        EXPECT_EQ(document->value(), Note{edited ? "mine" : "theirs"});
    }
}

TEST_F(PollTest, RemovalIsIgnoredAndRecreationReloads) {
    auto [path, document] = open_note(files, "one\n");
    std::filesystem::remove(path);
    EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);
    EXPECT_EQ(document.value(), Note{"one"});

    replace_text(path, "two\n");  // created complete: never read empty
    EXPECT_EQ(poll_within(document, k_patience), PollResult::Reloaded);
    EXPECT_EQ(document.value(), Note{"two"});
}

TEST_F(PollTest, TheDocumentsWakeFollowsItToTheFileItIsSavedAs) {
    auto [path, document] = open_note(files, "one\n");
    WakeLog log;
    document.wake_with(log.wake());
    const std::filesystem::path other = files / "other.particle";
    ASSERT_TRUE(document.save_as(other).has_value());
    replace_text(other, "external\n");
    ASSERT_EQ(log.first.get_future().wait_for(k_patience), std::future_status::ready);
    EXPECT_EQ(document.poll(), PollResult::Reloaded);
}

TEST_F(PollTest, BurstOfRewritesEndsWithTheLastOne) {
    auto [path, document] = open_note(files, "start\n");
    std::atomic<bool> done = false;
    std::thread writer([&path, &done] {
        for (int i = 0; i < 1000; ++i) {
            write_text(path, "rewrite " + std::to_string(i) + "\n");
        }
        done = true;
    });
    while (!done) {  // the editor keeps polling meanwhile
        (void)document.poll();
        std::this_thread::sleep_for(1ms);
    }
    const auto deadline = std::chrono::steady_clock::now() + k_patience;
    while (document.value() != Note{"rewrite 999"} && std::chrono::steady_clock::now() < deadline) {
        (void)document.poll();
        std::this_thread::sleep_for(2ms);
    }
    writer.join();
    EXPECT_EQ(document.value(), Note{"rewrite 999"});
    EXPECT_FALSE(document.edited());
    EXPECT_EQ(document.snapshots().size(), 1u);
}

// The file turns unreadable (a link into a folder that does not exist yet). Making it readable
// again happens in a folder that could not be watched, so no event tells the watcher: only the
// retry finds it.
TEST_F(PollTest, UnreadableFileIsRetriedAtEveryPoll) {
    auto [path, document] = open_note(files, "one\n");
    const std::filesystem::path elsewhere = root / "elsewhere";
    std::filesystem::remove(path);
    std::filesystem::create_symlink(elsewhere / "target", path);

    // The link's creation is seen; reading fails.
    std::this_thread::sleep_for(k_settle);
    EXPECT_EQ(document.poll(), PollResult::Unchanged);
    EXPECT_EQ(document.poll(), PollResult::Unchanged);
    EXPECT_EQ(document.value(), Note{"one"});

    std::filesystem::create_directories(elsewhere);
    write_text(elsewhere / "target", "two\n");
    // Polled until it shows: on a loaded machine the link's own event may come only now.
    EXPECT_EQ(poll_within(document, k_patience), PollResult::Reloaded);
    EXPECT_EQ(document.value(), Note{"two"});
}

// The file turns into something that would block a reader or never end. Polls return at once
// and keep retrying; once the file is a plain file again it is reloaded.
TEST_F(PollTest, WhatIsNotARegularFileOrTooLargeNeverBlocksAPoll) {
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path& target);
    };
    const Case cases[] = {
        {"FIFO", [](const std::filesystem::path& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
        {"endless device",
         [](const std::filesystem::path& t) { std::filesystem::create_symlink("/dev/zero", t); }},
        {"folder", [](const std::filesystem::path& t) { std::filesystem::create_directory(t); }},
        {"file over the limit",
         [](const std::filesystem::path& t) {
             write_text(t, "");
             std::filesystem::resize_file(t, document_state::max_file_size + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [path, document] = open_note(files, "one\n");
        const std::filesystem::path elsewhere = root / "elsewhere";
        std::filesystem::remove_all(elsewhere);
        std::filesystem::create_directories(elsewhere);
        c.make(elsewhere / "target");
        std::filesystem::remove(path);
        std::filesystem::create_symlink(elsewhere / "target", path);

        std::this_thread::sleep_for(k_settle);
        EXPECT_EQ(document.poll(), PollResult::Unchanged);
        EXPECT_EQ(document.poll(), PollResult::Unchanged);
        EXPECT_EQ(document.value(), Note{"one"});

        std::filesystem::remove_all(elsewhere / "target");
        write_text(elsewhere / "target", "two\n");
        EXPECT_EQ(poll_within(document, k_patience), PollResult::Reloaded);
        EXPECT_EQ(document.value(), Note{"two"});
    }
}

TEST_F(PollTest, ContentsThePayloadRejectsAreLeftAlone) {
    auto [path, document] = open_note(files, "one\n");
    // Replaced in one step, so that no poll reads the file empty halfway.
    replace_text(path, "!broken");
    EXPECT_EQ(poll_within(document, k_settle), PollResult::Unchanged);
    EXPECT_EQ(document.value(), Note{"one"});
    replace_text(path, "fixed\n");
    EXPECT_EQ(poll_within(document, k_patience), PollResult::Reloaded);
    EXPECT_EQ(document.value(), Note{"fixed"});
}

}  // namespace
}  // namespace document_state_test
