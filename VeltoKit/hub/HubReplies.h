#pragma once
// The hub replies the route keeper reads: the hello identity, the address list and the moved answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct HubIdentity {
    struct Hub {
        std::string id;
        std::string name;
    };
    struct State {
        std::int64_t changes = 0;
        std::string writtenAt;
    };
    std::optional<Hub> hub;
    std::optional<State> state;

    static HubIdentity read(const platform::json::Obj& o);
};

struct HubAddressesReply {
    struct Away {
        std::string kind;
        std::string address;
    };
    std::string id;
    std::string name;
    std::vector<std::string> local;
    std::optional<Away> away;

    static HubAddressesReply read(const platform::json::Obj& o);
};

// The body of a 410 reply.
struct Moved {
    struct Where {
        std::string name;
        std::optional<std::string> address;
    };
    std::optional<std::string> error;
    std::optional<Where> movedAway;

    static Moved read(const platform::json::Obj& o);
};

}  // namespace velto::kit
