/*
 * Tests the file chooser against a private message bus, with a fake portal on it, without one, or
 * with no bus set at all. Each test starts a request with start_chooser, and the answer comes back
 * through poll_chooser, which has to be called repeatedly, as settle does. A request ends up
 * either with the portal or in the built-in dialog, and the tests tell the two apart by
 * chooser.dialog.open and waits_for_portal.
 */
#include "editor/src/app/file_chooser.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "file_portal/tests/fake_portal.h"
#include "file_portal/tests/private_bus.h"

namespace brinmote_editor {
namespace {

using namespace std::chrono_literals;
using file_portal_test::FakeBehaviour;
using file_portal_test::FakePortal;
using file_portal_test::PrivateBus;

// The mode is save even where a test passes ChooserPurpose::open: the purpose is a separate
// argument that comes back in the result.
ChooserRequest save_request(const std::filesystem::path& folder) {
    return {.mode = ChooserMode::save,
            .title = "Save As",
            .folder = folder,
            .suggested_name = "campfire.particle"};
}

// Polls as the frame loop does until the chooser answers or `limit` passes.
std::optional<ChooserResult> settle(FileChooser& chooser, std::chrono::seconds limit = 20s) {
    // The steady clock keeps the limit unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (auto result = poll_chooser(chooser)) {
            return result;
        }
        // Checked after the poll, so an answer that is ready wins over the dialog state. An empty
        // return therefore means either a timeout or an open built-in dialog, and callers must
        // look at dialog.open to know which.
        if (chooser.dialog.open) {
            return std::nullopt;  // the built-in dialog waits for the user
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(FileChooser, WithoutADesktopDialogTheBuiltInOneOpensAtOnce) {
    FileChooser chooser;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    ASSERT_TRUE(start_chooser(chooser, ChooserPurpose::save_as, save_request(folder)));
    EXPECT_TRUE(chooser.dialog.open);
    EXPECT_FALSE(waits_for_portal(chooser));
    EXPECT_FALSE(start_chooser(chooser, ChooserPurpose::open, save_request(folder)))
        << "a second request while one is open";
}

TEST(FileChooser, TheDesktopsDialogAnswersAndTheBuiltInOneNeverOpens) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    // The space and the non-ASCII letter have to be escaped in a URI, as in "a%20folder", so the
    // comparison with the result below fails unless the chooser decodes the URI back to a path.
    const std::filesystem::path chosen = "/tmp/a folder/f\u00fcr campfire.particle";
    gchar* uri = g_filename_to_uri(chosen.c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);
    FakePortal portal(bus.address(), FakeBehaviour::respond, 0, {uri});
    g_free(uri);
    ASSERT_EQ(portal.error(), "");

    FileChooser chooser;
    chooser.portal_bus = file_portal::PortalBus{.address = bus.address()};
    ASSERT_TRUE(start_chooser(chooser, ChooserPurpose::save_as,
                              save_request(std::filesystem::temp_directory_path())));
    EXPECT_TRUE(waits_for_portal(chooser));
    const std::optional<ChooserResult> result = settle(chooser);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->purpose, ChooserPurpose::save_as);
    EXPECT_EQ(result->answer.path, chosen);
    EXPECT_FALSE(chooser.dialog.open);
    EXPECT_FALSE(waits_for_portal(chooser));
    // An assertion that stops the test, because calls()[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(portal.calls().size(), 1u);
    EXPECT_EQ(portal.calls()[0].current_name, "campfire.particle");
}

TEST(FileChooser, ACancelInTheDesktopsDialogIsACancel) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    // Response 1 with no URIs is the cancel, where the test above passes 0 and one URI.
    FakePortal portal(bus.address(), FakeBehaviour::respond, 1);
    ASSERT_EQ(portal.error(), "");
    FileChooser chooser;
    chooser.portal_bus = file_portal::PortalBus{.address = bus.address()};
    ASSERT_TRUE(start_chooser(chooser, ChooserPurpose::open,
                              save_request(std::filesystem::temp_directory_path())));
    const std::optional<ChooserResult> result = settle(chooser);
    ASSERT_TRUE(result.has_value());
    // The outer optional says that the request has ended, the inner one whether a path was chosen.
    // A cancel fills only the outer one.
    EXPECT_FALSE(result->answer.path.has_value());
    EXPECT_FALSE(chooser.dialog.open);
}

// No portal on the bus: the built-in dialog opens in the request's place, with its folder and
// suggested name, and later requests go to it straight away.
TEST(FileChooser, ABusWithoutThePortalFallsBackToTheBuiltInDialogForTheSession) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    FileChooser chooser;
    // The reply timeout of 10 minutes is far beyond the 20 seconds settle waits, so the fallback
    // must come from the missing portal being noticed, not from the timeout running out.
    chooser.portal_bus = file_portal::PortalBus{.address = bus.address(), .reply_timeout = 10min};
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    ASSERT_TRUE(start_chooser(chooser, ChooserPurpose::save_as, save_request(folder)));
    EXPECT_FALSE(settle(chooser).has_value());
    ASSERT_TRUE(chooser.dialog.open) << "the built-in dialog did not open in the portal's place";
    EXPECT_EQ(chooser.dialog.name, "campfire.particle");
    EXPECT_EQ(chooser.dialog.request.mode, ChooserMode::save);
    EXPECT_FALSE(chooser.portal_failure.empty());

    cancel_dialog(chooser.dialog);
    // The cancel is itself a result, collected here before the next request starts.
    ASSERT_TRUE(poll_chooser(chooser).has_value());
    // The same chooser with portal_bus still set, so the dialog opening without a poll shows that
    // the earlier failure is remembered.
    ASSERT_TRUE(start_chooser(chooser, ChooserPurpose::open, save_request(folder)));
    EXPECT_TRUE(chooser.dialog.open);
    EXPECT_FALSE(waits_for_portal(chooser));
}

}  // namespace
}  // namespace brinmote_editor
