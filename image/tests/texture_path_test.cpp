/*
 * Checks which texture names count as built in, how a texture's name becomes a path beside its
 * effect file, and which files a folder listing offers as images. The name and path tests work on
 * tables of cases and set up no files. The listing tests share a fixture that makes a temporary
 * folder before each test and removes it afterwards, so none sees another's files.
 */
#include "image/texture_path.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_files.h"

namespace image_files {
namespace {

TEST(TexturePath, BuiltinNames) {
    for (const char* name : {"", "circle", "grid"}) {
        EXPECT_TRUE(is_builtin_texture(name)) << name;
    }
    // The match is exact: a capital, an extension or a leading space makes a different name.
    for (const char* name : {"Circle", "grid.png", "smoke", " circle"}) {
        EXPECT_FALSE(is_builtin_texture(name)) << name;
    }
}

TEST(TexturePath, RelativeToTheEffectsFolder) {
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> effect;
        std::filesystem::path expected;
    };
    for (const Case& c : {
             Case{"smoke.png", std::filesystem::path("fx/fire.particle"), "fx/smoke.png"},
             Case{"img/smoke.png", std::filesystem::path("/a/b/fire.particle"),
                  "/a/b/img/smoke.png"},
             Case{"../smoke.png", std::filesystem::path("/a/b/fire.particle"), "/a/b/../smoke.png"},
             Case{"/abs/smoke.png", std::filesystem::path("/a/b/fire.particle"), "/abs/smoke.png"},
             // A file in the working directory, and an effect without a file yet.
             Case{"smoke.png", std::filesystem::path("fire.particle"), "smoke.png"},
             Case{"smoke.png", std::nullopt, "smoke.png"},
         }) {
        // Paths compare element by element without consulting the disk, so the ".." must still be
        // in the result: /a/smoke.png would not equal /a/b/../smoke.png.
        EXPECT_EQ(texture_file_path(c.name, c.effect), c.expected) << c.name;
    }
}

class ImageFilesIn : public ::testing::Test {
  protected:
    void SetUp() override { folder = test_files::make_temp_folder("image-files-in"); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(ImageFilesIn, ListsImageFilesSorted) {
    // Extensions match in either case, and "png" has no dot, hence no extension.
    for (const char* name : {"b.png", "a.jpg", "C.TGA", "d.jpeg", "e.Png", "notes.txt", "png",
                             "fire.particle", "gif.gif"}) {
        test_files::write_text(folder / name, "x");
    }
    // A directory is left out even when its name ends like an image's.
    std::filesystem::create_directory(folder / "folder.png");
    // A relative target resolves from the link's own folder, so this one reaches the b.png written
    // above.
    std::filesystem::create_symlink("b.png", folder / "link.png");
    std::filesystem::create_symlink("gone.png", folder / "dangling.png");
    // Capitals sort before small letters, which puts C.TGA ahead of a.jpg.
    EXPECT_EQ(image_files_in(folder),
              (std::vector<std::string>{"C.TGA", "a.jpg", "b.png", "d.jpeg", "e.Png", "link.png"}));
}

TEST_F(ImageFilesIn, KeepsTheFirstTwoHundred) {
    for (int i = 0; i < 250; ++i) {
        char name[16];
        // Names are created from f249 down to f000, so cutting the list at 200 before sorting
        // could keep the wrong ones.
        std::snprintf(name, sizeof name, "f%03d.png", 249 - i);
        test_files::write_text(folder / name, "x");
    }
    const std::vector<std::string> names = image_files_in(folder);
    ASSERT_EQ(names.size(), max_listed_images);
    EXPECT_EQ(names.front(), "f000.png");
    EXPECT_EQ(names.back(), "f199.png");
}

TEST_F(ImageFilesIn, MissingFolderGivesNone) {
    EXPECT_TRUE(image_files_in(folder / "missing").empty());
}

}  // namespace
}  // namespace image_files
