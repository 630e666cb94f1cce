#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "document_state/recovery.h"
#include "document_state/recovery_writer.h"

namespace document_state {

// How much unsaved work a crash may cost at most.
inline constexpr std::chrono::seconds recovery_interval{30};

// Keeps the recovery copy of one edited document in step with it, called once per frame: while
// the text differs from the file's, a changed text is written (on the writer's thread) at most
// every `recovery_interval`, to this editor's own copy, with what it was made from; once it no
// longer differs, the copy this session wrote or took over is removed. Copies of other editors
// are never touched.
struct RecoveryKeeper {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RecoveryWriter writer;
    // Names this editor's copies and marks them as a running editor's.
    RecoveryOwner owner;
    // Where the time comes from; tests step it by hand.
    Clock clock = [] { return std::chrono::steady_clock::now(); };
    // The copy this session wrote or took over.
    std::optional<std::filesystem::path> owned;
    // The text last handed over for `owned`; none when the copy holds something else.
    std::optional<std::string> written;
    // When the next periodic write is due; none while the document has no unsaved changes.
    std::optional<std::chrono::steady_clock::time_point> due;
};

// The frame's step: `document` is the document's file (or the path it will be saved to), `text`
// its current text and `disk_text` the text of its file. Only hands work over; never waits.
void keep_recovery(RecoveryKeeper& keeper, const std::filesystem::path& document,
                   std::string_view text, std::string_view disk_text);

// Makes a copy found on disk this session's own, as if it had written it: it is replaced by this
// editor's own copy at the next write, and removed once the changes are saved or dropped.
void adopt_recovery(RecoveryKeeper& keeper, std::filesystem::path copy);

// The last step, on the caller's thread once the writer is done: writes the copy when the text
// differs from the file's, removes this session's copy when it does not.
std::expected<void, std::error_code> finish_recovery(RecoveryKeeper& keeper,
                                                     const std::filesystem::path& document,
                                                     std::string_view text,
                                                     std::string_view disk_text);

// The document is about to be replaced by another: as `finish_recovery`, and a copy written
// stays for the document's file, to be restored when it is opened again; this session no longer
// owns it.
std::expected<void, std::error_code> leave_recovery(RecoveryKeeper& keeper,
                                                    const std::filesystem::path& document,
                                                    std::string_view text,
                                                    std::string_view disk_text);

}  // namespace document_state
