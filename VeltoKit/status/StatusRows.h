#pragma once
// The smaller rows of the hub's status snapshot: the problems behind its health, what needs attention,
// the providers' add-ons, recent changes of state and the approvals given automatically.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/status/HubState.h"

namespace velto::kit::status {

struct Problem {
    std::string name;
    std::string detail;
    std::optional<platform::Date> since;
    std::optional<std::string> link;

    const std::string& id() const { return name; }
    static Problem read(const platform::json::Obj& o);
    bool operator==(const Problem&) const = default;
};

struct AttentionGroup {
    struct Item {
        std::string problem;
        std::string detail;

        static Item read(const platform::json::Obj& o);
        bool operator==(const Item&) const = default;
    };

    std::string area;
    std::string label;  // the area when the hub gives none
    std::string hint;
    std::vector<Item> items;

    const std::string& id() const { return area; }
    static AttentionGroup read(const platform::json::Obj& o);
    bool operator==(const AttentionGroup&) const = default;
};

// One add-on of the providers as the hub found it on the user's computers.
struct AddOn {
    std::string name;
    std::string kind;
    std::string whatItDoes;
    bool claude = false;
    bool codex = false;
    bool hermes = false;
    std::vector<std::string> missing;
    std::string howToAdd;
    std::string source;
    std::vector<std::string> off;
    std::vector<std::string> gone;
    std::map<std::string, std::string> names;
    bool found = false;
    std::optional<Presence> presence;
    std::map<std::string, std::map<std::string, std::string>> by;
    std::optional<std::string> origin;

    // "kind:name".
    std::string id() const { return kind + ":" + name; }
    static AddOn read(const platform::json::Obj& o);
    bool operator==(const AddOn&) const = default;
};

struct Change {
    std::optional<platform::Date> at;
    std::string name;
    HubState state = HubState::unknown;

    // The name, a space and the time in seconds since 1970 ("86400.0"; "0.0" without a time).
    std::string id() const;
    static Change read(const platform::json::Obj& o);
    bool operator==(const Change&) const = default;
};

struct AutoAllowEntry {
    std::optional<platform::Date> at;
    std::string sentence;
    std::string from;
    std::string button;

    // The time in seconds since 1970 as a change writes it, a space and the sentence.
    std::string id() const;
    static AutoAllowEntry read(const platform::json::Obj& o);
    bool operator==(const AutoAllowEntry&) const = default;
};

}  // namespace velto::kit::status
