#include "VeltoConnect/connect/ConnectFolderWatch.h"

namespace velto::connect {

ConnectFolderWatch::ConnectFolderWatch(platform::MainLoop& loop, platform::Clock& clock, std::filesystem::path folder,
                                       platform::Duration delay, std::function<void()> changed)
    : loop_(loop), clock_(clock), folder_(std::move(folder)), delay_(delay), changed_(std::move(changed)) {}

std::unique_ptr<ConnectFolderWatch> ConnectFolderWatch::make(platform::MainLoop& loop, platform::Clock& clock,
                                                             std::filesystem::path folder, platform::Duration delay,
                                                             std::function<void()> changed) {
    std::unique_ptr<ConnectFolderWatch> watch(
        new ConnectFolderWatch(loop, clock, std::move(folder), delay, std::move(changed)));
    if (!watch->start()) return nullptr;
    return watch;
}

bool ConnectFolderWatch::start() {
    if (source_) return true;
    // The source and the timer belong to this watch and end with it, so `this` outlives their calls.
    auto opened = platform::FolderWatch::open(
        loop_, folder_, [this] { event(false); }, [this] { event(true); });
    if (!opened) return false;
    source_ = std::move(opened).value();
    return true;
}

void ConnectFolderWatch::event(bool gone) {
    if (gone) source_.reset();
    pending_ = clock_.after(delay_, [this] {
        pending_.release();
        // The handler may release this watch; it runs from its own copy.
        auto changed = changed_;
        changed();
    });
}

}  // namespace velto::connect
