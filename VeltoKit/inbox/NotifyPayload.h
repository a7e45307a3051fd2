#pragma once
// What a notification carries for the hub (the chat, an app page, an inbox message and how it can be
// answered), and the answering of a pressed button through the hub.

#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/inbox/NotifyAnswer.h"

namespace velto::kit {

class HubAPI;

struct NotifyPayload {
    std::optional<std::string> chatID;  // never empty
    std::optional<std::string> page;
    std::optional<std::string> message;
    std::optional<NotifyAnswer> answer;

    // Never fails: an entry of another type, or an answer that doesn't read, is none.
    static NotifyPayload read(const nlohmann::json& userInfo);
    // The payload's JSON text; the same keys `read` reads, absent ones left out.
    std::string text() const;

    bool operator==(const NotifyPayload&) const = default;
};

struct NotifyOutcome {
    std::string title;
    std::optional<std::string> detail;
    bool failed = false;  // the answer didn't reach the hub

    // Sends the pressed button's hub action under the client id "notify:<requestID>:<actionID>", so a
    // second press of the same button is the same change. Never fails: every failure is an outcome.
    static asio::awaitable<NotifyOutcome> press(NotifyPayload payload, std::string actionID,
                                                std::optional<std::string> text, std::string requestID, HubAPI* hub);

    bool operator==(const NotifyOutcome&) const = default;
};

}  // namespace velto::kit
