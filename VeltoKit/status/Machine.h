#pragma once
// One computer of the hub's status snapshot, with the list of jobs and services it took of itself,
// what it can do and the hub's last contact with it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/devices/DeviceReading.h"
#include "VeltoKit/status/HubState.h"

namespace velto::kit::status {

struct ListInfo {
    std::optional<platform::Date> at;
    bool stale = false;
    std::vector<std::string> failed;
    std::map<std::string, std::int64_t> counts;
    std::vector<std::string> needsAdmin;

    static ListInfo read(const platform::json::Obj& o);
    bool operator==(const ListInfo&) const = default;
};

struct CanDo {
    std::string name;
    Proof proof = Proof::unknown;
    std::optional<std::string> detail;

    const std::string& id() const { return name; }
    static CanDo read(const platform::json::Obj& o);
    bool operator==(const CanDo&) const = default;
};

struct Trouble {
    std::optional<platform::Date> at;
    std::string text;

    static Trouble read(const platform::json::Obj& o);
    bool operator==(const Trouble&) const = default;
};

struct Contact {
    std::optional<platform::Date> at;
    std::optional<Trouble> error;

    static Contact read(const platform::json::Obj& o);
    bool operator==(const Contact&) const = default;
};

struct Machine {
    std::string id;
    std::string label;  // the id when the hub gives none
    std::string role;
    std::optional<std::string> icon;
    HubState state = HubState::unknown;
    std::int64_t passing = 0;
    std::int64_t total = 0;
    std::optional<platform::Date> lastReport;
    std::optional<std::string> address;
    std::optional<std::string> ssh;
    std::optional<ListInfo> list;
    std::vector<CanDo> can;
    std::optional<Contact> contact;
    std::optional<DeviceReading> device;  // its latest report of itself

    static Machine read(const platform::json::Obj& o);
    bool operator==(const Machine&) const = default;
};

}  // namespace velto::kit::status
