#pragma once
// What a launch argument, a "velto-connect:" address, a reopen or another copy asks of the application,
// and the filter that drops an ask repeated within a second. Main loop only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"

namespace velto::connect {

enum class ConnectAsk {
    panel,
    // Installs a hub here at once: only "--start" on the command line asks this.
    start,
    away,
    // The welcome window, where installing is one press away: what an address's "start" asks, since any
    // web page can open such an address.
    welcome,
};

// "panel", "start", "away" or "welcome".
std::string_view askName(ConnectAsk ask);
std::optional<ConnectAsk> askNamed(std::string_view name);

// The asks of a command line: the panel for "--show-panel", then a start for "--start", wherever they stand.
std::vector<ConnectAsk> launchAsks(const std::vector<std::string>& arguments);

// Whether the panel window waits a moment for a tray to show the item: only at a start by the login entry
// (which passes "--at-login"), since the desktop's tray may come up after it; any other start is the
// person's own, who wants the panel at once.
bool panelWaitsForTray(const std::vector<std::string>& arguments);
// Whether this launch is one at which the companion app opens, where the rest allows: a start by the login
// entry, or any start on a system up for less than 600 s.
bool mainAppDueAtLaunch(const std::vector<std::string>& arguments, platform::Duration uptime);
// A test or development run: any environment variable whose name begins with "VELTO_", except the test
// desktop's switch and its "VELTO_TEST_" settings, which change where windows go and never whether there
// is one copy. Such a run doesn't keep other copies out.
bool testRun(const platform::Environment& environment);

// The ask of a "velto-connect:" address, by its host (else its path) with the slashes around it removed,
// in any case; none for another scheme or an unknown word. Query and, with a host, path aren't read.
std::optional<ConnectAsk> askOfURL(std::string_view url);

class AskFilter {
public:
    struct Last {
        ConnectAsk ask;
        platform::Date at;
    };

    // False for the same ask as the last accepted one less than 1 s after it; otherwise records it.
    bool accept(ConnectAsk ask, platform::Date now);
    const std::optional<Last>& last() const { return last_; }

private:
    std::optional<Last> last_;
};

}  // namespace velto::connect
