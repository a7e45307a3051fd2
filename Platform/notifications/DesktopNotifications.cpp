#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <libnotify/notify.h>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/notifications/Notifications.h"

namespace velto::platform {

namespace {

constexpr const char* noBus =
    "Notifications can't be shown: no session bus answers, so there is no desktop notification service.";
constexpr const char* noService = "Notifications can't be shown: no notification service answers on the session bus.";

// Hub text is never markup: where the service reads markup, a bot's link or picture must stay text.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// A GLib main loop on a thread of its own: libnotify's bus calls and signals all happen there.
class GlibThread {
public:
    GlibThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    ~GlibThread() {
        run([this] { g_main_loop_quit(loop_); });
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    // Runs `work` on the GLib thread and waits for its result.
    template <class F>
    auto run(F work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<decltype(task)*>(data))();
                return G_SOURCE_REMOVE;
            },
            &task, nullptr);
        return result.get();
    }

private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
};

class DesktopNotifications final : public Notifications {
public:
    DesktopNotifications(const asio::any_io_executor& loop, std::string appName, std::string resources)
        : executor_(loop), life_(LoopLife::of(loop)), resources_(std::move(resources)) {
        glib_.run([&] {
            if (!notify_is_initted()) notify_init(appName.c_str());
        });
    }
    ~DesktopNotifications() override {
        glib_.run([this] {
            for (auto& [id, shown] : shown_) dropSignals(shown);
            shown_.clear();
        });
    }

    void setCategories(std::vector<NotificationCategory> categories) override {
        glib_.run([&] { categories_ = std::move(categories); });
    }

    Result<Done, std::string> post(NotificationPost n) override {
        return glib_.run([&]() -> Result<Done, std::string> { return show(n); });
    }

    std::vector<DeliveredNotification> delivered() const override {
        return glib_.run([this] {
            std::vector<DeliveredNotification> out;
            for (const auto& [id, shown] : shown_) out.push_back({id, shown.payload});
            return out;
        });
    }

    void remove(const std::vector<std::string>& ids) override {
        glib_.run([&] {
            for (const auto& id : ids) {
                auto it = shown_.find(id);
                if (it == shown_.end()) continue;
                notify_notification_close(it->second.notification, nullptr);
                dropSignals(it->second);
                shown_.erase(it);
            }
        });
    }

    void onPress(PressHandler handler) override {
        std::lock_guard g(handlerLock_);
        handler_ = std::move(handler);
    }

private:
    struct Shown {
        NotifyNotification* notification = nullptr;
        std::string payload;
        gulong closedSignal = 0;
    };
    struct ActionData {
        DesktopNotifications* self;
        std::string id;
    };

    static void dropSignals(Shown& shown) {
        if (shown.closedSignal) g_signal_handler_disconnect(shown.notification, shown.closedSignal);
        g_object_unref(shown.notification);
        shown.notification = nullptr;
    }

    bool readsMarkup() {
        if (markup_) return *markup_;
        GList* caps = notify_get_server_caps();
        if (!caps) return true;  // unknown: escaping is the safe side
        bool markup = false;
        for (GList* c = caps; c; c = c->next)
            if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
        g_list_free_full(caps, g_free);
        markup_ = markup;
        return markup;
    }

    Result<Done, std::string> show(const NotificationPost& n) {
        const bool markup = readsMarkup();
        std::string body = n.subtitle.empty() ? n.body : n.body.empty() ? n.subtitle : n.subtitle + "\n" + n.body;
        const std::string summary = markup ? escaped(n.title) : n.title;
        if (markup) body = escaped(body);

        auto existing = shown_.find(n.id);
        NotifyNotification* notification = nullptr;
        if (existing != shown_.end()) {
            notification = existing->second.notification;
            notify_notification_update(notification, summary.c_str(), body.c_str(), nullptr);
            notify_notification_clear_actions(notification);
            notify_notification_clear_hints(notification);
        } else {
            notification = notify_notification_new(summary.c_str(), body.c_str(), nullptr);
        }

        auto addAction = [&](const std::string& id, const std::string& title) {
            notify_notification_add_action(
                notification, id.c_str(), title.c_str(),
                [](NotifyNotification*, char* action, gpointer data) {
                    auto* d = static_cast<ActionData*>(data);
                    d->self->pressed(d->id, action ? action : "");
                },
                new ActionData{this, n.id}, [](gpointer data) { delete static_cast<ActionData*>(data); });
        };
        addAction("default", "Open");
        for (const auto& category : categories_)
            if (category.id == n.category)
                for (const auto& action : category.actions) addAction(action.id, action.title);

        switch (n.sound.kind) {
            case NotificationSound::Kind::standard:
                notify_notification_set_hint(notification, "sound-name", g_variant_new_string("message-new-instant"));
                break;
            case NotificationSound::Kind::named:
                notify_notification_set_hint(notification, "sound-file",
                                             g_variant_new_string((resources_ + "/" + n.sound.file).c_str()));
                break;
            case NotificationSound::Kind::silent:
                notify_notification_set_hint(notification, "suppress-sound", g_variant_new_boolean(TRUE));
                break;
        }

        GError* error = nullptr;
        if (!notify_notification_show(notification, &error)) {
            const bool serviceMissing = error && error->domain == G_DBUS_ERROR;
            if (error) g_error_free(error);
            if (existing == shown_.end()) g_object_unref(notification);
            return std::string(serviceMissing ? noService : noBus);
        }
        if (existing == shown_.end()) {
            Shown s{notification, n.payload, 0};
            s.closedSignal = g_signal_connect_data(notification, "closed", G_CALLBACK(onClosed),
                                                   new ActionData{this, n.id}, freeActionData, GConnectFlags(0));
            shown_.emplace(n.id, s);
        } else {
            existing->second.payload = n.payload;
        }
        return Done{};
    }

    static void onClosed(NotifyNotification*, gpointer data) {
        auto* d = static_cast<ActionData*>(data);
        d->self->closed(d->id);
    }
    static void freeActionData(gpointer data, GClosure*) { delete static_cast<ActionData*>(data); }

    // On the GLib thread, while a signal of the notification runs: it is dropped on the next turn.
    void closed(const std::string& id) {
        GSource* idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                auto* d = static_cast<ActionData*>(data);
                auto it = d->self->shown_.find(d->id);
                if (it != d->self->shown_.end()) {
                    dropSignals(it->second);
                    d->self->shown_.erase(it);
                }
                return G_SOURCE_REMOVE;
            },
            new ActionData{this, id}, [](gpointer data) { delete static_cast<ActionData*>(data); });
        g_source_attach(idle, g_main_context_get_thread_default());
        g_source_unref(idle);
    }

    void pressed(const std::string& id, std::string action) {
        auto it = shown_.find(id);
        NotificationPress press{id, std::move(action), std::nullopt, it != shown_.end() ? it->second.payload : ""};
        PressHandler handler;
        {
            std::lock_guard g(handlerLock_);
            handler = handler_;
        }
        if (!handler) return;
        life_->post(executor_, [handler, press = std::move(press)]() mutable { handler(std::move(press)); });
    }

    asio::any_io_executor executor_;
    std::shared_ptr<LoopLife> life_;
    std::string resources_;
    // Touched on the GLib thread only.
    std::vector<NotificationCategory> categories_;
    std::map<std::string, Shown> shown_;
    std::optional<bool> markup_;
    std::mutex handlerLock_;
    PressHandler handler_;
    mutable GlibThread glib_;  // last: its thread ends before the rest goes
};

}  // namespace

std::unique_ptr<Notifications> desktopNotifications(const asio::any_io_executor& loop, std::string appName,
                                                    std::string resources) {
    return std::make_unique<DesktopNotifications>(loop, std::move(appName), std::move(resources));
}

}  // namespace velto::platform
