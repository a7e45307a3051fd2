/*
 * Models the notification service in memory, running its callbacks before the call returns. A post
 * fills both the list of shown notifications and the log of posts. A press takes its payload from
 * the first and its category from the second, so the handler and categories must be set
 * beforehand.
 */
#include <algorithm>

#include "Platform/notifications/Notifications.h"

namespace velto::platform {

void NotificationRecorder::post(NotificationPost notification, Posted posted) {
    // A failing post touches neither the list nor the log, so an earlier notification with the
    // same id stays shown.
    if (failWith) {
        if (posted) posted(*failWith);
        return;
    }
    std::erase_if(shown_, [&](const DeliveredNotification& d) { return d.id == notification.id; });
    shown_.push_back({notification.id, notification.payload});
    posts.push_back(std::move(notification));
    if (posted) posted(Done{});
}

std::vector<DeliveredNotification> NotificationRecorder::delivered() const { return shown_; }

void NotificationRecorder::remove(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        removed.push_back(id);
        std::erase_if(shown_, [&](const DeliveredNotification& d) { return d.id == id; });
    }
}

bool NotificationRecorder::press(const std::string& id, const std::string& action, std::optional<std::string> text) {
    auto shown = std::find_if(shown_.begin(), shown_.end(), [&](const auto& d) { return d.id == id; });
    if (shown == shown_.end()) return false;
    if (action != "default") {
        // A reposted id has several entries in the log; searching backwards finds the newest,
        // whose category is the one now shown.
        auto post = std::find_if(posts.rbegin(), posts.rend(), [&](const auto& p) { return p.id == id; });
        auto category = std::find_if(categories.begin(), categories.end(),
                                     [&](const auto& c) { return c.id == post->category; });
        if (category == categories.end() ||
            std::none_of(category->actions.begin(), category->actions.end(),
                         [&](const auto& a) { return a.id == action; }))
            return false;
    }
    if (handler_) handler_({id, action, std::move(text), shown->payload});
    return true;
}

}  // namespace velto::platform
