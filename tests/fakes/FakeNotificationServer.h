#pragma once
// A small freedesktop notification service on a test's private bus, on a GLib thread of its own: it
// records what it is told to show and close, and plays a button press or a dismissal on request.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velto::test {

class FakeNotificationServer {
public:
    struct Shown {
        std::uint32_t id = 0;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;  // id, title, id, title...
        std::map<std::string, std::string> hints;  // strings as they are, booleans as "true"/"false"
    };

    // Owns the service's name on `address`; `markup` says whether it reads markup in bodies. A service
    // that doesn't `answer` takes every call and never replies.
    FakeNotificationServer(const std::string& address, bool markup, bool answer = true);
    ~FakeNotificationServer();
    bool ready() const;

    std::vector<Shown> shown() const;
    std::vector<std::uint32_t> closed() const;  // by CloseNotification
    // Emits ActionInvoked, then NotificationClosed (as a server closes a pressed notification).
    void invoke(std::uint32_t id, const std::string& action);
    // Emits NotificationClosed alone (the person dismissed it).
    void dismiss(std::uint32_t id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velto::test
