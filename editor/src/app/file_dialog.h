#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brinmote_editor {

// What a file chooser is asked for: a file to open or a path to save to. Started once, then
// polled every frame until it gives a path or a cancel (see file_chooser.h).
enum class ChooserMode { open, save };

struct ChooserRequest {
    ChooserMode mode = ChooserMode::open;
    std::string title;
    std::filesystem::path folder;  // where it starts
    std::string suggested_name;    // the file-name field's first text
    std::string pattern = "*.particle";
};

// The answer: the chosen path, or none for a cancel.
struct ChooserAnswer {
    std::optional<std::filesystem::path> path;
};

// One row of the built-in dialog's list.
struct FileDialogEntry {
    std::string name;
    bool folder = false;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileDialogEntry&) const = default;
};

// The built-in file dialog inside the window. The user interface draws it and calls the
// functions below; `answer` is set once the user chose or cancelled.
struct FileDialogState {
    bool open = false;
    ChooserRequest request;
    std::filesystem::path folder;          // absolute
    std::vector<FileDialogEntry> entries;  // folders first, then files, each by name
    std::string listing_error;             // why the folder could not be listed; empty if it was
    std::string name;                      // the file-name field; typing filters the list
    // Save: the existing file the user is asked about replacing.
    std::optional<std::filesystem::path> replace_asked;
    // Open: why the typed name cannot be opened ("not found"); empty otherwise.
    std::string name_error;
    std::optional<ChooserAnswer> answer;
    // The file-name field is to take the keyboard (on opening, and after a folder or a file was
    // picked), so that typing filters and Enter answers.
    bool focus_name = false;
};

// Opens the dialog for `request` in its folder (the working directory when it has none).
void open_dialog(FileDialogState& dialog, const ChooserRequest& request);

// Lists `folder` (made absolute): its folders and the files matching the request's pattern,
// hidden ones left out. A folder that cannot be listed leaves an empty list and says why.
void enter_folder(FileDialogState& dialog, const std::filesystem::path& folder);

// The folder and each of its parents, the root first: the path's buttons.
std::vector<std::filesystem::path> folder_chain(const std::filesystem::path& folder);

// The entries the typed name leaves: those whose name contains it, ignoring case. A typed
// name with a folder in it filters nothing.
std::vector<FileDialogEntry> shown_entries(const FileDialogState& dialog);

// A click on an entry: a folder is entered, a file's name goes to the name field.
void pick_entry(FileDialogState& dialog, const FileDialogEntry& entry);

// OK or Enter: the typed name (relative to the dialog's folder) is a folder to enter, or the
// answer. Save adds ".particle" to a name without an extension and asks before replacing an
// existing file; Open needs a file that exists.
void accept_dialog(FileDialogState& dialog);

// The answers to the replace question.
void confirm_replace(FileDialogState& dialog);
void cancel_replace(FileDialogState& dialog);

// Cancel or Escape.
void cancel_dialog(FileDialogState& dialog);

// Takes the answer once it is there, closing the dialog.
std::optional<ChooserAnswer> take_answer(FileDialogState& dialog);

}  // namespace brinmote_editor
