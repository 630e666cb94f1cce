// What the preview needs of a frame loop that rests while nothing changes.
#include <algorithm>

#include "editor/src/app/preview.h"

namespace brinmote_editor {
namespace {

bool decoded_and_waiting(const ImageTexture& file) {
    return file.loading && file.loading->done();
}

// A broken file's image goes once its grace is over; while a load runs, its result decides.
std::optional<std::chrono::steady_clock::time_point> grace_end(const ImageTexture& file) {
    if (!file.broken || file.loading) {
        return std::nullopt;
    }
    return file.broken->since + k_broken_file_grace;
}

}  // namespace

bool Preview::wants_frames(const Editor& editor) const {
    const Playback& playback = editor.playback;
    if (!playback.paused || playback.step || playback.restart) {
        return true;
    }
    if (state_.preview_submitted || state_.drawing) {
        return true;  // a pass drawn over frames needs them until its image is complete
    }
    // A slow preview skipped the last frame: whatever changed meanwhile is drawn at its turn,
    // which only a frame can bring.
    if (state_.cadence.frames_since > 0 && !state_.cadence.last_drew && state_.turn_owed) {
        return true;
    }
    return decoded_and_waiting(state_.image_texture) ||
           std::ranges::any_of(state_.layer_textures,
                               [](const auto& entry) { return decoded_and_waiting(entry.second); });
}

std::optional<std::chrono::steady_clock::time_point> Preview::next_timed_frame() const {
    std::optional<std::chrono::steady_clock::time_point> first = grace_end(state_.image_texture);
    for (const auto& [name, file] : state_.layer_textures) {
        if (const auto end = grace_end(file); end && (!first || *end < *first)) {
            first = end;
        }
    }
    return first;
}

void Preview::wake_with(document_state::Wake wake) {
    state_.wake = std::move(wake);
}

}  // namespace brinmote_editor
