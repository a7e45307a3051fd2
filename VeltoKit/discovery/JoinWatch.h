#pragma once
// Looks at a fixed interval whether this device has joined a hub, and says so once: to `onJoined` and to
// its observers (`onChange`). Main loop only (`lookAway` asks `isJoined` on the background pool).

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Model.h"

namespace velto::platform {
class BackgroundPool;
}

namespace velto::kit {

class JoinWatch : public platform::Model {
public:
    JoinWatch(platform::Clock& clock, platform::BackgroundPool& pool, bool startsJoined, platform::Duration every,
              std::function<bool()> isJoined, std::function<void()> onJoined);

    bool joined() const { return joined_; }
    long looks() const { return looks_; }

    bool look();
    asio::awaitable<bool> lookAway();
    // Looks every `every` until joined or the task is cancelled.
    asio::awaitable<void> run();

private:
    void becomeJoined();

    platform::Clock& clock_;
    platform::BackgroundPool& pool_;
    bool joined_;
    long looks_ = 0;
    std::function<bool()> isJoined_;
    platform::Duration every_;
    std::function<void()> onJoined_;
};

}  // namespace velto::kit
