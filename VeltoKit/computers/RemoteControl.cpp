/*
 * Reads the control view with one GET and sends commands as named hub actions. Each command fills
 * an ordered JSON object and passes on what actionAs gives back, be it the ControlAction or the
 * failure. Nothing is kept between calls.
 */
#include "VeltoKit/computers/RemoteControl.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/hub/UntaggedRead.h"

namespace velto::kit {

using platform::Result;
using platform::json::Ordered;

asio::awaitable<Result<ControlView, HubFailure>> control(HubAPI& api) {
    auto body = co_await untaggedRead(api, "api/v1/control");
    if (!body) co_return body.error();
    // A read that succeeds without a body is the hub without remote control, so it ends as an
    // empty view and not as a failure.
    if (!body.value()) co_return ControlView::none();
    auto view = platform::json::decode<ControlView>(platform::json::PaddedBytes(*body.value()));
    // A decoding error is wrapped, so callers handle one failure type for transport and content.
    if (!view) co_return HubFailure(view.error());
    co_return std::move(view).value();
}

// The strings are taken by value so that they live in the coroutine's frame; `api` is only a
// reference and must outlive the awaited call.
asio::awaitable<Result<ControlAction, HubFailure>> switchJob(HubAPI& api, JobAction action, std::string label,
                                                             std::string machine) {
    Ordered input = Ordered::object();
    input["machine"] = std::move(machine);
    input["action"] = std::string(rawValue(action));
    input["target"] = std::move(label);
    co_return co_await api.actionAs<ControlAction>("machine.job", std::move(input));
}

asio::awaitable<Result<ControlAction, HubFailure>> power(HubAPI& api, PowerAction action, std::string machine) {
    Ordered input = Ordered::object();
    input["machine"] = std::move(machine);
    input["action"] = std::string(rawValue(action));
    co_return co_await api.actionAs<ControlAction>("machine.power", std::move(input));
}

asio::awaitable<Result<ControlAction, HubFailure>> openApp(HubAPI& api, std::string app, std::string machine,
                                                           std::string clientId) {
    Ordered input = Ordered::object();
    input["machine"] = std::move(machine);
    input["app"] = std::move(app);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<ControlAction>("machine.app", std::move(input));
}

}  // namespace velto::kit
