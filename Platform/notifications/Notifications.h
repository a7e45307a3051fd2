#pragma once
// Notifications the user sees outside the app: categories of buttons, posting with a payload and a
// sound, the ones this run shows, withdrawal, and the buttons pressed, handed to the main loop.
// Here: the freedesktop notification service on the session bus; a recorder in tests.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Result.h"

namespace velto::platform {

struct NotificationAction {
    enum class Style { plain, approve, deny, text };
    std::string id;
    std::string title;
    Style style = Style::plain;
    bool operator==(const NotificationAction&) const = default;
};

struct NotificationCategory {
    std::string id;
    std::vector<NotificationAction> actions;
    bool operator==(const NotificationCategory&) const = default;
};

struct NotificationSound {
    enum class Kind { standard, named, silent };
    Kind kind = Kind::standard;
    std::string file;  // named: a sound file among the app's resources

    static NotificationSound standard() { return {}; }
    static NotificationSound named(std::string file) { return {Kind::named, std::move(file)}; }
    static NotificationSound silent() { return {Kind::silent, {}}; }
    bool operator==(const NotificationSound&) const = default;
};

struct NotificationPost {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string body;
    std::string category;  // empty: no buttons
    std::string payload;   // JSON text, handed back with presses
    NotificationSound sound;
    bool operator==(const NotificationPost&) const = default;
};

struct DeliveredNotification {
    std::string id;
    std::string payload;
    bool operator==(const DeliveredNotification&) const = default;
};

struct NotificationPress {
    std::string id;
    std::string action;               // "default" for the notification itself
    std::optional<std::string> text;  // typed words, where the service brings them
    std::string payload;
    bool operator==(const NotificationPress&) const = default;
};

class Notifications {
public:
    using PressHandler = std::function<void(NotificationPress)>;
    // The error is a sentence for the person.
    using Posted = std::function<void(Result<Done, std::string>)>;
    virtual ~Notifications() = default;

    virtual void setCategories(std::vector<NotificationCategory> categories) = 0;
    // Shows it, replacing one of the same id, without waiting for the service; `posted` gets the outcome
    // once, on the main loop (the recorder's at once).
    virtual void post(NotificationPost notification, Posted posted = {}) = 0;
    virtual std::vector<DeliveredNotification> delivered() const = 0;
    virtual void remove(const std::vector<std::string>& ids) = 0;
    // Called on the main loop for every press.
    virtual void onPress(PressHandler handler) = 0;
};

class MainLoop;
class Clock;

// The freedesktop notification service on the session bus that `environment` names, reached on the main
// loop (its first post opens the connection). `resources` is the folder that holds the app's sound files.
// The desktop can't bring typed words back, so buttons that take them aren't offered.
std::unique_ptr<Notifications> desktopNotifications(MainLoop& loop, Clock& clock, Environment environment,
                                                    std::string appName, std::string resources);

// What would be shown, kept for tests; `press` plays a button press as the service would.
class NotificationRecorder : public Notifications {
public:
    std::vector<NotificationCategory> categories;
    std::vector<NotificationPost> posts;
    std::vector<std::string> removed;
    std::optional<std::string> failWith;  // a post fails with this sentence

    void setCategories(std::vector<NotificationCategory> c) override { categories = std::move(c); }
    void post(NotificationPost notification, Posted posted = {}) override;
    std::vector<DeliveredNotification> delivered() const override;
    void remove(const std::vector<std::string>& ids) override;
    void onPress(PressHandler handler) override { handler_ = std::move(handler); }

    // False when no such notification shows or its category lacks the action.
    bool press(const std::string& id, const std::string& action, std::optional<std::string> text = std::nullopt);

private:
    std::vector<DeliveredNotification> shown_;
    PressHandler handler_;
};

}  // namespace velto::platform
