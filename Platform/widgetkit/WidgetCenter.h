#pragma once
// The widget centre's reload of timelines by kind. Nothing here draws a widget, so a reload is a
// request recorded with its time for the widget host to pick up.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

// Safe from any thread.
class WidgetCenter {
public:
    struct Reload {
        std::string kind;
        Date at;
        bool operator==(const Reload&) const = default;
    };

    // The newest requests kept; older ones are dropped so that a long run doesn't grow without end.
    static constexpr std::size_t kept = 256;

    // The process's centre, stamping requests with the system's wall clock.
    static WidgetCenter& shared();
    explicit WidgetCenter(std::function<Date()> now = &Date::now) : now_(std::move(now)) {}
    WidgetCenter(const WidgetCenter&) = delete;
    WidgetCenter& operator=(const WidgetCenter&) = delete;

    void reloadTimelines(std::string_view kind);
    // The requests kept, oldest first.
    std::vector<Reload> reloads() const;

private:
    std::function<Date()> now_;
    mutable Mutex lock_;
    std::vector<Reload> reloads_ GUARDED_BY(lock_);
};

}  // namespace velto::platform
