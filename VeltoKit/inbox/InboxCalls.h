#pragma once
// The inbox's hub calls: read it, dismiss a row, press a row's button.

#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/inbox/Inbox.h"

namespace velto::kit {

class HubAPI;

template <class T>
using InboxCall = asio::awaitable<platform::Result<T, HubFailure>>;

// "inbox.read".
InboxCall<Inbox> inbox(HubAPI& api);
// "inbox.dismiss" with the row's key; the inbox as the hub now has it.
InboxCall<Inbox> dismiss(HubAPI& api, std::string key, std::string clientId);
// The button's own action with its input, "note" when given (even empty) and "clientId", both replacing
// what the input held; any reply is taken.
InboxCall<platform::Done> press(HubAPI& api, const InboxButton& button, std::optional<std::string> note,
                                std::string clientId);

}  // namespace velto::kit
