#pragma once
// One thing the hub watches on a computer: a service, a background job, a connected tool, a port, a tool
// or a piece of configuration.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/status/HubState.h"

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace velto::kit::status {

// Names compared as the user's locale (or the given one) sorts them, with one collator for many calls.
class NameOrder {
public:
    explicit NameOrder(const char* locale = nullptr);
    ~NameOrder();
    NameOrder(NameOrder&&) noexcept;
    // Below 0 when a sorts before b, 0 when the collator holds them equal.
    int compare(std::string_view a, std::string_view b) const;

private:
    std::unique_ptr<icu::Collator> collator_;
};

struct Check {
    std::string name;  // also its identity
    std::string kind;
    std::string machine;
    std::optional<std::int64_t> port;
    HubState state = HubState::unknown;
    std::string source = "none";  // "live" or "report" have a meaning
    std::optional<platform::Date> since;
    std::optional<platform::Date> checkedAt;
    std::string detail;
    std::optional<std::string> link;
    std::vector<std::string> dependsOn;
    std::optional<std::string> path;
    std::optional<std::string> launchdLabel;
    std::optional<std::string> checkCommand;
    bool found = false;  // it comes from a computer's own list
    std::optional<Presence> presence;
    std::optional<std::string> stateLabel;
    std::optional<platform::Date> firstSeen;
    std::optional<platform::Date> lastSeen;
    std::optional<JobFrom> from;
    std::optional<std::string> maker;
    std::optional<std::string> title;
    std::optional<std::string> appId;
    std::optional<std::string> version;
    bool commandLine = false;
    std::optional<bool> installed;

    const std::string& id() const { return name; }
    // Only a missing or non-text name makes a check unreadable.
    static Check read(const platform::json::Obj& o);
    bool operator==(const Check&) const = default;

    // The title when there is one, else the name.
    const std::string& shownName() const { return title ? *title : name; }
    // "Off" when off; none when gone; otherwise the hub's own word for the state, if any.
    std::optional<std::string> statusLabel() const;

    // "service", "job", "mcp", "port", "tool", "config".
    static const std::vector<std::string>& kindOrder();
    // "Services", "Connected tools" …; an unknown kind as it is.
    static std::string kindLabel(const std::string& kind);
    // The known kinds in their order, then the other kinds of the checks in the order first met.
    static std::vector<std::string> kinds(const std::vector<Check>& checks);

    // The second line of the check's row.
    std::string rowNote(const std::optional<std::string>& machineLabel, platform::Date now) const;
    // Who checks it and when it last did.
    std::string checkedBy(const std::string& machineLabel, platform::Date now) const;

    // Problems first: down, then resting and unknown, then ok and off; within a rank by name. A strict
    // weak order: equal ranks and names put neither first.
    static bool byProblems(const Check& a, const Check& b, const NameOrder& names);
    static bool byProblems(const Check& a, const Check& b) { return byProblems(a, b, NameOrder()); }
};

// Stable: checks that compare equal keep their order.
void sortByProblems(std::vector<Check>& checks, const NameOrder& names);

}  // namespace velto::kit::status
