/*
 * Turns files dropped on the window into editor actions. `drop_place` reduces the pointer position
 * to a place, `decide_drop` picks an action from extension and place without touching the editor,
 * and `take_drop` carries the decisions out file by file. The document's path is read again for
 * each file, so an image that follows an effect in the same drop is named against the path the
 * document has by then.
 */
#include "editor/src/app/drop.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>

#include "editor/src/app/file_commands.h"
#include "editor/src/locale/locale.h"

namespace brinmote_editor {
namespace {

// The `unsigned char` parameter matters: `std::tolower` is undefined for negative values, which
// bytes of non-ASCII names can be.
std::string lowered_extension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// The image formats the texture loader reads.
bool is_image(const std::filesystem::path& file) {
    constexpr std::array<std::string_view, 4> extensions = {".png", ".jpg", ".jpeg", ".tga"};
    return std::ranges::find(extensions, lowered_extension(file)) != extensions.end();
}

// Works on the text of the path, so the file need not exist and symbolic links are not resolved.
// If the absolute path cannot be formed, the given one is normalized instead.
std::filesystem::path absolute_normal(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

}  // namespace

// The texture field is tested first and so wins where the areas overlap.
DropPlace drop_place(const DropAreas& areas, float x, float y) {
    if (areas.texture_field && areas.texture_field->contains(x, y)) {
        return DropPlace::texture_field;
    }
    if (areas.preview && areas.preview->contains(x, y)) {
        return DropPlace::preview;
    }
    return DropPlace::elsewhere;
}

std::string texture_name_for(const std::filesystem::path& file,
                             const std::optional<std::filesystem::path>& effect_file) {
    const std::filesystem::path image = absolute_normal(file);
    const std::filesystem::path folder =
        effect_file ? absolute_normal(*effect_file).parent_path() : absolute_normal(".");
    const std::filesystem::path relative = image.lexically_relative(folder);
    // With the effect in `/fx/a`, `/fx/a/img/s.png` becomes `img/s.png`, while `/fx/b/s.png` gives
    // `../b/s.png` and stays absolute. The result is empty when no relative path exists, so that
    // is checked before `begin()` is dereferenced.
    if (effect_file && !relative.empty() && *relative.begin() != "..") {
        return relative.generic_string();
    }
    return image.string();
}

DropDecision decide_drop(const std::filesystem::path& file, DropPlace place,
                         const std::optional<std::filesystem::path>& effect_file) {
    // Tested before the place is looked at, so an effect file opens wherever it lands.
    if (lowered_extension(file) == ".particle") {
        return {DropKind::open, {}};
    }
    if (is_image(file) && place != DropPlace::elsewhere) {
        return {DropKind::set_texture, texture_name_for(file, effect_file)};
    }
    return {DropKind::refuse, {}};
}

void take_drop(RecoverySession& session, Editor& editor,
               const std::vector<std::filesystem::path>& files, DropPlace place) {
    bool opened = false;
    for (const std::filesystem::path& file : files) {
        DropDecision decision = decide_drop(file, place, editor.document.path());
        if (decision.kind == DropKind::open && opened) {
            say_also(editor, [name = file.string()] {
                return "(" + status_text("status_drop_one_effect", name) + ")";
            });
            continue;
        }
        switch (decision.kind) {
            case DropKind::open:
                open_effect(session, editor, file);
                opened = true;
                break;
            case DropKind::set_texture: {
                // Pending edits are committed first so that they stay out of the texture's own
                // undo step. Of two images dropped in a row on the same layer, the later one
                // remains.
                const std::size_t layer = editor.layer;
                editor.commit();
                selected_emitter_mut(editor).texture = decision.texture;
                editor.texture_field.typing = false;
                editor.effect_changed = true;
                editor.commit_from(layer);
                say(editor, "status_texture_dropped", decision.texture);
                break;
            }
            case DropKind::refuse:
                // An image gets here only when it was dropped elsewhere, so its message can be
                // about the place instead of the file type.
                say(editor, is_image(file) ? "status_drop_image_elsewhere" : "status_drop_refused",
                    file.string());
                break;
        }
    }
}

}  // namespace brinmote_editor
