#include "file_portal/portal_chooser.h"

#include <gio/gio.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "file_portal/file_uri.h"

namespace file_portal {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";
constexpr const char* request_interface = "org.freedesktop.portal.Request";

// How long dropping a request waits for the bus to finish what was started.
constexpr guint drain_limit_ms = 2000;

// Asynchronous calls deliver their results to the context that was the thread's default when
// they started; every request has a context of its own, made the default while it works.
class ThreadDefault {
  public:
    explicit ThreadDefault(GMainContext* context) : context_(context) {
        g_main_context_push_thread_default(context_);
    }
    ~ThreadDefault() { g_main_context_pop_thread_default(context_); }
    ThreadDefault(const ThreadDefault&) = delete;
    ThreadDefault& operator=(const ThreadDefault&) = delete;

  private:
    GMainContext* context_;
};

std::string take_message(GError* error) {
    g_dbus_error_strip_remote_error(error);
    std::string message = error->message;
    g_error_free(error);
    return message;
}

}  // namespace

struct PortalChooser::State {
    ChooserRequest request;
    PortalBus bus;
    GMainContext* context = g_main_context_new();
    GCancellable* cancellable = g_cancellable_new();
    GDBusConnection* connection = nullptr;
    GSource* reply_timer = nullptr;
    guint subscription = 0;
    // The portal's object for this request: predicted before the call, confirmed by its reply.
    std::string handle;
    // The portal has taken the request: from then on the dialog is the user's.
    bool taken = false;
    // Callbacks still due from asynchronous operations; they point at this state.
    int in_flight = 0;
    std::optional<std::expected<ChooserAnswer, std::string>> outcome;

    State(ChooserRequest request, PortalBus bus)
        : request(std::move(request)), bus(std::move(bus)) {}
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

namespace {

using State = PortalChooser::State;

void stop_reply_timer(State& state) {
    if (state.reply_timer != nullptr) {
        g_source_destroy(state.reply_timer);
        g_source_unref(state.reply_timer);
        state.reply_timer = nullptr;
    }
}

void unsubscribe(State& state) {
    if (state.subscription != 0) {
        g_dbus_connection_signal_unsubscribe(state.connection, state.subscription);
        state.subscription = 0;
    }
}

// The first outcome stands; whatever arrives later is ignored.
void finish(State& state, std::expected<ChooserAnswer, std::string> outcome) {
    if (state.outcome) {
        return;
    }
    state.outcome = std::move(outcome);
    stop_reply_timer(state);
    unsubscribe(state);
}

void fail(State& state, std::string message) {
    finish(state, std::unexpected("The desktop's file dialog cannot be used: " + message));
}

std::expected<ChooserAnswer, std::string> answer_from_response(guint32 response,
                                                               GVariant* results) {
    if (response == 1) {
        return ChooserAnswer{ChooserProgress::cancelled, {}};
    }
    if (response != 0) {
        return std::unexpected("The desktop's file dialog ended without a choice");
    }
    const char** uris = nullptr;
    if (!g_variant_lookup(results, "uris", "^a&s", &uris) || uris == nullptr ||
        uris[0] == nullptr) {
        g_free(uris);
        return std::unexpected("The desktop's file dialog gave no file");
    }
    auto path = local_path_from_uri(uris[0]);
    g_free(uris);
    if (!path) {
        return std::unexpected("The desktop's file dialog's choice is " + path.error());
    }
    return ChooserAnswer{ChooserProgress::chosen, *std::move(path)};
}

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                 GVariant* parameters, gpointer data) {
    State& state = *static_cast<State*>(data);
    if (state.outcome || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
        return;
    }
    guint32 response = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    // The portal has removed its request object along with the response.
    state.taken = false;
    finish(state, answer_from_response(response, results));
    g_variant_unref(results);
}

void subscribe(State& state, const std::string& handle) {
    unsubscribe(state);
    state.handle = handle;
    state.subscription = g_dbus_connection_signal_subscribe(
        state.connection, portal_name, request_interface, "Response", handle.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_response, &state, nullptr);
}

void on_taken(GObject* source, GAsyncResult* result, gpointer data) {
    State& state = *static_cast<State*>(data);
    --state.in_flight;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
        fail(state, take_message(error));
        return;
    }
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    std::string returned = handle;
    g_variant_unref(reply);
    if (state.outcome) {
        return;
    }
    state.taken = true;
    stop_reply_timer(state);
    // Portals older than the request token choose the object's path themselves.
    if (returned != state.handle) {
        subscribe(state, returned);
    }
}

// The object path the portal gives a request made with `token` by this connection.
std::string request_handle(GDBusConnection* connection, const std::string& token) {
    std::string sender = g_dbus_connection_get_unique_name(connection);
    if (!sender.empty() && sender.front() == ':') {
        sender.erase(0, 1);
    }
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(portal_path) + "/request/" + sender + "/" + token;
}

GVariant* request_options(const ChooserRequest& request, const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (!request.current_folder.empty()) {
        g_variant_builder_add(&options, "{sv}", "current_folder",
                              g_variant_new_bytestring(request.current_folder.c_str()));
    }
    if (request.kind == ChooserKind::save && !request.current_name.empty()) {
        g_variant_builder_add(&options, "{sv}", "current_name",
                              g_variant_new_string(request.current_name.c_str()));
    }
    if (!request.filter_pattern.empty()) {
        GVariantBuilder patterns;
        g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
        g_variant_builder_add(&patterns, "(us)", 0u, request.filter_pattern.c_str());
        GVariant* filter =
            g_variant_ref_sink(g_variant_new("(sa(us))", request.filter_name.c_str(), &patterns));
        GVariantBuilder filters;
        g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
        g_variant_builder_add_value(&filters, filter);
        g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
        g_variant_builder_add(&options, "{sv}", "current_filter", filter);
        g_variant_unref(filter);
    }
    return g_variant_builder_end(&options);
}

void send_request(State& state) {
    std::string token = "motestudio" + std::to_string(g_random_int());
    // Listening starts before the call, so a response that overtakes the reply is not lost.
    subscribe(state, request_handle(state.connection, token));
    const char* method = state.request.kind == ChooserKind::open ? "OpenFile" : "SaveFile";
    ++state.in_flight;
    g_dbus_connection_call(
        state.connection, portal_name, portal_path, chooser_interface, method,
        g_variant_new("(ss@a{sv})", state.request.parent_window.c_str(),
                      state.request.title.c_str(), request_options(state.request, token)),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, G_MAXINT, state.cancellable, on_taken,
        &state);
}

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
    State& state = *static_cast<State*>(data);
    --state.in_flight;
    GError* error = nullptr;
    state.connection = g_dbus_connection_new_for_address_finish(result, &error);
    if (state.connection == nullptr) {
        fail(state, "no session bus (" + take_message(error) + ")");
        return;
    }
    if (!state.outcome) {
        send_request(state);
    }
}

gboolean on_reply_timeout(gpointer data) {
    State& state = *static_cast<State*>(data);
    fail(state,
         "no answer from the portal in " + std::to_string(state.bus.reply_timeout.count()) + " ms");
    g_cancellable_cancel(state.cancellable);
    return G_SOURCE_REMOVE;
}

void on_closed(GObject* source, GAsyncResult* result, gpointer data) {
    --static_cast<State*>(data)->in_flight;
    g_dbus_connection_close_finish(G_DBUS_CONNECTION(source), result, nullptr);
}

// Closing alone may drop messages still queued; they are written first.
void on_flushed(GObject* source, GAsyncResult* result, gpointer data) {
    g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
    g_dbus_connection_close(G_DBUS_CONNECTION(source), nullptr, on_closed, data);
}

// Closes a dialog still open and the connection, and waits, a bounded time, for the callbacks
// still due. False when some did not come: the state must then outlive its owner.
bool wind_down(State& state) {
    ThreadDefault scope(state.context);
    // A dialog still open is closed: nobody waits for its answer any more.
    if (state.taken && !state.outcome && state.connection != nullptr) {
        g_dbus_connection_call(state.connection, portal_name, state.handle.c_str(),
                               request_interface, "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    }
    finish(state, std::unexpected(std::string("closed")));
    g_cancellable_cancel(state.cancellable);
    if (state.connection != nullptr) {
        // Sends what is queued (the Close above) before the connection goes.
        ++state.in_flight;
        g_dbus_connection_flush(state.connection, nullptr, on_flushed, &state);
    }
    bool waited_enough = false;
    GSource* limit = g_timeout_source_new(drain_limit_ms);
    g_source_set_callback(
        limit,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &waited_enough, nullptr);
    g_source_attach(limit, state.context);
    while (state.in_flight > 0 && !waited_enough) {
        g_main_context_iteration(state.context, TRUE);
    }
    g_source_destroy(limit);
    g_source_unref(limit);
    while (g_main_context_iteration(state.context, FALSE)) {
    }
    return state.in_flight == 0;
}

}  // namespace

PortalChooser::State::~State() {
    if (connection != nullptr) {
        g_object_unref(connection);
    }
    g_object_unref(cancellable);
    g_main_context_unref(context);
}

PortalChooser::PortalChooser(std::unique_ptr<State> state) : state_(std::move(state)) {}
PortalChooser::PortalChooser(PortalChooser&&) noexcept = default;
PortalChooser& PortalChooser::operator=(PortalChooser&&) noexcept = default;

PortalChooser::~PortalChooser() {
    // A bus that keeps an operation past the limit would call back into freed memory: such a
    // state is left behind rather than freed.
    if (state_ != nullptr && !wind_down(*state_)) {
        static_cast<void>(state_.release());
    }
}

std::string x11_parent_window(std::uint64_t window) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, window, 16).ptr;
    return "x11:" + std::string(digits, end);
}

PortalChooser start_chooser(const ChooserRequest& request, const PortalBus& bus) {
    auto state = std::make_unique<State>(request, bus);
    if (bus.address.empty()) {
        fail(*state, "no session bus");
        return PortalChooser(std::move(state));
    }
    ThreadDefault scope(state->context);
    auto timeout =
        std::clamp<std::chrono::milliseconds::rep>(bus.reply_timeout.count(), 0, G_MAXUINT);
    state->reply_timer = g_timeout_source_new(static_cast<guint>(timeout));
    g_source_set_callback(state->reply_timer, on_reply_timeout, state.get(), nullptr);
    g_source_attach(state->reply_timer, state->context);
    ++state->in_flight;
    g_dbus_connection_new_for_address(
        bus.address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, state->cancellable, on_connected, state.get());
    return PortalChooser(std::move(state));
}

std::expected<ChooserAnswer, std::string> poll_chooser(PortalChooser& chooser) {
    State& state = *chooser.state_;
    if (!state.outcome) {
        ThreadDefault scope(state.context);
        // Bounded, so a flood of messages cannot hold up the frame.
        for (int i = 0; i < 64 && g_main_context_iteration(state.context, FALSE); ++i) {
        }
    }
    if (state.outcome) {
        return *state.outcome;
    }
    return ChooserAnswer{};
}

}  // namespace file_portal
