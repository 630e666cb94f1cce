#pragma once

// Shared by the document_state tests: a payload of plain text and a temporary folder that also
// receives the backups, so tests never touch the real home folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "document_state/file_format.h"
#include "test_files.h"

namespace document_state_test {

// Text whose canonical file form ends in exactly one newline. Files starting with "!" are
// rejected, to exercise load errors.
struct Note {
    std::string text;
    bool operator==(const Note&) const = default;
};

struct NoteRejected {
    std::string reason;
};

}  // namespace document_state_test

template <>
struct document_state::FileFormat<document_state_test::Note> {
    using LoadError = document_state_test::NoteRejected;

    static std::expected<document_state_test::Note, LoadError> load(std::string_view bytes,
                                                                    const std::filesystem::path&) {
        if (bytes.starts_with("!")) {
            return std::unexpected(LoadError{"rejected"});
        }
        while (bytes.ends_with('\n')) {
            bytes.remove_suffix(1);
        }
        return document_state_test::Note{std::string(bytes)};
    }

    static std::string store(const document_state_test::Note& note) { return note.text + "\n"; }
};

namespace document_state_test {

using test_files::read_text;
using test_files::write_text;

// A fresh folder per test with `files/` for documents and `data/` as XDG_DATA_HOME.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root = test_files::make_temp_folder("docstate");
        files = root / "files";
        data = root / "data";
        std::filesystem::create_directories(files);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::filesystem::path files;
    std::filesystem::path data;
};

}  // namespace document_state_test
