/*
 * Wraps three hub actions in coroutines that return either a typed value or a HubFailure. A failed
 * call is passed on as it came; awayStatus decodes its reply itself, while the other two leave
 * that to actionAs. api is held by reference, so it must outlive the awaited call.
 */
#include "VeltoKit/setup/SetupCalls.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit::setup {

using platform::json::Obj;

AwaySetReply AwaySetReply::read(const Obj& o) {
    if (auto status = o.lenient<AwayStatus>("status")) return AwaySetReply{std::move(*status)};
    return AwaySetReply{AwayStatus::read(o)};
}

asio::awaitable<platform::Result<AwayStatus, HubFailure>> awayStatus(HubAPI& api, bool checks, bool fresh) {
    nlohmann::json input{{"checks", checks}, {"fresh", fresh}};
    auto reply = co_await api.action("away.status", std::move(input), platform::Duration(45));
    if (!reply) co_return reply.error();
    auto status = platform::json::decode<AwayStatus>(reply.value());
    // A reply that arrives but doesn't decode also becomes a HubFailure, so callers have one error
    // type to handle.
    if (!status) co_return HubFailure(status.error());
    co_return std::move(status).value();
}

asio::awaitable<platform::Result<AwayStatus, HubFailure>> setAway(HubAPI& api, AwayKind kind,
                                                                 std::optional<std::string> address) {
    nlohmann::json input{{"kind", kind.rawValue()}};
    // An address passed along with off is dropped here, so callers needn't clear it first.
    if (address && kind != AwayKind::off) input["address"] = *address;
    input["clientId"] = platform::Uuid::random().text();
    auto reply = co_await api.actionAs<AwaySetReply>("away.set", std::move(input));
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().status;
}

asio::awaitable<platform::Result<SetupChecklist, HubFailure>> setupChecklist(HubAPI& api) {
    co_return co_await api.actionAs<SetupChecklist>("setup.checklist", nlohmann::json::object());
}

}  // namespace velto::kit::setup
