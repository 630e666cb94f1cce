#include "editor/src/app/file_chooser.h"

#include <utility>

namespace brinmote_editor {

bool start_chooser(FileChooser& chooser, ChooserPurpose purpose, const ChooserRequest& request) {
    if (chooser.purpose) {
        return false;
    }
    chooser.purpose = purpose;
    open_dialog(chooser.dialog, request);
    return true;
}

std::optional<ChooserResult> poll_chooser(FileChooser& chooser) {
    if (!chooser.purpose) {
        return std::nullopt;
    }
    std::optional<ChooserAnswer> answer = take_answer(chooser.dialog);
    if (!answer) {
        return std::nullopt;
    }
    const ChooserPurpose purpose = *std::exchange(chooser.purpose, std::nullopt);
    return ChooserResult{purpose, std::move(*answer)};
}

}  // namespace brinmote_editor
