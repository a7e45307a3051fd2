#pragma once
// The ask to the agents to check the providers again now: the file "recheck" with the moment of the ask,
// kept until the agents' state says they checked at or after it. Main loop only.

#include <filesystem>
#include <functional>
#include <optional>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Model.h"
#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {

class Rechecks : public platform::Model {
public:
    Rechecks(const platform::Clock& clock, std::filesystem::path folder) : clock_(clock), folder_(std::move(folder)) {}

    // When the last ask the agents haven't answered was made.
    const std::optional<platform::Date>& asked() const { return asked_; }
    // How long ago, on the uptime clock, that ask was made.
    std::optional<platform::Duration> sinceAsked() const;
    // Writes "recheck"; false when that failed, and then the ask isn't noted.
    bool ask();
    // Forgets the ask once the state says the agents checked at or after it and aren't checking now.
    void settle(const ConnectState& state);
    // An ask awaits its answer; `long` once it is over 10 s old.
    bool asking() const { return asked_.has_value(); }
    bool askingLong(platform::Date now) const { return asked_ && (now - *asked_).count() > 10; }

private:
    const platform::Clock& clock_;
    std::filesystem::path folder_;
    std::optional<platform::Date> asked_;
    platform::Duration askedUptime_{};
};

}  // namespace velto::connect
