#pragma once

// A drag-and-drop source as a file manager is one, for end-to-end tests: it owns XdndSelection,
// sends XdndEnter, XdndPosition and XdndDrop to the target window and hands over a text/uri-list
// when the target asks for it (SelectionRequest), as the XDND protocol has it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace xdnd_test {

namespace detail {

inline void send_client_message(Display* display, Window target, Atom type, long l0, long l1,
                                long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace detail

// Drops the file `path` (absolute) on `target` at the root coordinates (`x`, `y`). True once the
// target said it finished (XdndFinished) within `timeout`.
inline bool drop_file(Display* display, Window target, const std::string& path, int x, int y,
                      std::chrono::milliseconds timeout) {
    const Atom aware = XInternAtom(display, "XdndAware", False);
    const Atom enter = XInternAtom(display, "XdndEnter", False);
    const Atom position = XInternAtom(display, "XdndPosition", False);
    const Atom status = XInternAtom(display, "XdndStatus", False);
    const Atom drop = XInternAtom(display, "XdndDrop", False);
    const Atom finished = XInternAtom(display, "XdndFinished", False);
    const Atom selection = XInternAtom(display, "XdndSelection", False);
    const Atom copy = XInternAtom(display, "XdndActionCopy", False);
    const Atom uri_list = XInternAtom(display, "text/uri-list", False);

    // The version the target speaks, from its XdndAware property.
    long version = 5;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (count == 1) {
            version = std::min(5L, static_cast<long>(*reinterpret_cast<Atom*>(data)));
        }
        XFree(data);
    }

    const Window source =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    detail::send_client_message(display, target, enter, long(source), version << 24, long(uri_list),
                                0, 0);
    detail::send_client_message(display, target, position, long(source), 0, (long(x) << 16) | y,
                                CurrentTime, long(copy));

    const std::string uri = "file://" + path + "\r\n";
    bool dropped = false;
    bool done = false;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done && std::chrono::steady_clock::now() < end) {
        if (XPending(display) == 0) {
            struct timespec pause {
                0, 10'000'000
            };
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            // Accepted or not, the user lets go here; a refusal shows as no file opened.
            dropped = true;
            detail::send_client_message(display, target, drop, long(source), 0, CurrentTime, 0, 0);
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = 0;
            if (request.target == uri_list) {
                XChangeProperty(display, request.requestor, request.property, uri_list, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(uri.data()),
                                int(uri.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            done = true;
        }
    }
    XDestroyWindow(display, source);
    XFlush(display);
    return done;
}

}  // namespace xdnd_test
