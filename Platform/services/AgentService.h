#pragma once
// Background agents on the user's systemd: the stand-in for the platform's agent services. An agent is
// described by a launchd-style property list inside the application bundle
// ("Contents/Library/LaunchAgents/<name>.plist"); registering it writes the unit "<Label>.service" into
// the user's unit folder from that list, reloads the user's service manager and enables and starts it.
// systemctl is reached through an injected runner, so the application's own child-process runner (and a
// fake in tests) does the running.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Result.h"
#include "Platform/services/AgentUnit.h"

namespace velto::platform {

// What one run of `systemctl --user` answered: its exit status (124 when its time limit struck, -1 when it
// couldn't be started) and its output and errors joined.
struct SystemctlAnswer {
    std::int32_t status = 0;
    std::string output;
    bool operator==(const SystemctlAnswer&) const = default;
};

// Runs `systemctl --user` followed by the arguments, within the time limit.
using SystemctlRun = std::function<Awaitable<SystemctlAnswer>(std::vector<std::string> arguments, Duration limit)>;

// How long a run may take: 8 s, and 2 s for a quick question (is-enabled, a listing).
inline constexpr Duration systemctlLimit{8};
inline constexpr Duration systemctlQuickLimit{2};

// The reason a change fails when no user service manager answers.
inline constexpr const char* noServiceManagerReason =
    "there's no user service manager here (systemctl --user didn't answer)";

// No user service manager answered: systemctl couldn't start, ran out of time, found no bus to it, or the
// session bus couldn't start it.
bool noServiceManager(const SystemctlAnswer& answer);
// Whether a user service manager answers at all, asked of the manager itself (no unit needed), quickly.
Awaitable<bool> serviceManagerAnswers(const SystemctlRun& systemctl);

// The user's unit folder: "systemd/user" in $XDG_CONFIG_HOME, else in ~/.config.
std::filesystem::path userUnitFolder(const Environment& environment);

// The agent service's status, as the platform numbers the first four; `other` is any state of the unit
// that none of them describes.
enum class ServiceStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3, other = -1 };

class AgentService {
public:
    struct Place {
        // The application bundle that carries the property list.
        std::filesystem::path bundle;
        // Where units are written (userUnitFolder).
        std::filesystem::path unitFolder;
        SystemctlRun systemctl;
    };

    // The agent of the property list "Contents/Library/LaunchAgents/<plistName>" in the bundle.
    AgentService(std::string plistName, Place place);

    std::filesystem::path plistPath() const;
    // The unit of the property list's label; nothing when the list is unreadable.
    std::optional<std::string> unit() const;

    // notFound: the property list is unreadable; notRegistered: no unit file, a disabled unit, or no service
    // manager answering; enabled; requiresApproval: the user masked the unit; other: any other state.
    Awaitable<ServiceStatus> status() const;
    // Writes the unit (never over a mask or anything that isn't a plain file), reloads, enables and starts it.
    Awaitable<Result<Done>> registerService() const;
    // Disables and stops the unit, removes its file (never a mask) and reloads.
    Awaitable<Result<Done>> unregisterService() const;

private:
    std::string plistName_;
    Place place_;
};

}  // namespace velto::platform
