#pragma once
// The hub actions of the set-up models, as free functions over any HubAPI.

#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/setup/AwayStatus.h"
#include "VeltoKit/setup/FirstRun.h"

namespace velto::kit {
class HubAPI;
}

namespace velto::kit::setup {

// The reply of "away.set": the status under "status", or the reply itself read as a status.
struct AwaySetReply {
    AwayStatus status;
    static AwaySetReply read(const platform::json::Obj& o);
    bool operator==(const AwaySetReply&) const = default;
};

// "away.status" with {checks, fresh}, 45 s.
asio::awaitable<platform::Result<AwayStatus, HubFailure>> awayStatus(HubAPI& api, bool checks, bool fresh);

// "away.set" with the kind, the address (never for off) and a new client id each call.
asio::awaitable<platform::Result<AwayStatus, HubFailure>> setAway(HubAPI& api, AwayKind kind,
                                                                 std::optional<std::string> address);

// "setup.checklist" with an empty object, under the client's default time limit.
asio::awaitable<platform::Result<SetupChecklist, HubFailure>> setupChecklist(HubAPI& api);

}  // namespace velto::kit::setup
