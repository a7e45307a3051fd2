/*
 * Wraps three hub actions as coroutines that give back either a typed result or the hub's failure.
 */
#include "VeltoKit/inbox/InboxCalls.h"

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Ordered;

InboxCall<Inbox> inbox(HubAPI& api) { co_return co_await api.actionAs<Inbox>("inbox.read", Ordered::object()); }

InboxCall<Inbox> dismiss(HubAPI& api, std::string key, std::string clientId) {
    Ordered input = Ordered::object();
    input["key"] = std::move(key);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<Inbox>("inbox.dismiss", std::move(input));
}

// The body starts only when the call is awaited, so the button, held by reference, must live until
// then.
InboxCall<platform::Done> press(HubAPI& api, const InboxButton& button, std::optional<std::string> note,
                                std::string clientId) {
    // Merging in a copy leaves the button unchanged for another press.
    std::map<std::string, std::string> input = button.input;
    if (note) input.insert_or_assign("note", std::move(*note));
    input.insert_or_assign("clientId", std::move(clientId));
    Ordered body = Ordered::object();
    for (auto& [key, value] : input) body[key] = std::move(value);
    auto reply = co_await api.actionAs<ActionDone>(button.action, std::move(body));
    // The reply's content is dropped; the caller learns only that the hub took the press.
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

}  // namespace velto::kit
