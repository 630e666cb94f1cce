#pragma once

// For the editor application's tests: a temporary folder that is the working directory and the
// per-user data and state folders (where backups and the recent files go) while the fixture lives,
// so saves never touch the real home folder or the source tree.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_files.h"

namespace app_test {

class TempWorkdir {
  public:
    TempWorkdir() {
        root_ = test_files::make_temp_folder("motestudio_app_test");
        std::filesystem::create_directories(root_ / "work");
        std::filesystem::create_directories(root_ / "data");
        previous_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "work");
        if (const char* old = getenv("XDG_DATA_HOME")) {
            previous_data_home_ = old;
        }
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        if (const char* old = getenv("XDG_STATE_HOME")) {
            previous_state_home_ = old;
        }
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    ~TempWorkdir() {
        std::filesystem::current_path(previous_dir_);
        if (previous_data_home_) {
            setenv("XDG_DATA_HOME", previous_data_home_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        if (previous_state_home_) {
            setenv("XDG_STATE_HOME", previous_state_home_->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempWorkdir(const TempWorkdir&) = delete;
    TempWorkdir& operator=(const TempWorkdir&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path work() const { return root_ / "work"; }
    std::filesystem::path data_home() const { return root_ / "data"; }
    std::filesystem::path state_home() const { return root_ / "state"; }

  private:
    std::filesystem::path root_;
    std::filesystem::path previous_dir_;
    std::optional<std::string> previous_data_home_;
    std::optional<std::string> previous_state_home_;
};

using test_files::read_text;
using test_files::write_text;

}  // namespace app_test
