#include "document_state/recovery_keeper.h"

#include <utility>

namespace document_state {

void keep_recovery(RecoveryKeeper& keeper, const std::filesystem::path& document,
                   std::string_view text, std::string_view disk_text) {
    if (text == disk_text) {
        keeper.due.reset();
        if (keeper.owned) {
            keeper.writer.remove(std::move(*keeper.owned));
            keeper.owned.reset();
            keeper.written.reset();
        }
        return;
    }
    const auto now = keeper.clock();
    if (!keeper.due) {
        keeper.due = now + recovery_interval;  // the changes have just begun
        return;
    }
    if (now < *keeper.due) {
        return;
    }
    keeper.due = now + recovery_interval;
    // The copy follows the document: a document without a file is keyed on the path it will be
    // saved to, which the user may have changed since the last write.
    std::filesystem::path copy = recovery_path(document, keeper.owner.id());
    if (keeper.owned == copy && keeper.written == text) {
        return;  // the copy holds this text already
    }
    // Marks the copy as a running editor's before it exists; a failure shows in the write.
    (void)keeper.owner.claim();
    std::string bytes = encode_recovery(recovery_source(document, disk_text), text);
    if (keeper.owned && *keeper.owned != copy) {
        keeper.writer.remove(std::move(*keeper.owned));
    }
    keeper.owned = copy;
    keeper.written = std::string(text);
    keeper.writer.write(std::move(copy), std::move(bytes));
}

void adopt_recovery(RecoveryKeeper& keeper, std::filesystem::path copy) {
    if (keeper.owned && *keeper.owned != copy) {
        keeper.writer.remove(std::move(*keeper.owned));
    }
    keeper.owned = std::move(copy);
    keeper.written.reset();
}

std::expected<void, std::error_code> finish_recovery(RecoveryKeeper& keeper,
                                                     const std::filesystem::path& document,
                                                     std::string_view text,
                                                     std::string_view disk_text) {
    // A write still under way must not land after this one.
    keeper.writer.wait_idle();
    keeper.due.reset();
    if (text == disk_text) {
        if (keeper.owned) {
            remove_recovery(*keeper.owned);
        }
        keeper.owned.reset();
        keeper.written.reset();
        return {};
    }
    (void)keeper.owner.claim();
    const std::filesystem::path copy = recovery_path(document, keeper.owner.id());
    if (auto written = write_recovery(copy, recovery_source(document, disk_text), text); !written) {
        return written;
    }
    if (keeper.owned && *keeper.owned != copy) {
        remove_recovery(*keeper.owned);
    }
    keeper.owned = copy;
    keeper.written = std::string(text);
    return {};
}

std::expected<void, std::error_code> leave_recovery(RecoveryKeeper& keeper,
                                                    const std::filesystem::path& document,
                                                    std::string_view text,
                                                    std::string_view disk_text) {
    auto finished = finish_recovery(keeper, document, text, disk_text);
    keeper.owned.reset();
    keeper.written.reset();
    return finished;
}

}  // namespace document_state
