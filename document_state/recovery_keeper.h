#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "document_state/recovery_writer.h"

namespace document_state {

// How much unsaved work a crash may cost at most.
inline constexpr std::chrono::seconds recovery_interval{30};

// Keeps the recovery copy of one edited document in step with it, called once per frame: while
// the text differs from the file's it is written (on the writer's thread) every
// `recovery_interval`, even when unchanged, so the copy never looks older than a file another
// program changed meanwhile; once it no longer differs, the copy this session wrote or took over
// is removed. Copies left by other sessions are never touched.
struct RecoveryKeeper {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RecoveryWriter writer;
    // Where the time comes from; tests step it by hand.
    Clock clock = [] { return std::chrono::steady_clock::now(); };
    // The copy this session wrote or took over.
    std::optional<std::filesystem::path> owned;
    // When the next periodic write is due; none while the document has no unsaved changes.
    std::optional<std::chrono::steady_clock::time_point> due;
};

// The frame's step: `document` is the document's file (or the path it will be saved to), `text`
// its current text and `disk_text` the text of its file. Only hands work over; never waits.
void keep_recovery(RecoveryKeeper& keeper, const std::filesystem::path& document,
                   std::string_view text, std::string_view disk_text);

// Makes a copy found on disk this session's own, as if it had written it: it is removed once the
// changes are saved or dropped, and rewritten while they last.
void adopt_recovery(RecoveryKeeper& keeper, std::filesystem::path copy);

// The last step, on the caller's thread once the writer is done: writes the copy when the text
// differs from the file's, removes this session's copy when it does not.
std::expected<void, std::error_code> finish_recovery(RecoveryKeeper& keeper,
                                                     const std::filesystem::path& document,
                                                     std::string_view text,
                                                     std::string_view disk_text);

}  // namespace document_state
