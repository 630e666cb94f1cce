/*
 * Runs the chooser from start_chooser through poll_chooser to its end, mostly against a FakePortal
 * on a bus of the test's own. A typical test picks a behaviour for the fake, starts a request,
 * lets settle poll it, and then checks the answer and sometimes the calls the fake recorded. The
 * fake is made before the chooser, so the portal is up when the request starts and outlives it
 * when the scope ends. An answer is either a progress value, with a path once chosen, or an error
 * text. The tests without the fixture cover a bus that is missing or silent.
 */
#include "file_portal/portal_chooser.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "fake_portal.h"
#include "private_bus.h"

namespace file_portal {
namespace {

using file_portal_test::FakeBehaviour;
using file_portal_test::FakePortal;
using file_portal_test::PrivateBus;
using namespace std::chrono_literals;

// Long enough that a result which depends on the reply timeout cannot come in time: the portal's
// absence has to be known from the bus itself.
constexpr std::chrono::milliseconds patient = 10min;

// Polls as a frame loop would until the request settles; a request still pending after `limit`
// is returned as it stands.
std::expected<ChooserAnswer, std::string> settle(PortalChooser& chooser,
                                                 std::chrono::milliseconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Polled before the clock is looked at, so even a tiny limit gets one poll, and what is
        // returned is the latest state.
        auto answer = poll_chooser(chooser);
        if (!answer || answer->progress != ChooserProgress::pending ||
            std::chrono::steady_clock::now() > deadline) {
            return answer;
        }
        std::this_thread::sleep_for(2ms);
    }
}

ChooserRequest open_request() {
    ChooserRequest request;
    request.kind = ChooserKind::open;
    request.title = "Open effect";
    request.current_folder = "/home/someone/effects";
    return request;
}

class PortalChooserTest : public ::testing::Test {
  protected:
    // Each test gets a fresh fixture and with it a fresh bus. A bus that did not start ends the
    // test here with its reason instead of failing later as a chooser error.
    void SetUp() override { ASSERT_FALSE(bus.address().empty()) << bus.error(); }

    PortalBus portal_bus(std::chrono::milliseconds reply_timeout = patient) const {
        return PortalBus{bus.address(), reply_timeout};
    }

    PrivateBus bus;
};

TEST_F(PortalChooserTest, OpenSendsTheRequestAndYieldsTheChosenPath) {
    FakePortal portal(bus.address(), FakeBehaviour::respond, 0,
                      {"file:///home/someone/effects/fire.particle"});
    ASSERT_EQ(portal.error(), "");
    PortalChooser chooser = start_chooser(open_request(), portal_bus());

    auto answer = settle(chooser);

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->progress, ChooserProgress::chosen);
    EXPECT_EQ(answer->path, "/home/someone/effects/fire.particle");
    auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].title, "Open effect");
    EXPECT_EQ(calls[0].current_folder, "/home/someone/effects");
    // The fake prints the option with its types, so this pins the uint32 in front of the pattern
    // as well as the text.
    EXPECT_EQ(calls[0].filters, "[('Effects', [(uint32 0, '*.particle')])]");
}

// Covers both directions of non-ASCII text. The folder and name must reach the portal unescaped,
// while the returned uri is percent-encoded and has to be decoded: n%C3%A4chtlich%20Feuer becomes
// nächtlich Feuer.
TEST_F(PortalChooserTest, SaveSendsTheSuggestedNameAndFolder) {
    FakePortal portal(
        bus.address(), FakeBehaviour::respond, 0,
        {"file:///home/someone/Sch%C3%B6ne%20Effekte/n%C3%A4chtlich%20Feuer.particle"});
    ASSERT_EQ(portal.error(), "");
    ChooserRequest request;
    request.kind = ChooserKind::save;
    request.title = "Save effect as";
    request.parent_window = "x11:1a00007";
    request.current_folder = "/home/someone/Schöne Effekte";
    request.current_name = "nächtlich Feuer.particle";
    PortalChooser chooser = start_chooser(request, portal_bus());

    auto answer = settle(chooser);

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->progress, ChooserProgress::chosen);
    EXPECT_EQ(answer->path, "/home/someone/Schöne Effekte/nächtlich Feuer.particle");
    auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "SaveFile");
    EXPECT_EQ(calls[0].title, "Save effect as");
    EXPECT_EQ(calls[0].parent_window, "x11:1a00007");
    EXPECT_EQ(calls[0].current_folder, "/home/someone/Schöne Effekte");
    EXPECT_EQ(calls[0].current_name, "nächtlich Feuer.particle");
}

// The fake emits the signal before it returns the handle, and both travel in that order on one
// connection. A chooser that began to listen only after the reply would stay pending until settle
// gives up.
TEST_F(PortalChooserTest, ResponseAheadOfTheReplyIsNotLost) {
    FakePortal portal(bus.address(), FakeBehaviour::respond_early, 0,
                      {"file:///tmp/early.particle"});
    PortalChooser chooser = start_chooser(open_request(), portal_bus());

    auto answer = settle(chooser);

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->progress, ChooserProgress::chosen);
    EXPECT_EQ(answer->path, "/tmp/early.particle");
}

// The handle in the reply ends in "fake" instead of the client's token, so listening on the
// predicted path alone is not enough. The fake repeats its response every 20 ms, which gives the
// chooser time to follow the returned handle.
TEST_F(PortalChooserTest, ResponseOnThePortalsOwnPathIsHeard) {
    FakePortal portal(bus.address(), FakeBehaviour::own_path, 0, {"file:///tmp/old.particle"});
    PortalChooser chooser = start_chooser(open_request(), portal_bus());

    auto answer = settle(chooser);

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->progress, ChooserProgress::chosen);
    EXPECT_EQ(answer->path, "/tmp/old.particle");
}

// Response code 1 is the user's cancel. It comes back as a value, not as an error, and a further
// poll after the end must give the same result.
TEST_F(PortalChooserTest, CancelledDialogIsCancelledAndStaysSo) {
    FakePortal portal(bus.address(), FakeBehaviour::respond, 1);
    PortalChooser chooser = start_chooser(open_request(), portal_bus());

    auto answer = settle(chooser);

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->progress, ChooserProgress::cancelled);
    auto again = poll_chooser(chooser);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->progress, ChooserProgress::cancelled);
}

// Responses that end the dialog without a file this editor can open.
TEST_F(PortalChooserTest, ResponsesWithoutALocalFileFail) {
    struct Case {
        const char* name;
        std::uint32_t response;
        std::vector<std::string> uris;
    };
    // The first case carries a perfectly usable uri, so only its response code of 2 can make it
    // fail. The other two report success with code 0 and fail for what the uris hold.
    const Case cases[] = {
        {"ended otherwise", 2, {"file:///tmp/a.particle"}},
        {"no uris", 0, {}},
        {"remote file", 0, {"sftp://host/tmp/a.particle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePortal portal(bus.address(), FakeBehaviour::respond, c.response, c.uris);
        PortalChooser chooser = start_chooser(open_request(), portal_bus());

        auto answer = settle(chooser);

        ASSERT_FALSE(answer.has_value());
        EXPECT_NE(answer.error(), "");
    }
}

TEST_F(PortalChooserTest, RefusedCallFailsWithThePortalsMessage) {
    FakePortal portal(bus.address(), FakeBehaviour::refuse);
    PortalChooser chooser = start_chooser(open_request(), portal_bus());

    auto answer = settle(chooser);

    ASSERT_FALSE(answer.has_value());
    EXPECT_NE(answer.error().find("The fake portal refuses"), std::string::npos) << answer.error();
}

// With no fake the portal's name has no owner, and this bus has no service files to start one
// from. The error has to come within settle's 20 s although the reply timeout is 10 min; a chooser
// that merely waited would come back pending and fail the test.
TEST_F(PortalChooserTest, BusWithoutPortalIsUnavailable) {
    PortalChooser chooser = start_chooser(open_request(), portal_bus());

    auto answer = settle(chooser);

    ASSERT_FALSE(answer.has_value());
    EXPECT_NE(answer.error(), "");
}

TEST_F(PortalChooserTest, PortalWithoutFileChooserIsUnavailable) {
    FakePortal portal(bus.address(), FakeBehaviour::no_file_chooser);
    // Makes sure the fake is really on the bus, so that the failure below comes from the missing
    // interface and not from a missing portal.
    ASSERT_EQ(portal.error(), "");
    PortalChooser chooser = start_chooser(open_request(), portal_bus());

    auto answer = settle(chooser);

    ASSERT_FALSE(answer.has_value());
    EXPECT_NE(answer.error(), "");
}

// The fake lives until the end of the test, so the error it sends to held calls on shutdown comes
// too late to matter here. The 200 ms limit has to end the request well inside settle's 20 s.
TEST_F(PortalChooserTest, PortalThatNeverTakesTheRequestTimesOut) {
    FakePortal portal(bus.address(), FakeBehaviour::never_reply);
    PortalChooser chooser = start_chooser(open_request(), portal_bus(200ms));

    auto answer = settle(chooser);

    ASSERT_FALSE(answer.has_value());
    EXPECT_NE(answer.error(), "");
}

// The user may keep the dialog open as long as they like; the editor closes it when it drops the
// request (another command, quitting).
TEST_F(PortalChooserTest, OpenDialogStaysPendingAndIsClosedWhenDropped) {
    FakePortal portal(bus.address(), FakeBehaviour::leave_open);
    {
        // The reply timeout of 50 ms passes many times over during the 1 s of polling. Still being
        // pending then shows that the timeout stops counting once the portal has taken the
        // request.
        PortalChooser chooser = start_chooser(open_request(), portal_bus(50ms));
        auto answer = settle(chooser, 1s);
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(answer->progress, ChooserProgress::pending);
        ASSERT_EQ(portal.calls().size(), 1u);
    }
    // The chooser is gone by now, but its Close call reaches the fake's thread in its own time, so
    // the count is polled rather than read once.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (portal.closes() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(portal.closes(), 1);
}

// The editor may drop a request at any step (a second command, quitting); nothing of it may be
// left running or call back afterwards.
TEST_F(PortalChooserTest, RequestDroppedAtAnyStepLeavesNothingBehind) {
    // For each behaviour one request is dropped before any poll, one after a single poll, and one
    // is moved and then polled for 300 ms. That stays far below the 10 min reply timeout, so even
    // never_reply must still be pending and not an error. The moved-from chooser is destroyed
    // along with its new owner at the end of each round.
    const FakeBehaviour behaviours[] = {FakeBehaviour::respond, FakeBehaviour::never_reply,
                                        FakeBehaviour::leave_open};
    for (FakeBehaviour behaviour : behaviours) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        FakePortal portal(bus.address(), behaviour, 0, {"file:///tmp/a.particle"});
        { PortalChooser unpolled = start_chooser(open_request(), portal_bus()); }
        {
            PortalChooser polled_once = start_chooser(open_request(), portal_bus());
            static_cast<void>(poll_chooser(polled_once));
        }
        PortalChooser moved = start_chooser(open_request(), portal_bus());
        PortalChooser owner = std::move(moved);
        auto answer = settle(owner, 300ms);
        ASSERT_TRUE(answer.has_value()) << answer.error();
    }
}

TEST(PortalChooserWithoutBus, IsUnavailable) {
    // No address, a well-formed address with no socket behind it, and text that is no address. The
    // long timeout means each must fail by itself rather than by waiting.
    const char* addresses[] = {"", "unix:path=/nonexistent/motestudio/bus", "not an address"};
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        PortalChooser chooser = start_chooser(open_request(), PortalBus{address, patient});

        auto answer = settle(chooser);

        ASSERT_FALSE(answer.has_value());
        EXPECT_NE(answer.error(), "");
    }
}

TEST(X11ParentWindow, IsTheWindowIdInHex) {
    // The id is written in lower case without 0x or padding.
    EXPECT_EQ(x11_parent_window(0x1a00007), "x11:1a00007");
    EXPECT_EQ(x11_parent_window(0xABCDEF), "x11:abcdef");
}

// A socket that takes connections and never says a word, as a hung bus would.
TEST(PortalChooserWithoutBus, SilentBusTimesOut) {
    // mkdtemp replaces the X characters inside the string, so the folder name is read from pattern
    // only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "motesilent-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::filesystem::path folder = pattern;
    std::string path = (folder / "bus").string();
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    std::memcpy(name.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    // The kernel completes connections into the backlog without an accept, so the client connects
    // and then waits for an authentication reply that never comes. The reply timeout must
    // therefore cover connecting to the bus, not just the portal call.
    ASSERT_EQ(listen(listener, 4), 0);
    {
        PortalChooser chooser =
            start_chooser(open_request(), PortalBus{"unix:path=" + path, 200ms});

        auto answer = settle(chooser);

        ASSERT_FALSE(answer.has_value());
        EXPECT_NE(answer.error(), "");
    }
    close(listener);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace file_portal
