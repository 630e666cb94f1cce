/*
 * Holds the logic of the built-in file dialog: listing a folder, filtering the list by the typed
 * name and turning that name into an answer. Clicks and accepted names either move to another
 * folder or lead to `finish`, which stores the answer. Saving over an existing path first waits in
 * `replace_asked` for a confirm or a cancel. The answer stays in the state until `take_answer`
 * moves it out and resets everything.
 */
#include "editor/src/app/file_dialog.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

namespace brinmote_editor {
namespace {

std::string lowered(std::string text) {
    // `tolower` is undefined for negative values other than EOF, so each byte goes through
    // unsigned char.
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "*.particle" matches names ending in ".particle"; "*" or nothing matches all.
bool matches(const std::string& name, const std::string& pattern) {
    if (pattern.empty() || pattern == "*") {
        return true;
    }
    // With "*.particle" the suffix is ".particle", so "Fire.PARTICLE" matches. The size check
    // comes first because the subtraction would wrap for a shorter name.
    const std::string suffix = pattern.starts_with("*") ? pattern.substr(1) : pattern;
    return name.size() >= suffix.size() &&
           lowered(name.substr(name.size() - suffix.size())) == lowered(suffix);
}

std::filesystem::path absolute_of(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// The pattern's extension (".particle"), added to a saved name without one.
std::string pattern_extension(const std::string& pattern) {
    return pattern.starts_with("*.") ? pattern.substr(1) : std::string();
}

// No path means a cancel. The path is taken by value, since `confirm_replace` passes the contents
// of `replace_asked`, which is reset here.
void finish(FileDialogState& dialog, std::optional<std::filesystem::path> path) {
    dialog.answer = ChooserAnswer{std::move(path)};
    dialog.replace_asked.reset();
}

}  // namespace

void open_dialog(FileDialogState& dialog, const ChooserRequest& request) {
    // `request` must not refer to `dialog.request`, which this clears before it is copied.
    dialog = {};
    dialog.open = true;
    dialog.request = request;
    dialog.name = request.suggested_name;
    std::error_code error;
    enter_folder(dialog,
                 request.folder.empty() ? std::filesystem::current_path(error) : request.folder);
}

void enter_folder(FileDialogState& dialog, const std::filesystem::path& folder) {
    std::filesystem::path target = absolute_of(folder);
    // A trailing slash would make `folder_chain` list the same folder twice. The root has no
    // filename either and stays as it is.
    if (target.has_filename() == false && target != target.root_path()) {
        target = target.parent_path();  // "a/b/" is "a/b"
    }
    dialog.folder = target;
    dialog.entries.clear();
    dialog.listing_error.clear();
    dialog.name_error.clear();
    dialog.focus_name = true;
    std::error_code error;
    std::filesystem::directory_iterator it(target, error);
    if (error) {
        dialog.listing_error = target.string() + ": " + error.message();
        return;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            dialog.listing_error = target.string() + ": " + error.message();
            break;
        }
        const std::string name = it->path().filename().string();
        if (name.starts_with(".")) {
            continue;
        }
        // An entry whose type cannot be read counts as a file, so it still has to match the
        // pattern.
        std::error_code ignored;
        const bool is_folder = it->is_directory(ignored);
        if (!is_folder && !matches(name, dialog.request.pattern)) {
            continue;
        }
        dialog.entries.push_back({name, is_folder, it->last_write_time(ignored)});
    }
    std::ranges::sort(dialog.entries, [](const FileDialogEntry& a, const FileDialogEntry& b) {
        if (a.folder != b.folder) {
            return a.folder;
        }
        // Names equal but for case fall back to exact order, so the result does not depend on the
        // order the disk gives.
        const std::string la = lowered(a.name);
        const std::string lb = lowered(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
}

std::vector<std::filesystem::path> folder_chain(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> chain;
    // "/a/b" yields "/a/b", "/a" and "/", then is reversed. The root is its own parent, hence the
    // break.
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        chain.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    std::ranges::reverse(chain);
    return chain;
}

std::vector<FileDialogEntry> shown_entries(const FileDialogState& dialog) {
    if (dialog.name.find('/') != std::string::npos) {
        return dialog.entries;
    }
    // An empty name is found in every entry, so an empty field shows the whole list.
    const std::string typed = lowered(dialog.name);
    std::vector<FileDialogEntry> shown;
    for (const FileDialogEntry& entry : dialog.entries) {
        if (lowered(entry.name).find(typed) != std::string::npos) {
            shown.push_back(entry);
        }
    }
    return shown;
}

void pick_entry(FileDialogState& dialog, const FileDialogEntry& entry) {
    if (entry.folder) {
        // `entry` may belong to `dialog.entries`, which this call clears, so it is not used
        // afterwards. The name is emptied so that the old filter does not hide the new folder's
        // entries.
        enter_folder(dialog, dialog.folder / entry.name);
        dialog.name.clear();
        return;
    }
    dialog.name = entry.name;
    dialog.name_error.clear();
    dialog.focus_name = true;
}

void accept_dialog(FileDialogState& dialog) {
    dialog.name_error.clear();
    if (dialog.name.empty()) {
        return;
    }
    // An absolute name replaces the folder when joined, and ".." in "/a/b" leads to "/a/", which
    // is then entered.
    std::filesystem::path chosen = (dialog.folder / dialog.name).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(chosen, error)) {
        enter_folder(dialog, chosen);
        dialog.name.clear();
        return;
    }
    if (dialog.request.mode == ChooserMode::open) {
        if (!std::filesystem::exists(chosen, error)) {
            dialog.name_error = chosen.string();
            return;
        }
        finish(dialog, chosen);
        return;
    }
    // The extension is added before the check for an existing file, so the question concerns the
    // final name: "smoke" becomes "smoke.particle", while "smoke.v2" stays.
    if (const std::string extension = pattern_extension(dialog.request.pattern);
        !extension.empty() && !chosen.has_extension()) {
        chosen += extension;
    }
    // The link itself is examined, not its target, so a dangling link also raises the question.
    if (std::filesystem::exists(std::filesystem::symlink_status(chosen, error))) {
        dialog.replace_asked = chosen;
        return;
    }
    finish(dialog, chosen);
}

void confirm_replace(FileDialogState& dialog) {
    if (dialog.replace_asked) {
        finish(dialog, *dialog.replace_asked);
    }
}

void cancel_replace(FileDialogState& dialog) {
    dialog.replace_asked.reset();
    dialog.focus_name = true;  // back to the name, to be changed
}

void cancel_dialog(FileDialogState& dialog) {
    finish(dialog, std::nullopt);
}

std::optional<ChooserAnswer> take_answer(FileDialogState& dialog) {
    if (!dialog.answer) {
        return std::nullopt;
    }
    // Moved out first, because the reset would drop it.
    std::optional<ChooserAnswer> answer = std::move(dialog.answer);
    dialog = {};
    return answer;
}

}  // namespace brinmote_editor
