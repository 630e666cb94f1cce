/*
 * Checks local_path_from_uri with two tables, one of file URIs with the paths they must give and
 * one of strings it must refuse with a non-empty error.
 */
#include "file_portal/file_uri.h"

#include <gtest/gtest.h>

namespace file_portal {
namespace {

TEST(LocalPathFromUri, DecodesLocalFiles) {
    struct Case {
        const char* uri;
        const char* path;
    };
    // Escapes stand for single bytes, so %C3%B6 gives the two UTF-8 bytes of ö, and a%25b gives
    // a%b. The host may be empty or localhost.
    const Case cases[] = {
        {"file:///tmp/fire.particle", "/tmp/fire.particle"},
        {"file:///home/u/My%20Effects/sch%C3%B6n.particle", "/home/u/My Effects/schön.particle"},
        {"file://localhost/tmp/a%25b.particle", "/tmp/a%b.particle"},
        {"file:///tmp/%E7%81%AB.particle", "/tmp/火.particle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        auto path = local_path_from_uri(c.uri);
        ASSERT_TRUE(path.has_value()) << path.error();
        EXPECT_EQ(*path, c.path);
    }
}

TEST(LocalPathFromUri, RefusesWhatIsNoLocalFile) {
    // Each entry breaks one rule. An escaped slash is refused because decoding a%2Fb would turn
    // one file name into a folder and a file.
    const char* uris[] = {
        "",
        "/tmp/fire.particle",
        "https://example.org/fire.particle",
        "file://elsewhere/tmp/fire.particle",
        "file:///tmp/broken%zzescape.particle",
        "file:///tmp/cut%2",
        "file:///tmp/nul%00byte.particle",
        "file:///tmp/a%2Fb.particle",
    };
    for (const char* uri : uris) {
        SCOPED_TRACE(uri);
        auto path = local_path_from_uri(uri);
        ASSERT_FALSE(path.has_value()) << *path;
        EXPECT_NE(path.error(), "");
    }
}

}  // namespace
}  // namespace file_portal
