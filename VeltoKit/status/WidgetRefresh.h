#pragma once
// Asks the widgets to rebuild their timelines when fresh data arrives, at most once a minute: a burst
// of changes gives one reload at once and at most one more at the end of the minute.

#include <memory>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/DateValue.h"

namespace velto::platform {
class WidgetCenter;
}

namespace velto::kit {

// `changed` and `reloadNow` may be called from any thread. The delayed reload is a timer of the clock,
// set on the main loop; no lock is held while the widget centre is called.
class WidgetRefresh {
public:
    // The shortest time between two reloads through the gate.
    static constexpr platform::Duration every{60};

    // The process's gate, on the system clock and the shared widget centre; made on the first call and
    // kept for the life of the process.
    static WidgetRefresh& shared(platform::MainLoop& loop);

    // On the shared widget centre.
    WidgetRefresh(platform::MainLoop& loop, platform::Clock& clock);
    WidgetRefresh(platform::MainLoop& loop, platform::Clock& clock, platform::WidgetCenter& centre);
    ~WidgetRefresh();
    WidgetRefresh(const WidgetRefresh&) = delete;
    WidgetRefresh& operator=(const WidgetRefresh&) = delete;

    // Reloads both kinds at once when the last reload is a minute old, else once at the end of that
    // minute, unless such a reload is already waiting.
    void changed(platform::Date now);
    // Both kinds at once; the gate is neither checked nor moved.
    void reloadNow();

    platform::Clock& clock() const;

    struct Gate;

private:
    std::shared_ptr<Gate> gate_;
};

}  // namespace velto::kit
