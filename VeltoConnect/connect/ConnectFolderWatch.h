#pragma once
// The watch on the connect folder: a burst of changes in it gives one call of `changed`, `delay` after
// the burst's last event. When the folder itself goes away the watch closes and makes its last call;
// it never reopens by itself. Main loop only.

#include <filesystem>
#include <functional>
#include <memory>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/FolderWatch.h"
#include "Platform/dispatch/MainLoop.h"

namespace velto::connect {

class ConnectFolderWatch {
public:
    // The application's quiet time after a burst.
    static constexpr platform::Duration usualDelay{0.15};

    // Nothing when the folder can't be watched (missing, or not a folder).
    static std::unique_ptr<ConnectFolderWatch> make(platform::MainLoop& loop, platform::Clock& clock,
                                                    std::filesystem::path folder, platform::Duration delay,
                                                    std::function<void()> changed);
    // Releasing the watch stops it; a call already scheduled is dropped.
    ~ConnectFolderWatch() = default;
    ConnectFolderWatch(const ConnectFolderWatch&) = delete;
    ConnectFolderWatch& operator=(const ConnectFolderWatch&) = delete;

    // Opens the event source unless one is open; true when one is open afterwards.
    bool start();
    // An event source is open.
    bool watching() const { return source_ != nullptr; }
    // A call of `changed` is scheduled.
    bool pending() const { return pending_.holds(); }
    const std::filesystem::path& folder() const { return folder_; }

private:
    ConnectFolderWatch(platform::MainLoop& loop, platform::Clock& clock, std::filesystem::path folder,
                       platform::Duration delay, std::function<void()> changed);
    void event(bool gone);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    std::filesystem::path folder_;
    platform::Duration delay_;
    std::function<void()> changed_;
    // Declared last: closed and cancelled first when the watch goes.
    std::unique_ptr<platform::FolderWatch> source_;
    platform::TimerHandle pending_;
};

}  // namespace velto::connect
