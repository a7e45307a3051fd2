#pragma once
// The hub's status snapshot: the hub itself, its health, the totals, the computers, the checks, what needs
// attention, the add-ons, recent changes, automatic approvals and the projects. Read only; every field
// falls back on its own, a row that can't be read is dropped from its list, and only a body that isn't
// a JSON object fails the whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/Machine.h"
#include "VeltoKit/status/StatusRows.h"

namespace velto::kit::status {

// A project's row in the snapshot.
struct ProjectInfo {
    std::string id;
    std::string name;
    std::string category;
    std::optional<platform::Date> lastChanged;
    std::optional<std::string> description;
    bool hidden = false;

    static ProjectInfo read(const platform::json::Obj& o);
    bool operator==(const ProjectInfo&) const = default;
};

struct Status {
    struct Hub {
        std::string machine;
        std::optional<platform::Date> startedAt;

        static Hub read(const platform::json::Obj& o);
        bool operator==(const Hub&) const = default;
    };
    struct Health {
        bool isProblem = false;  // the wire's "state" is exactly "problem"
        std::string headline;
        std::vector<Problem> problems;

        static Health read(const platform::json::Obj& o);
        bool operator==(const Health&) const = default;
    };
    struct Totals {
        std::int64_t passing = 0;
        std::int64_t checked = 0;
        std::int64_t machinesUp = 0;
        std::int64_t machines = 0;
        std::int64_t cleanup = 0;

        static Totals read(const platform::json::Obj& o);
        bool operator==(const Totals&) const = default;
    };
    struct AddOnsList {
        std::string machine;
        std::optional<platform::Date> at;
        bool stale = false;

        static AddOnsList read(const platform::json::Obj& o);
        bool operator==(const AddOnsList&) const = default;
    };

    std::optional<platform::Date> generatedAt;
    std::optional<Hub> hub;
    std::optional<Health> health;
    std::optional<Totals> totals;
    std::vector<Machine> machines;
    std::vector<Check> checks;
    std::vector<AttentionGroup> attention;
    std::optional<platform::Date> attentionAt;
    std::vector<AddOn> addOns;
    std::optional<AddOnsList> addOnsList;
    std::vector<Change> changes;
    std::vector<AutoAllowEntry> autoAllow;
    std::optional<std::string> mapUpdated;  // a text, not a time
    std::vector<ProjectInfo> projects;

    static Status read(const platform::json::Obj& o);
    // Fails with the decoder's error only when the bytes aren't JSON or their top level isn't an object.
    static platform::Result<Status, platform::json::DecodeError> decoded(std::string_view bytes);

    // One more project row for a folder path ("Work/site/blog": category Work, name site/blog), made
    // `now`; the snapshot as it is when a row already has that id in any letter case.
    Status adding(const std::string& project, platform::Date now) const;
    // The state of the check named exactly "Auto-allow"; unknown without one.
    HubState autoAllowState() const;

    bool operator==(const Status&) const = default;
};

// The rows not hidden, and the hidden ones, in their order.
std::vector<ProjectInfo> visible(const std::vector<ProjectInfo>& projects);
std::vector<ProjectInfo> hiddenOnes(const std::vector<ProjectInfo>& projects);

}  // namespace velto::kit::status
