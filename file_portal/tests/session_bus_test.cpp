/*
 * Checks how session_bus_address chooses between the announced address and a socket in the runtime
 * folder. The values are passed as arguments, so the process environment is not touched. Each test
 * has its own temporary folder, and make_bus_socket puts a real socket there when one is wanted.
 */
#include "file_portal/session_bus.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace file_portal {
namespace {

class SessionBusAddressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "moterun-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // A listening socket named `bus` in the folder, as a desktop session leaves it.
    void make_bus_socket() {
        socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket_fd, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        std::string path = (folder / "bus").string();
        // The length must stay below the size of sun_path to leave room for the closing NUL copied
        // next.
        ASSERT_LT(path.size(), sizeof name.sun_path);
        std::memcpy(name.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    }

    // Runs after TearDown; the descriptor is still -1 in a test that made no socket.
    ~SessionBusAddressTest() override {
        if (socket_fd >= 0) {
            close(socket_fd);
        }
    }

    // Kept apart from folder, which a test may point deeper, so that TearDown removes the whole
    // tree.
    std::filesystem::path root;
    // Where the bus socket goes: the root or a folder inside it.
    std::filesystem::path folder;
    int socket_fd = -1;
};

TEST_F(SessionBusAddressTest, TheAnnouncedAddressComesFirst) {
    // Both sources exist here, so the result shows which one wins.
    make_bus_socket();
    EXPECT_EQ(session_bus_address("unix:path=/run/elsewhere", folder.c_str()),
              "unix:path=/run/elsewhere");
}

TEST_F(SessionBusAddressTest, TheRuntimeFoldersSocketServesWithoutAnAddress) {
    make_bus_socket();
    std::string expected = "unix:path=" + (folder / "bus").string();
    EXPECT_EQ(session_bus_address(nullptr, folder.c_str()), expected);
    // An empty variable counts the same as an unset one.
    EXPECT_EQ(session_bus_address("", folder.c_str()), expected);
}

TEST_F(SessionBusAddressTest, NoBusAtAll) {
    EXPECT_EQ(session_bus_address(nullptr, nullptr), "");
    EXPECT_EQ(session_bus_address(nullptr, ""), "");
    EXPECT_EQ(session_bus_address(nullptr, folder.c_str()), "");
    // A file with the right name is not enough; it has to be a socket.
    std::ofstream(folder / "bus") << "a plain file is no bus";
    EXPECT_EQ(session_bus_address(nullptr, folder.c_str()), "");
}

TEST_F(SessionBusAddressTest, FolderNamesAreEscapedInTheAddress) {
    // Commas and semicolons separate parts of a D-Bus address, so left bare in a path they would
    // cut it short. The folder is changed before the socket is made because make_bus_socket binds
    // inside it.
    folder = folder / "with space;and,comma";
    std::filesystem::create_directory(folder);
    make_bus_socket();
    std::string address = session_bus_address(nullptr, folder.c_str());
    EXPECT_EQ(address.find(' '), std::string::npos) << address;
    EXPECT_EQ(address.find(';'), std::string::npos) << address;
    EXPECT_EQ(address.find(','), std::string::npos) << address;
    EXPECT_NE(address.find("with%20space"), std::string::npos) << address;
}

}  // namespace
}  // namespace file_portal
