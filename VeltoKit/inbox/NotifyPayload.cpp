/*
 * Reads and writes a notification's payload, and turns a press on one of its buttons into a hub
 * call and words for the user. press asks the payload's answer for the call, sends it, then sorts
 * the result into done, already settled or not sent.
 */
#include "VeltoKit/inbox/NotifyPayload.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

std::optional<std::string> textUnder(const nlohmann::json& info, const char* key) {
    auto it = info.find(key);
    // A value of another type counts as missing; asking the library for a string there would
    // throw.
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool holdsAny(const std::string& words, std::initializer_list<const char*> phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const char* p) { return words.find(p) != std::string::npos; });
}

NotifyOutcome notSent(std::string detail) { return {"Couldn't send your answer", std::move(detail), true}; }

}  // namespace

NotifyPayload NotifyPayload::read(const nlohmann::json& info) {
    NotifyPayload out;
    if (!info.is_object()) return out;
    out.chatID = textUnder(info, "chatId");
    // An empty chat id counts as none, while page and message keep an empty text.
    if (out.chatID && out.chatID->empty()) out.chatID.reset();
    out.page = textUnder(info, "page");
    out.message = textUnder(info, "message");
    if (auto it = info.find("answer"); it != info.end() && it->is_object()) {
        // A payload nested past what the readers take is no answer.
        const std::string bytes = platform::json::text(*it);
        // An answer that doesn't decode, say for its unknown type, is left out and the other
        // fields stay.
        if (auto answer = platform::json::decode<NotifyAnswer>(bytes)) out.answer = std::move(answer).value();
    }
    return out;
}

std::string NotifyPayload::text() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    platform::json::putOptional(out, "chatId", chatID);
    platform::json::putOptional(out, "page", page);
    platform::json::putOptional(out, "message", message);
    if (answer) out["answer"] = answer->userInfo();
    return platform::json::text(out);
}

// The payload and texts are taken by value to stay alive across the wait; hub is a bare pointer
// and must outlive it.
asio::awaitable<NotifyOutcome> NotifyOutcome::press(NotifyPayload payload, std::string actionID,
                                                    std::optional<std::string> text, std::string requestID,
                                                    HubAPI* hub) {
    const auto call = payload.answer ? payload.answer->call(actionID, text) : std::nullopt;
    if (!call) co_return notSent("That answer wasn't understood. Open it in Velto.");
    if (!hub) co_return notSent("This app isn't linked to your Velto.");
    platform::json::Ordered input = platform::json::Ordered::object();
    for (const auto& [key, value] : call->input) input[key] = value;
    // Built from the request and the button, as in "notify:r1:approve", so repeating the same
    // press sends the same id. Set after the loop, it replaces any "clientId" from the input.
    input["clientId"] = "notify:" + requestID + ":" + actionID;
    auto reply = co_await hub->actionAs<ActionDone>(call->action, std::move(input));
    if (reply) co_return NotifyOutcome{call->done, std::nullopt, false};
    const HubFailure& failure = reply.error();
    if (const auto* error = std::get_if<HubError>(&failure)) {
        if (const auto* refusal = std::get_if<HubError::Server>(&error->value)) {
            // The phrases below must be lower case and follow the hub's wording; the user is shown
            // the text in its own case.
            const std::string words = platform::lowercased(refusal->text);
            // Somebody has already settled it, so this isn't reported as a failed send.
            if (holdsAny(words, {"was already approved", "was already denied", "was already answered"}))
                co_return NotifyOutcome{"Already answered", refusal->text, false};
            if (holdsAny(words, {"nothing to answer", "waited too long", "question has ended"}))
                co_return NotifyOutcome{"No longer waiting", refusal->text, false};
        }
    }
    // Other kinds of failure, and refusals matching no phrase above, end here.
    co_return notSent(failureDescription(failure));
}

}  // namespace velto::kit
