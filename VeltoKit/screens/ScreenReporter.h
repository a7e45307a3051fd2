#pragma once
// Keeps a screen's snapshot file current: builds the snapshot on the main loop under change tracking,
// waits a moment after a change (less after a deep link), and writes only what differs from the last
// write. Main loop only; made shared, and everything it starts holds it weakly.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/screens/ScreenSnapshot.h"
#include "VeltoKit/links/ScreenLink.h"

namespace velto::kit {

struct ScreenReporterContext {
    platform::MainLoop& loop;
    platform::Clock& clock;
    platform::BackgroundPool& pool;
};

class ScreenReporter {
public:
    using Build = std::function<ScreenSnapshot()>;

    static constexpr platform::Duration debounce{2};
    static constexpr platform::Duration linkDebounce{0.3};

    // Starts nothing.
    static std::shared_ptr<ScreenReporter> make(ScreenReporterContext context, std::filesystem::path file, Build build);

    // The name's file in the folder "Screen" of `folder`; "/" and "%" in the name are escaped, so any name
    // stays one file inside that folder.
    static std::filesystem::path file(const std::filesystem::path& folder, std::string_view named);

    // One report now; from then on changes of what the build read bring new reports.
    void start();
    // Notes a handled deep link (none: it was read and handled) and asks for a report soon.
    void noteLink(std::string_view url, const std::optional<ScreenLink::Problem>& problem);

    const std::filesystem::path& file() const { return file_; }
    const std::optional<ScreenSnapshot>& written() const { return written_; }
    const std::optional<ScreenLastLink>& lastLink() const { return lastLink_; }
    bool waiting() const { return waiting_.holds(); }
    bool waitingForLink() const { return waitingForLink_; }

    struct Writer;

private:
    ScreenReporter(ScreenReporterContext context, std::filesystem::path file, Build build);
    void report();
    void askWait(bool forLink);

    ScreenReporterContext context_;
    std::filesystem::path file_;
    Build build_;
    std::optional<ScreenSnapshot> written_;
    platform::TimerHandle waiting_;
    bool waitingForLink_ = false;
    std::optional<ScreenLastLink> lastLink_;
    platform::Tracking tracking_;
    // The chain of writes, in the order the snapshots were made; shared with writes still running.
    std::shared_ptr<Writer> writer_;
    platform::WeakPtrFactory<ScreenReporter> weak_{this};
};

}  // namespace velto::kit
