/*
 * Trades a join link's code for a hub key by walking the link's addresses one at a time. At each
 * address a hello, if there is one, tells which hub answers, then the code is posted and the reply
 * is read. A key or a worded refusal ends the walk, and so does a transport failure that leaves it
 * unclear whether the code arrived. A failure that surely came before the hub, or a reply that
 * isn't a claim's answer, moves on to the next address. What was met on the way picks the problem
 * given when no address is left.
 */
#include "VeltoKit/discovery/HubJoin.h"

#include <algorithm>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/discovery/JoinCode.h"
#include "VeltoKit/foundation/HubKeyPrefix.h"
#include "VeltoKit/hub/AddressChoice.h"

namespace velto::kit {

using platform::HttpReply;
using platform::HttpRequest;
using platform::Result;
using platform::TransportCode;
using platform::TransportError;
using platform::Url;

// Tells the claims whether the code is surely still unspent. A transport code not listed here
// counts as "may have arrived", so a code added to the enum later falls on the careful side until
// it is listed.
bool neverReachedHub(const TransportError& error) {
    switch (error.code) {
        case TransportCode::cannotConnect:
        case TransportCode::cannotFindHost:
        case TransportCode::dnsFailed:
        case TransportCode::notConnected:
        case TransportCode::secureConnectionFailed:
        case TransportCode::badAddress:
        case TransportCode::foreignListener:
        case TransportCode::listenerUnknown:
            return true;
        default:
            return false;
    }
}

// The lambda shares ownership of the session. Its coroutine reads `session` out of the closure and
// not out of its own frame, so the ClaimSend has to outlive the awaitable it returned. Both claims
// keep it as a parameter while they wait.
ClaimSend sendThrough(std::shared_ptr<platform::HttpSession> session) {
    return [session](HttpRequest request) -> asio::awaitable<Result<HttpReply, TransportError>> {
        co_return co_await session->send(std::move(request));
    };
}

nlohmann::ordered_json HubJoin::Ask::write() const {
    return {{"code", code}, {"name", name}, {"os", os}, {"arch", arch}, {"kind", kind}, {"install", install}};
}

HubJoin::Answer::Hub HubJoin::Answer::Hub::read(const platform::json::Obj& o) {
    return {o.required<std::string>("id"), o.required<std::string>("name")};
}

// Each field is optional so that one type can read a granted key as well as a refusal; claim tells
// them apart by the status and by which fields came. The values are matched to the struct by
// position, so their order must follow the declarations.
HubJoin::Answer HubJoin::Answer::read(const platform::json::Obj& o) {
    return {o.optional<std::string>("key"),     o.optional<std::string>("machine"),
            o.optional<std::string>("hubUrl"),  o.optional<std::vector<std::string>>("addresses"),
            o.optional<Hub>("hub"),             o.optional<std::string>("chatId"),
            o.optional<std::string>("error")};
}

platform::HttpSession::Options HubJoin::sessionOptions() {
    platform::HttpSession::Options options;
    options.threads = 4;
    options.connectLimit = platform::Duration(8);
    options.quietLimit = platform::Duration(8);
    return options;
}

std::shared_ptr<platform::HttpSession> HubJoin::session() {
    // A local static is set up once even when several threads come here first, and it then holds
    // the session until the process ends.
    static auto shared = std::make_shared<platform::HttpSession>(sessionOptions());
    return shared;
}

std::string HubJoin::deviceName(std::string_view text, std::string_view fallback) {
    std::string kept;
    // Goes byte by byte, and the limit counts kept bytes only. Each byte of a non-ASCII letter
    // fails the test below and is dropped, so "Zoë’s iPad" becomes "Zo's iPad".
    for (std::size_t i = 0; i < text.size() && kept.size() < 48; ++i) {
        // U+2019, the curly apostrophe, as a straight one.
        if (text.substr(i).starts_with("\xE2\x80\x99")) {
            kept += '\'';
            // With the loop's own step this passes all three bytes of the apostrophe.
            i += 2;
            continue;
        }
        const char c = text[i];
        if (platform::isAsciiLetterOrDigit(c) || c == ' ' || c == '.' || c == '_' || c == '\'' || c == '-') kept += c;
    }
    // Trimmed after the cut at 48, so that a space the cut left at the end goes too.
    kept = std::string(platform::trimAscii(kept, " "));
    // Drops leading marks: "-.Mac" becomes "Mac", and a text of marks alone becomes empty and
    // gives the fallback.
    kept.erase(kept.begin(), std::find_if(kept.begin(), kept.end(), platform::isAsciiLetterOrDigit));
    return kept.empty() ? std::string(fallback) : kept;
}

namespace {

// The addresses a claim's answer names, then the one that took it: origins, not away first, each text once.
std::vector<std::string> keptAddresses(const HubJoin::Answer& answer, const Url& candidate) {
    std::vector<std::string> texts = answer.addresses.value_or(std::vector<std::string>{});
    if (answer.hubUrl) texts.push_back(*answer.hubUrl);
    texts.push_back(candidate.text());
    std::vector<Url> read;
    // Texts that can't be read as an address are left out without failing the claim, which has its
    // key by now.
    for (const auto& t : texts)
        if (auto url = JoinCode::address(t)) read.push_back(*url);
    // Stable, so the hub's own order holds inside both groups: away A, near B, near C becomes B,
    // C, A.
    std::stable_partition(read.begin(), read.end(),
                          [](const Url& u) { return AddressChoice::kind(u) != AddressChoice::Kind::away; });
    std::vector<std::string> out, seen;
    for (const auto& u : read) {
        // Compared in lowercase but kept as first spelled.
        std::string text = u.text(), low = platform::asciiLowercased(text);
        if (std::find(seen.begin(), seen.end(), low) != seen.end()) continue;
        seen.push_back(low);
        out.push_back(text);
    }
    return out;
}

}  // namespace

asio::awaitable<Result<ClaimedHub, JoinProblem>> HubJoin::claim(JoinLink link, std::string name, std::string install,
                                                                 std::string os, ClaimSend send, HelloProbe hello) {
    auto candidates = AddressChoice::order({link.addresses});
    if (candidates.empty()) co_return JoinProblem::unreachable();
    // Must come before `send` is filled in, as it asks whether the caller gave one. The other way
    // round, the default hello would never be chosen.
    if (!hello && !send) hello = askHello();
    if (!send) send = sendThrough(session());
    const std::string deviceName = HubJoin::deviceName(name, "iPhone");

    bool anotherHub = false, notAClaim = false;
    for (const auto& candidate : candidates) {
        // Stands in for the hello when there is none: it carries the link's own id, so the check
        // below passes.
        ProbeResult said{ProbeResult::Hub{link.hubID, std::nullopt}};
        if (hello) said = co_await hello(candidate);
        auto* hub = std::get_if<ProbeResult::Hub>(&said.value);
        if (!hub) continue;
        // The code isn't posted to a hub other than the link's. The walk goes on, since a later
        // address may still lead to the right one.
        if (link.hubID && hub->id != link.hubID) {
            anotherHub = true;
            continue;
        }

        HttpRequest request;
        request.method = "POST";
        request.url = candidate.appendingPath(claimPath);
        request.timeout = platform::Duration(60);
        request.setHeader("Content-Type", "application/json");
        request.setHeader("Authorization", "Bearer " + std::string(claimBearerWord));
        request.body = platform::json::text(Ask{link.code, deviceName, os, "", "app", install}.write());

        // Filled inside the try and read after it, so that the catch covers the sending alone.
        std::optional<Result<HttpReply, TransportError>> sent;
        try {
            sent.emplace(co_await send(std::move(request)));
        } catch (const asio::system_error& e) {
            // A cancelled claim can't tell whether the hub took the code.
            if (e.code() != asio::error::operation_aborted) throw;
            co_return JoinProblem::mayHaveBeenUsed();
        }
        if (!*sent) {
            // The code is still unspent here, so the next address may have it. After any other
            // failure, a second post could meet a code that the first one used up.
            if (neverReachedHub(sent->error())) continue;
            co_return JoinProblem::mayHaveBeenUsed();
        }
        const HttpReply& reply = sent->value();
        auto read = platform::json::decode<Answer>(reply.body);
        std::optional<Answer> answer;
        // A body that can't be decoded isn't an error yet: `answer` stays empty, and the reply
        // ends up as "not a claim" below.
        if (read) answer = std::move(read).value();
        const int status = reply.response.status;

        if (status == 200 && answer && answer->key && answer->key->starts_with(hubKeyPrefix)) {
            // A key from a hub other than the link's would be a key for a hub nobody asked to join.
            if (link.hubID && answer->hub && answer->hub->id != *link.hubID) co_return JoinProblem::anotherVelto();
            JoinedHub joined{keptAddresses(*answer, candidate), *answer->key, answer->machine.value_or(deviceName),
                             answer->hub ? std::optional(answer->hub->id) : link.hubID,
                             answer->hub ? std::optional(answer->hub->name) : std::nullopt};
            co_return ClaimedHub{std::move(joined), answer->chatId};
        }
        // A refusal needs one of these statuses as well as an error text. A 404 with a plain web
        // page for a body has no such text, so it doesn't end the walk.
        if (answer && answer->error && (status == 400 || status == 404 || status == 429))
            co_return JoinProblem::refused(*answer->error);
        notAClaim = true;
    }
    // The order ranks what was met. If one address held another hub and a later one gave a reply
    // that was no claim's answer, the problem is notVelto; unreachable is left for when neither
    // happened.
    if (notAClaim) co_return JoinProblem::notVelto();
    if (anotherHub) co_return JoinProblem::anotherVelto();
    co_return JoinProblem::unreachable();
}

}  // namespace velto::kit
