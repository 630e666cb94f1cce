#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "document_state/backups.h"
#include "document_state/errors.h"
#include "document_state/file_format.h"
#include "document_state/file_io.h"
#include "document_state/wake.h"
#include "document_state/watch.h"

namespace document_state {

// What `Document::poll` found.
enum class PollResult {
    Reloaded,   // the file changed, the document had no unsaved change and now holds the file
    Conflict,   // the file changed while the document had unsaved changes; nothing was touched
    Unchanged,  // nothing to do
};

// What a successful save has to say: the file holds the new text, but something around it went
// wrong.
struct SaveReport {
    std::optional<std::string> no_backup;    // why the previous contents were not kept
    std::optional<std::string> not_flushed;  // why the save might not outlast a power loss
};

// Counts the changes of a document's value or file text. Assigning one document over another
// counts as a change too (the count goes past both), so a count seen before never comes back
// for the same variable, whichever document it then holds.
struct Revision {
    std::uint64_t count = 0;

    Revision() = default;
    Revision(const Revision&) = default;
    Revision(Revision&&) = default;
    Revision& operator=(const Revision& other) {
        count = std::max(count, other.count) + 1;
        return *this;
    }
    Revision& operator=(Revision&& other) { return *this = other; }
};

// One payload kept in step with its file: loaded with `open`, saved atomically with a backup of
// the previous contents, and reloaded by `poll` when another program changes the file.
template <HasFileFormat T>
class Document {
  public:
    using Format = FileFormat<T>;
    using LoadError = typename Format::LoadError;

    // A document holding `value`, not bound to a file until its first `save_as`.
    static Document create(T value) {
        std::string text = Format::store(value);
        return Document(std::move(value), std::move(text), std::nullopt);
    }

    // The document of the file at `path`. The path is kept as given (not made absolute).
    static std::expected<Document, OpenError<LoadError>> open(const std::filesystem::path& path) {
        auto bytes = read_file(path);
        if (!bytes) {
            return std::unexpected(OpenError<LoadError>::from_os(bytes.error()));
        }
        auto loaded = Format::load(*bytes, path);
        if (!loaded) {
            return std::unexpected(OpenError<LoadError>::from_load(std::move(loaded.error())));
        }
        std::string text = Format::store(*loaded);
        Document document(std::move(*loaded), std::move(text), path);
        document.file_bytes_ = std::move(*bytes);
        document.watcher_ = Watcher::create(path);
        return document;
    }

    // Saves to `path` and binds the document to it, with a fresh watcher. On failure the
    // document is unchanged.
    std::expected<SaveReport, SaveError> save_as(const std::filesystem::path& path) {
        auto written = write_to(path);
        if (!written) {
            return std::unexpected(SaveError{written.error().code, written.error().message()});
        }
        path_ = path;
        watcher_.reset();  // stop the old watcher before its successor starts
        watcher_ = Watcher::create(path, Removal::ignored, wake_);
        return std::move(*written);
    }

    // The save step: keep the file's previous contents as a backup, then write the value's text
    // atomically. On failure nothing in the document changes. A missing backup or a folder
    // that could not be flushed does not fail the save; the report says what happened.
    std::expected<SaveReport, WriteError> write_to(const std::filesystem::path& path) {
        std::string text = Format::store(value_);
        SaveReport report;
        report.no_backup = rotate_backups(path, backups_);
        auto written = write_atomic(path, text);
        if (!written) {
            return std::unexpected(std::move(written.error()));
        }
        report.not_flushed = std::move(written->not_flushed);
        ++revision_.count;
        file_bytes_ = text;
        disk_text_ = std::move(text);
        if (edited_) {
            edited_ = false;
            // Edits undone by hand give the same text and add no version.
            if (disk_text_ != Format::store(snapshots_.back())) {
                snapshots_.push_back(value_);
            }
        }
        return report;
    }

    // Looks at the file when the watcher saw a change. A document without unsaved changes in
    // content is reloaded; unsaved edits are never overwritten and give `Conflict` once. Bytes
    // already seen are no change, so late events of one rewrite never reload twice.
    PollResult poll() {
        if (!watcher_ || !watcher_->take_change()) {
            return PollResult::Unchanged;
        }
        auto bytes = read_file(*path_);
        if (!bytes) {
            watcher_->rearm();  // the file may be in the middle of being replaced
            return PollResult::Unchanged;
        }
        // A file holding text of its own form (not the canonical one) would otherwise reload
        // again at every later event, even without a change.
        if (*bytes == file_bytes_ || *bytes == disk_text_) {
            file_bytes_ = std::move(*bytes);
            return PollResult::Unchanged;
        }
        file_bytes_ = std::move(*bytes);
        // Write access alone is no edit: what counts is whether the text differs from the file's.
        if (edited_ && Format::store(value_) != disk_text_) {
            return PollResult::Conflict;
        }
        auto loaded = Format::load(file_bytes_, *path_);
        if (!loaded) {
            return PollResult::Unchanged;  // keep what we have until the file changes again
        }
        value_ = std::move(*loaded);
        ++revision_.count;
        disk_text_ = Format::store(value_);
        snapshots_.clear();
        snapshots_.push_back(value_);
        edited_ = false;
        return PollResult::Reloaded;
    }

    const T& value() const { return value_; }

    // Write access; marks the document as edited whether or not the caller changes anything.
    T& value_mut() {
        edited_ = true;
        ++revision_.count;
        return value_;
    }

    // Has `wake` called whenever the watcher sees a change of the file, now and after every
    // later `save_as`. A document is given one wake in its life: later calls change nothing.
    void wake_with(const Wake& wake) {
        if (wake_ || !wake) {
            return;
        }
        wake_ = wake;
        if (watcher_) {
            watcher_->wake_with(wake_);
        }
    }

    // Makes the next `poll` read the file as if the watcher had seen a change.
    void look_again() {
        if (watcher_) {
            watcher_->rearm();
        }
    }

    // Committed versions, oldest first; the last one is the version in the file. Besides the
    // document itself (a save adds a version only when its text differs from the last), only
    // tests read them: the editor's undo keeps a history of its own.
    const std::deque<T>& snapshots() const { return snapshots_; }
    bool edited() const { return edited_; }
    // Goes up whenever the value may have changed (write access) or the file's text changed, so
    // that a caller can keep what it derives from them until it does.
    std::uint64_t revision() const { return revision_.count; }
    // The `store` text of the version last read from or written to the file.
    const std::string& disk_text() const { return disk_text_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }
    // Backup generations kept at each save.
    std::size_t backups() const { return backups_; }
    bool watched() const { return watcher_.has_value(); }

  private:
    Document(T value, std::string disk_text, std::optional<std::filesystem::path> path)
        : value_(std::move(value)), disk_text_(std::move(disk_text)), path_(std::move(path)) {
        snapshots_.push_back(value_);
    }

    T value_;
    std::deque<T> snapshots_;
    bool edited_ = false;
    std::string disk_text_;
    // The bytes the file held when last read or written, in whatever form it was written.
    std::string file_bytes_;
    std::optional<std::filesystem::path> path_;
    std::size_t backups_ = 1;
    std::optional<Watcher> watcher_;
    Wake wake_;
    Revision revision_;
};

}  // namespace document_state
