#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "file_portal/session_bus.h"

namespace file_portal {

enum class ChooserKind { open, save };

// What the desktop's file dialog is asked to show.
struct ChooserRequest {
    ChooserKind kind = ChooserKind::open;
    std::string title;
    // The window the dialog belongs to, as the portal names windows ("x11:1a00007"); empty when
    // unknown.
    std::string parent_window;
    // The folder it opens in; empty leaves that to the desktop.
    std::filesystem::path current_folder;
    // The suggested file name when saving.
    std::string current_name;
    std::string filter_name = "Effects";
    std::string filter_pattern = "*.particle";
};

enum class ChooserProgress { pending, chosen, cancelled };

// Where a request stands: `path` is the local file once chosen.
struct ChooserAnswer {
    ChooserProgress progress = ChooserProgress::pending;
    std::filesystem::path path;
};

// One request to the file dialog of the desktop, answered while the caller goes on: polled once a
// frame, it never blocks. Dropping it while the dialog is still open closes the dialog.
class PortalChooser {
  public:
    PortalChooser(PortalChooser&&) noexcept;
    PortalChooser& operator=(PortalChooser&&) noexcept;
    ~PortalChooser();

    struct State;

  private:
    explicit PortalChooser(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;

    friend PortalChooser start_chooser(const ChooserRequest&, const PortalBus&);
    friend std::expected<ChooserAnswer, std::string> poll_chooser(PortalChooser&);
};

// How the portal names an X11 window as a dialog's parent.
std::string x11_parent_window(std::uint64_t window);

// Sends the request; whatever goes wrong is told by the polls.
PortalChooser start_chooser(const ChooserRequest& request, const PortalBus& bus);

// Handles what arrived since the last poll, without waiting. An error says why the desktop's
// dialog cannot be used (no session bus, no portal, a refused or broken request): the caller
// falls back on its own dialog. Once chosen, cancelled or failed, every later poll says the same.
std::expected<ChooserAnswer, std::string> poll_chooser(PortalChooser& chooser);

}  // namespace file_portal
