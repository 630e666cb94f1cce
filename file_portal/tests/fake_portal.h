#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace file_portal_test {

// How the fake answers OpenFile and SaveFile.
enum class FakeBehaviour {
    // Takes the request, then sends the response at once.
    respond,
    // Sends the response before it answers the call, as a fast portal's threads may.
    respond_early,
    // Answers the call with a D-Bus error.
    refuse,
    // Takes the request and leaves the dialog open until the client closes it.
    leave_open,
    // Never answers the call.
    never_reply,
    // Ignores the client's token, as portals before it did: the request gets a path of the
    // fake's choosing, and the response is sent again and again until the client has it.
    own_path,
    // Owns the portal's name but has no file chooser there.
    no_file_chooser,
};

// What one OpenFile or SaveFile call carried.
struct FakeCall {
    std::string method;
    std::string parent_window;
    std::string title;
    std::string current_name;
    std::string current_folder;
    std::string filters;  // the `filters` option as GVariant text
};

// A file-chooser portal serving on a bus from a thread of its own, under the portal's well-known
// name and object path.
class FakePortal {
  public:
    FakePortal(const std::string& bus_address, FakeBehaviour behaviour, std::uint32_t response = 0,
               std::vector<std::string> uris = {});
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    // Empty when the fake is up and owns the name.
    std::string error() const;
    std::vector<FakeCall> calls() const;
    // How many times a client closed a request the fake left open.
    int closes() const;

    struct Shared;

  private:
    std::unique_ptr<Shared> shared_;
};

}  // namespace file_portal_test
