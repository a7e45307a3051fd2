/*
 * Runs a notification service on a given bus address so that tests can see what a client asks for.
 * The constructor starts a thread that connects, registers the object, asks for the name and then
 * runs a GLib loop, and it returns once that setup has succeeded or failed. Bus calls reach `call`
 * on that thread, while invoke, dismiss and the destructor pass their work to it through `run`, so
 * signals leave from one thread. The lists of shown and closed notifications are shared with the
 * test's threads under a lock.
 */
#include "tests/fakes/FakeNotificationServer.h"

#include <future>
#include <thread>

#include <gio/gio.h>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::test {

namespace {

// GLib checks a call's arguments against these signatures before `call` sees them, so the format
// strings used there must change together with this XML.
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

constexpr const char* path = "/org/freedesktop/Notifications";
constexpr const char* iface = "org.freedesktop.Notifications";

}  // namespace

// `markup` and `answer` are set before the thread starts and only read afterwards, so they need no
// lock.
struct FakeNotificationServer::Impl {
    bool markup = false;
    bool answer = true;
    // Each entry holds the reference that a reply would have used up. Only the service's thread
    // touches the list.
    std::vector<GDBusMethodInvocation*> unanswered;
    // A context of its own keeps this service's work off the default main context, which a test
    // may be running itself.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = nullptr;
    std::thread thread;
    // Written before the constructor is let go and never after, so ready() reads it without the
    // lock.
    bool ready = false;

    mutable platform::Mutex lock;
    std::vector<Shown> shown GUARDED_BY(lock);
    std::vector<std::uint32_t> closed GUARDED_BY(lock);
    // Starts at 1 because a `replaces` of 0 means a new notification.
    std::uint32_t next GUARDED_BY(lock) = 1;

    // Runs the work on the service's thread and waits for it to finish. Work posted before the
    // loop has begun stays queued in the context until the loop runs, so it isn't lost.
    template <class F>
    void run(F work) {
        std::packaged_task<void()> task(std::move(work));
        auto done = task.get_future();
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::packaged_task<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            &task, nullptr);
        // The task sits on this stack frame and the work may capture by reference, so returning
        // earlier would leave the loop with dangling pointers. An exception from the work comes
        // out here.
        done.get();
    }

    // The null destination broadcasts the signal. The flush means that it has been written to the
    // bus by the time invoke or dismiss returns.
    void emit(const char* name, GVariant* args) {
        g_dbus_connection_emit_signal(bus, nullptr, path, iface, name, args, nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }

    // Runs on the service's thread. Each path either replies, which uses up the invocation, or
    // keeps it in `unanswered`.
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const std::string m = method;
        // Comes before any handling, so a mute service records nothing in `shown` or `closed`.
        if (!self->answer) {
            self->unanswered.push_back(invocation);
            return;
        }
        if (m == "GetCapabilities") {
            GVariantBuilder caps;
            g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
            g_variant_builder_add(&caps, "s", "actions");
            g_variant_builder_add(&caps, "s", "body");
            if (self->markup) g_variant_builder_add(&caps, "s", "body-markup");
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
        } else if (m == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "velto", "1", "1.2"));
        } else if (m == "CloseNotification") {
            std::uint32_t id = 0;
            g_variant_get(params, "(u)", &id);
            {
                // Recorded before the reply, so a client that has its answer can count on closed()
                // holding the id.
                platform::MutexLock g(self->lock);
                self->closed.push_back(id);
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // Reason 3 marks a close by this call; a dismissal by the person carries 2.
            self->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
        } else if (m == "Notify") {
            const gchar *app, *icon, *summary, *body;
            std::uint32_t replaces = 0;
            GVariantIter *actions, *hints;
            gint32 timeout = 0;
            // The "&s" strings are borrowed from `params` and must not be freed; the two iterators
            // are allocated and are freed below.
            g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                          &timeout);
            Shown s;
            s.summary = summary;
            s.body = body;
            const gchar* a;
            while (g_variant_iter_next(actions, "&s", &a)) s.actions.emplace_back(a);
            const gchar* key;
            GVariant* value;
            while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
                // Hints of other types, such as a byte or an image, are left out of the map.
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                    s.hints[key] = g_variant_get_string(value, nullptr);
                else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                    s.hints[key] = g_variant_get_boolean(value) ? "true" : "false";
                // The iterator hands out a new reference to the value on each turn, while the key
                // is borrowed.
                g_variant_unref(value);
            }
            g_variant_iter_free(actions);
            g_variant_iter_free(hints);
            {
                platform::MutexLock g(self->lock);
                // With `replaces` 0 the first two calls get 1 and 2; a call replacing 1 keeps 1
                // and leaves the counter alone. It still adds an entry, so `shown` is a history
                // and not the current screen.
                s.id = replaces ? replaces : self->next++;
                self->shown.push_back(s);
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", s.id));
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
        }
    }
};

FakeNotificationServer::FakeNotificationServer(const std::string& address, bool markup, bool answer)
    : impl_(new Impl) {
    impl_->markup = markup;
    impl_->answer = answer;
    Impl* impl = impl_.get();
    std::promise<void> started;
    // `started` is captured by reference, which holds because the constructor waits for it below.
    // The thread uses the raw `impl` until it is joined.
    impl->thread = std::thread([impl, address, &started] {
        // Must come before the connection and the registration: GLib delivers method calls on the
        // context that is the thread's default when the object is registered.
        g_main_context_push_thread_default(impl->context);
        impl->bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (impl->bus) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
            static const GDBusInterfaceVTable vtable{Impl::call, nullptr, nullptr, {}};
            // Registered before the name is requested, so whoever finds the name also finds the
            // object.
            g_dbus_connection_register_object(impl->bus, path, node->interfaces[0], &vtable, impl, nullptr, nullptr);
            g_dbus_node_info_unref(node);
            GVariant* reply = g_dbus_connection_call_sync(
                impl->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", iface, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                std::uint32_t answer = 0;
                g_variant_get(reply, "(u)", &answer);
                // Flag 4 in the request refuses to queue for a name that is taken, and answer 1
                // means this connection now owns it.
                impl->ready = answer == 1;
                g_variant_unref(reply);
            }
        }
        // Reached after a failed connection too, or the constructor would wait forever. The loop
        // then runs all the same, so the destructor works alike in both cases.
        started.set_value();
        g_main_loop_run(impl->loop);
        // The loop has ended, so no further call can join the list.
        for (auto* invocation : impl->unanswered) g_object_unref(invocation);
        if (impl->bus) {
            g_dbus_connection_close_sync(impl->bus, nullptr, nullptr);
            g_object_unref(impl->bus);
        }
        g_main_context_pop_thread_default(impl->context);
    });
    started.get_future().get();
}

// The loop is told to quit from within its own thread, and the join comes before the unrefs
// because the thread uses the context until its last line.
FakeNotificationServer::~FakeNotificationServer() {
    impl_->run([this] { g_main_loop_quit(impl_->loop); });
    impl_->thread.join();
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
}

// False when the connection failed, the request got no reply or the name already had an owner.
bool FakeNotificationServer::ready() const { return impl_->ready; }

std::vector<FakeNotificationServer::Shown> FakeNotificationServer::shown() const {
    platform::MutexLock g(impl_->lock);
    return impl_->shown;
}

std::vector<std::uint32_t> FakeNotificationServer::closed() const {
    platform::MutexLock g(impl_->lock);
    return impl_->closed;
}

// Both signals go out in one piece of work, so the loop can't handle a client's call between them.
// The id isn't checked against `shown`.
void FakeNotificationServer::invoke(std::uint32_t id, const std::string& action) {
    impl_->run([&] {
        impl_->emit("ActionInvoked", g_variant_new("(us)", id, action.c_str()));
        impl_->emit("NotificationClosed", g_variant_new("(uu)", id, 2u));
    });
}

// Adds nothing to `closed`, which holds only what clients asked to close.
void FakeNotificationServer::dismiss(std::uint32_t id) {
    impl_->run([&] { impl_->emit("NotificationClosed", g_variant_new("(uu)", id, 2u)); });
}

}  // namespace velto::test
