/*
 * Plays the desktop's file-chooser portal on a test bus. The constructor starts a thread that
 * connects, registers the portal object and asks for the well-known name, and it waits for those
 * steps, so a client made afterwards finds them done. Calls then arrive on that thread's main
 * loop, where on_call records them, answers as the chosen behaviour says and, for some behaviours,
 * has emit_response send the Response signal. The test's thread reads the results through the
 * mutex. The destructor stops the loop and joins the thread, which answers what is still open
 * before it disconnects.
 */
#include "fake_portal.h"

#include <gio/gio.h>

#include <future>
#include <thread>

namespace file_portal_test {

namespace {

// GDBus checks incoming calls against these signatures before method_call runs, so on_call can
// unpack the arguments without testing their types. The last interface serves no_file_chooser,
// where it is registered at the portal's path in place of FileChooser.
constexpr const char* introspection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
  <interface name="org.example.NotAFileChooser">
    <method name="Hello"/>
  </interface>
</node>)";

// Builds the request path that a client can work out ahead of the reply: its unique bus name
// without the colon and with dots turned to underscores, then its token. Sender :1.42 with token
// t7 gives /org/freedesktop/portal/desktop/request/1_42/t7. A dot left in would make the object
// path invalid.
std::string handle_for(const char* sender, const std::string& token) {
    std::string name = sender[0] == ':' ? sender + 1 : sender;
    for (char& c : name) {
        if (c == '.') {
            c = '_';
        }
    }
    return "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
}

std::string string_option(GVariant* options, const char* key) {
    const char* value = nullptr;
    if (g_variant_lookup(options, key, "&s", &value)) {
        return value;
    }
    return {};
}

// Reads a path sent as a byte array with a closing NUL, since a file name need not be valid UTF-8
// as a D-Bus string must. A missing key or another type gives an empty string.
std::string bytes_option(GVariant* options, const char* key) {
    const char* value = nullptr;
    if (g_variant_lookup(options, key, "^&ay", &value)) {
        return value;
    }
    return {};
}

}  // namespace

struct FakePortal::Shared {
    FakeBehaviour behaviour;
    std::uint32_t response;
    std::vector<std::string> uris;

    // Guards error, calls and closes, which the serving thread writes while the test's thread may
    // read them. The behaviour, response and uris need no lock: they are set before the thread
    // starts and stay unchanged.
    mutable std::mutex mutex;
    std::string error;
    std::vector<FakeCall> calls;
    int closes = 0;

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    std::vector<guint> registrations;
    // Calls held back by never_reply. Answering an invocation also releases it, so serve answers
    // these on its way out.
    std::vector<GDBusMethodInvocation*> unanswered;
    std::thread thread;

    void serve(const std::string& address, std::promise<void> ready);
    std::string repeat_client;
    std::string repeat_handle;
    GSource* repeat = nullptr;

    void emit_response(const std::string& client, const std::string& handle);
    void on_call(GDBusMethodInvocation* invocation, const char* interface_name, const char* method,
                 GVariant* parameters, const char* sender);
};

namespace {

void method_call(GDBusConnection*, const char* sender, const char*, const char* interface_name,
                 const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                 gpointer data) {
    static_cast<FakePortal::Shared*>(data)->on_call(invocation, interface_name, method, parameters,
                                                    sender);
}

const GDBusInterfaceVTable vtable{method_call, nullptr, nullptr, {}};

}  // namespace

void FakePortal::Shared::emit_response(const std::string& client, const std::string& handle) {
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (!uris.empty()) {
        std::vector<const char*> list;
        for (const std::string& uri : uris) {
            list.push_back(uri.c_str());
        }
        g_variant_builder_add(&results, "{sv}", "uris",
                              g_variant_new_strv(list.data(), static_cast<gssize>(list.size())));
    }
    g_dbus_connection_emit_signal(connection, client.c_str(), handle.c_str(),
                                  "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", response, &results), nullptr);
}

void FakePortal::Shared::on_call(GDBusMethodInvocation* invocation, const char* interface_name,
                                 const char* method, GVariant* parameters, const char* sender) {
    if (g_str_equal(interface_name, "org.freedesktop.portal.Request")) {
        std::lock_guard lock(mutex);
        ++closes;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    const char* parent = nullptr;
    const char* title = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    FakeCall call{method,
                  parent,
                  title,
                  string_option(options, "current_name"),
                  bytes_option(options, "current_folder"),
                  {}};
    if (GVariant* filters = g_variant_lookup_value(options, "filters", nullptr)) {
        // TRUE adds type annotations, so a number prints as uint32 0 and a test can compare types
        // as well as values.
        gchar* text = g_variant_print(filters, TRUE);
        call.filters = text;
        g_free(text);
        g_variant_unref(filters);
    }
    std::string token = string_option(options, "handle_token");
    g_variant_unref(options);
    {
        // Recorded before the behaviour is looked at, so refused and unanswered calls are listed
        // too, and a client that has its answer can already find its call here.
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }

    bool own_path = behaviour == FakeBehaviour::own_path;
    // With own_path the last part of the path is "fake" whatever token came, so a client listening
    // only on the path made from its token hears nothing.
    std::string handle = handle_for(sender, token.empty() || own_path ? "fake" : token);
    switch (behaviour) {
        case FakeBehaviour::refuse:
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.portal.Error.Failed", "The fake portal refuses");
            return;
        case FakeBehaviour::never_reply:
            unanswered.push_back(invocation);
            return;
        case FakeBehaviour::own_path: {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
            // The client learns this path only from the reply, so a single signal could pass
            // before it subscribes; one every 20 ms lets a later one reach it. Client and handle
            // are kept in Shared because the timer runs after this call has returned.
            repeat_client = sender;
            repeat_handle = handle;
            repeat = g_timeout_source_new(20);
            g_source_set_callback(
                repeat,
                [](gpointer data) -> gboolean {
                    auto& shared = *static_cast<Shared*>(data);
                    shared.emit_response(shared.repeat_client, shared.repeat_handle);
                    return G_SOURCE_CONTINUE;
                },
                this, nullptr);
            g_source_attach(repeat, context);
            return;
        }
        case FakeBehaviour::leave_open: {
            // The request object has to exist before the client is told its path, or an immediate
            // Close would find nothing there.
            guint id = g_dbus_connection_register_object(
                connection, handle.c_str(),
                g_dbus_node_info_lookup_interface(node, "org.freedesktop.portal.Request"), &vtable,
                this, nullptr, nullptr);
            registrations.push_back(id);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
            return;
        }
        case FakeBehaviour::respond:
        case FakeBehaviour::respond_early:
        case FakeBehaviour::no_file_chooser: {
            if (behaviour != FakeBehaviour::respond_early) {
                g_dbus_method_invocation_return_value(invocation,
                                                      g_variant_new("(o)", handle.c_str()));
            }
            emit_response(sender, handle);
            if (behaviour == FakeBehaviour::respond_early) {
                g_dbus_method_invocation_return_value(invocation,
                                                      g_variant_new("(o)", handle.c_str()));
            }
            return;
        }
    }
}

void FakePortal::Shared::serve(const std::string& address, std::promise<void> ready) {
    // GDBus delivers calls in the context that is the thread's default at registration, so this
    // push has to come first. Otherwise they would go to the global default context, which nothing
    // here runs.
    g_main_context_push_thread_default(context);
    GError* failure = nullptr;
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    if (connection != nullptr) {
        node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        const char* interface_name = behaviour == FakeBehaviour::no_file_chooser
                                         ? "org.example.NotAFileChooser"
                                         : "org.freedesktop.portal.FileChooser";
        registrations.push_back(g_dbus_connection_register_object(
            connection, "/org/freedesktop/portal/desktop",
            g_dbus_node_info_lookup_interface(node, interface_name), &vtable, this, nullptr,
            nullptr));
        GVariant* owned = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure);
        if (owned != nullptr) {
            g_variant_unref(owned);
        }
    }
    if (failure != nullptr) {
        std::lock_guard lock(mutex);
        error = failure->message;
        g_error_free(failure);
    }
    // Reached after a failure as well, or the constructor would wait for ever. The error is
    // already stored by now, and the loop runs in both cases so that the destructor can end them
    // alike.
    ready.set_value();
    g_main_loop_run(loop);

    // The timer goes first because its callback uses the connection. Destroying it detaches it
    // from the context; the unref drops the reference held in repeat.
    if (repeat != nullptr) {
        g_source_destroy(repeat);
        g_source_unref(repeat);
    }
    for (GDBusMethodInvocation* invocation : unanswered) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.portal.Error.Failed", "The fake portal is gone");
    }
    if (connection != nullptr) {
        for (guint id : registrations) {
            g_dbus_connection_unregister_object(connection, id);
        }
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    if (node != nullptr) {
        g_dbus_node_info_unref(node);
    }
    // Whatever the closing left queued runs before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
}

FakePortal::FakePortal(const std::string& bus_address, FakeBehaviour behaviour,
                       std::uint32_t response, std::vector<std::string> uris)
    : shared_(std::make_unique<Shared>()) {
    shared_->behaviour = behaviour;
    shared_->response = response;
    shared_->uris = std::move(uris);
    shared_->context = g_main_context_new();
    shared_->loop = g_main_loop_new(shared_->context, FALSE);
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    shared_->thread = std::thread(&Shared::serve, shared_.get(), bus_address, std::move(ready));
    started.wait();
}

FakePortal::~FakePortal() {
    // The quit is queued on the context rather than called directly. The constructor may return
    // before the loop runs, and a quit ahead of g_main_loop_run would be lost, leaving the join
    // below waiting for ever.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        shared_->loop, nullptr);
    g_source_attach(quit, shared_->context);
    g_source_unref(quit);
    shared_->thread.join();
    g_main_loop_unref(shared_->loop);
    g_main_context_unref(shared_->context);
}

std::string FakePortal::error() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

std::vector<FakeCall> FakePortal::calls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->calls;
}

int FakePortal::closes() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->closes;
}

}  // namespace file_portal_test
