#pragma once
// What the hub's last answers said and where it was reached, shared by the whole process.
// Any thread: guarded by its mutex.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/Url.h"

namespace velto::platform {
struct HttpResponse;
}  // namespace velto::platform

namespace velto::kit {

// Complete as declared; their values are in ConnectionState.h, for a caller that names them.
enum class ConnectionPlace;
enum class ConnectionSearch;

class HubSignals {
public:
    static constexpr std::string_view updateHeader = "X-Velto-Update";
    static HubSignals& shared();

    // The hub said it is updating less than 30 minutes before `now` (or after it).
    bool updating(platform::Date now) const;
    // A reply of any kind; nullptr stands for one that is not an HTTP reply, which changes nothing.
    void answered(const platform::HttpResponse* reply, platform::Date at);
    void setRoute(std::optional<ConnectionPlace> place, std::optional<ConnectionSearch> searched,
                  std::optional<platform::Url> via);
    std::optional<ConnectionSearch> searched() const;
    std::optional<ConnectionPlace> place() const;
    std::optional<platform::Url> via() const;
    void setOnline(std::optional<bool> online);
    std::optional<bool> deviceOnline() const;
    void reset();

private:
    mutable platform::Mutex lock_;
    std::optional<platform::Date> updatingSeen_ GUARDED_BY(lock_);
    std::optional<bool> online_ GUARDED_BY(lock_);
    std::optional<ConnectionSearch> searchedWhere_ GUARDED_BY(lock_);
    std::optional<ConnectionPlace> runningAt_ GUARDED_BY(lock_);
    std::optional<platform::Url> usedAddress_ GUARDED_BY(lock_);
};

}  // namespace velto::kit
