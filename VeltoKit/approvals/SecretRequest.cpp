/*
 * Turns the hub's replies about secret requests into typed records and back, gives them display
 * words and a status, and runs the calls that list, fill, decline and forget them. A call builds
 * its JSON input, awaits the hub and returns either the decoded reply or the failure. Saving takes
 * two round trips: it checks the typed value, fetches a seal key, seals locally and sends the
 * sealed record. The caller's request isn't updated by these calls; the new state is in the record
 * they return.
 */
#include "VeltoKit/approvals/SecretRequest.h"

#include <chrono>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

std::string_view rawValue(SecretState state) {
    switch (state) {
    case SecretState::asking: return "asking";
    case SecretState::saved: return "saved";
    case SecretState::declined: return "declined";
    case SecretState::forgotten: return "forgotten";
    }
    // Reached only by a value outside the four names. With no default in the switch, a compiler
    // that warns about unhandled enumerators can point here when a state is added.
    return "asking";
}

// Compares through rawValue, so both directions share one spelling. A new state must join this
// list too, or its word reads as none. Case counts: "Saved" gives none.
std::optional<SecretState> secretStateFromRaw(std::string_view text) {
    for (auto s : {SecretState::asking, SecretState::saved, SecretState::declined, SecretState::forgotten})
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

// For display only, and not interchangeable with rawValue: forgotten shows as "Deleted" but
// travels as "forgotten".
std::string_view secretWord(SecretState state) {
    switch (state) {
    case SecretState::asking: return "Asking";
    case SecretState::saved: return "Saved";
    case SecretState::declined: return "Declined";
    case SecretState::forgotten: return "Deleted";
    }
    return "Asking";
}

StatusWord secretStatus(SecretState state) {
    switch (state) {
    case SecretState::asking: return StatusWord::needsYou;
    case SecretState::saved: return StatusWord::online;
    case SecretState::declined:
    case SecretState::forgotten: return StatusWord::off;
    }
    return StatusWord::off;
}

std::string_view SecretRequest::word() const {
    // Both parts are needed: a declined request without expiredAt reads "Declined", and a saved
    // one that carries expiredAt still reads "Saved".
    if (state == SecretState::declined && expiredAt) return "Ended";
    return secretWord(state);
}

SecretRequest SecretRequest::read(const platform::json::Obj& o) {
    auto text = [&](std::string_view key) { return o.required<std::string>(key); };
    auto maybe = [&](std::string_view key) { return o.optional<std::string>(key); };
    SecretRequest r;
    r.id = text("id");
    r.handle = text("handle");
    r.name = text("name");
    r.purpose = text("purpose");
    r.service = maybe("service");
    r.account = maybe("account");
    r.bot = text("bot");
    r.botName = text("botName");
    r.chatId = maybe("chatId");
    r.project = maybe("project");
    r.computer = text("computer");
    r.kept = maybe("kept");
    // The unknown word itself isn't kept: "paused" reads as asking, and toJson then writes
    // "asking".
    r.state = secretStateFromRaw(o.required<std::string>("state")).value_or(SecretState::asking);
    r.askedAt = text("askedAt");
    r.answeredAt = maybe("answeredAt");
    r.updatedAt = text("updatedAt");
    r.words = text("words");
    r.expiredAt = maybe("expiredAt");
    return r;
}

platform::json::Ordered SecretRequest::toJson() const {
    auto out = platform::json::Ordered::object();
    // Leaves the key out when there is no value instead of writing null, so an absent field stays
    // absent.
    auto put = [&](const char* key, const std::optional<std::string>& v) {
        if (v) out[key] = *v;
    };
    out["id"] = id;
    out["handle"] = handle;
    out["name"] = name;
    out["purpose"] = purpose;
    put("service", service);
    put("account", account);
    out["bot"] = bot;
    out["botName"] = botName;
    put("chatId", chatId);
    put("project", project);
    out["computer"] = computer;
    put("kept", kept);
    out["state"] = std::string(rawValue(state));
    out["askedAt"] = askedAt;
    put("answeredAt", answeredAt);
    out["updatedAt"] = updatedAt;
    out["words"] = words;
    put("expiredAt", expiredAt);
    return out;
}

std::string saveFailureDescription(const SecretSaveFailure& failure) {
    // get_if gives null when the variant holds the seal error, which is what lets the std::get
    // below match.
    if (auto* hub = std::get_if<HubFailure>(&failure)) return failureDescription(*hub);
    return std::get<SecretSealError>(failure).errorDescription();
}

namespace {

struct Listed {
    std::vector<SecretRequest> secrets;
    static Listed read(const platform::json::Obj& o) { return Listed{o.required<std::vector<SecretRequest>>("secrets")}; }
};

// Wipes the typed value's own copy however the fill ends.
struct WipeOnExit {
    std::string& text;
    ~WipeOnExit() { sealcrypto::wipe(text); }
};

// Makes a new clientId each time, so two calls for the same request carry different ones.
platform::json::Ordered idInput(const SecretRequest& request) {
    auto input = platform::json::Ordered::object();
    input["id"] = request.id;
    input["clientId"] = platform::Uuid::random().text();
    return input;
}

}  // namespace

namespace SecretCards {

// A filter that isn't given is left out of the input. The filters are held by value across the
// await, but the hub is a reference and must outlive the call.
Call<std::vector<SecretRequest>> list(HubAPI& hub, std::optional<std::string> chatId, std::optional<std::string> show) {
    auto input = platform::json::Ordered::object();
    if (chatId) input["chatId"] = *chatId;
    if (show) input["show"] = *show;
    auto reply = co_await hub.actionAs<Listed>("secret.list", std::move(input));
    if (!reply) co_return reply.error();
    co_return std::move(reply->secrets);
}

asio::awaitable<platform::Result<SecretRequest, SecretSaveFailure>> save(std::string value, SecretRequest request,
                                                                        HubAPI& hub) {
    // Stands before the first co_return so that each exit wipes, including a coroutine destroyed
    // while it waits. Locals go before parameters, so the text is still alive then. A copy the
    // caller keeps is the caller's to wipe.
    WipeOnExit wiping{value};
    // Checked before the key is fetched, so a value that can't be sealed costs no round trip.
    if (auto why = SecretSeal::problem(value)) co_return SecretSaveFailure(SecretSealError::badValue(std::move(*why)));
    auto sealInput = platform::json::Ordered::object();
    sealInput["id"] = request.id;
    auto key = co_await hub.actionAs<SecretSealKey>("secret.seal", std::move(sealInput), std::chrono::seconds(30));
    if (!key) co_return SecretSaveFailure(key.error());
    // A key for another computer would hand the value to a machine the user didn't answer.
    if (key->computer && *key->computer != request.computer) co_return SecretSaveFailure(SecretSealError::badKey());
    // The id sealed in here must be the one sent as "id" below, since the record opens only under
    // the same id.
    auto sealed = SecretSeal::seal(value, request.id, *key);
    if (!sealed) co_return SecretSaveFailure(sealed.error());
    auto fill = platform::json::Ordered::object();
    fill["id"] = request.id;
    fill["sealed"] = sealed->toJson();
    fill["clientId"] = platform::Uuid::random().text();
    auto reply = co_await hub.actionAs<SecretRequest>("secret.fill", std::move(fill), std::chrono::seconds(45));
    if (!reply) co_return SecretSaveFailure(reply.error());
    co_return std::move(reply).value();
}

// Sends just the id and a clientId. The state isn't checked here, so the hub's reply decides what
// becomes of a request already answered.
Call<SecretRequest> decline(SecretRequest request, HubAPI& hub) {
    co_return co_await hub.actionAs<SecretRequest>("secret.decline", idInput(request));
}

Call<SecretRequest> forget(SecretRequest request, HubAPI& hub) {
    co_return co_await hub.actionAs<SecretRequest>("secret.forget", idInput(request), std::chrono::seconds(45));
}

}  // namespace SecretCards

}  // namespace velto::kit
