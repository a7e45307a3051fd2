/*
 * Claims a key at one address that the user typed or pasted. The address is first cut down to its
 * origin, and both the hello's and the claim's URL are built from that. The code is posted only
 * after the hello finds a hub there, and only once, as there is no other address to fall back on.
 * The ways it can go wrong become a Failure with words for the user and sometimes a detail, which
 * keep apart a hub that was never reached and one that may have used the code.
 */
#include "VeltoKit/discovery/HubPairing.h"

#include <algorithm>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/HubKeyPrefix.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {

using platform::HttpReply;
using platform::HttpRequest;
using platform::Result;
using platform::TransportError;
using platform::Url;

namespace {

// A 200 reply without both a key and a machine name doesn't decode, and claim then reports it as
// unreadable. Only hubUrl may be missing.
struct Reply {
    std::string key;
    std::string machine;
    std::optional<std::string> hubUrl;
    static Reply read(const platform::json::Obj& o) {
        return {o.required<std::string>("key"), o.required<std::string>("machine"), o.optional<std::string>("hubUrl")};
    }
};

struct Refusal {
    std::string error;
    static Refusal read(const platform::json::Obj& o) { return {o.required<std::string>("error")}; }
};

// Made on first use with the default options, and separate from the session HubJoin's claim uses.
std::shared_ptr<platform::HttpSession> sharedSession() {
    static auto session = std::make_shared<platform::HttpSession>();
    return session;
}


// The first 300 bytes of a reply's body as UTF-8, with its secrets hidden. The redaction reads past the
// cut (as far as a key or value could reach), and the cut then keeps whole characters and a whole
// "[hidden]".
std::string redactedStart(std::string_view body) {
    constexpr std::size_t shown = 300;
    // The 64 KiB limit bounds the work on a huge body while leaving far more than the 300 bytes
    // shown for the redaction to look at.
    std::string text = ProblemText::redact(platform::utf8WithReplacement(body.substr(0, 64 * 1024)));
    if (text.size() <= shown) return text;
    std::size_t cut = shown;
    const std::string_view hidden = ProblemText::hidden;
    // Looks for a marker that the cut would split. With 8 characters in "[hidden]" the search runs
    // from 293 to 299: one that starts at 296 moves the cut to 304, while one at 292 ends right at
    // 300 and needs nothing.
    for (std::size_t at = cut > hidden.size() ? cut - hidden.size() + 1 : 0; at < cut; ++at) {
        if (std::string_view(text).substr(at, hidden.size()) == hidden) {
            cut = at + hidden.size();
            break;
        }
    }
    text.resize(platform::cutAtCharacterEdge(text, cut));
    return text;
}

}  // namespace

std::optional<std::string> HubPairing::origin(std::string_view text) {
    auto url = Url::parse(platform::trimWhitespace(text));
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty()) return std::nullopt;
    std::string host = url->host();
    // Without brackets, the colons of an IPv6 number would run into the one before the port.
    if (host.find(':') != std::string::npos && !host.starts_with('[')) host = "[" + host + "]";
    std::string out = url->scheme() + "://" + host;
    if (url->port()) out += ":" + std::to_string(*url->port());
    return out;
}

std::optional<HubPairing::Pasted> HubPairing::Pasted::read(std::string_view text) {
    auto url = Url::parse(platform::trimWhitespace(text));
    if (!url) return std::nullopt;
    for (const auto& item : url->queryItems()) {
        if (item.name != "code") continue;
        // The first "code" item decides. "?code=&code=AB" gives none, as the second item is never
        // looked at.
        if (!item.value || item.value->empty()) return std::nullopt;
        // This is also where a link that isn't http(s) is turned away.
        auto address = origin(text);
        if (!address) return std::nullopt;
        return Pasted{*address, *item.value};
    }
    return std::nullopt;
}

// Knows these spellings only and looks nothing up. The IPv6 one is listed with and without
// brackets, so either form of the host matches.
bool HubPairing::isLoopback(std::string_view text) {
    auto url = Url::parse(text);
    if (!url || url->host().empty()) return false;
    auto host = platform::asciiLowercased(url->host());
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

asio::awaitable<Result<HubPairing::Paired, HubPairing::Failure>> HubPairing::claim(std::string address, std::string code,
                                                                                  std::string kind, std::string name,
                                                                                  ClaimSend send, HelloProbe hello) {
    auto base = origin(address);
    std::optional<Url> helloAt, claimAt;
    if (base) {
        // Parsed again from the origin, so that nothing else the user typed gets into the
        // requests.
        helloAt = Url::parse(*base);
        claimAt = Url::parse(*base + "/" + std::string(HubJoin::claimPath));
    }
    if (!base || !helloAt || !claimAt)
        co_return Failure("That isn't a web address. It looks like " + std::string(exampleAddress) + ".");
    // The hello is asked even when the caller gave its own `send`, unlike in HubJoin's claim.
    if (!hello) hello = askHello();
    if (!send) send = sendThrough(sharedSession());

    auto said = co_await hello(*helloAt);
    // Ends before the code is posted, so it stays unspent for the hub that the user is pointed to.
    if (auto* moved = std::get_if<ProbeResult::MovedAway>(&said.value)) {
        std::optional<std::string> detail;
        if (moved->address) detail = "It says it is now at " + *moved->address + ".";
        co_return Failure("That Velto moved to " + moved->name + ", so join that one instead.", detail);
    }
    // What is left after this is a hub's own hello. Its id isn't compared with anything, since a
    // typed address names no hub to expect.
    if (std::holds_alternative<ProbeResult::No>(said.value))
        co_return Failure("Couldn't reach a Velto at " + *base + ". Check the address.");

    HttpRequest request;
    request.method = "POST";
    request.url = *claimAt;
    request.timeout = platform::Duration(20);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "Bearer " + std::string(claimBearerWord));
    nlohmann::json body{{"code", code}, {"name", name}, {"os", "darwin"}, {"arch", ""}, {"kind", kind}};
    request.body = platform::json::text(body);

    std::optional<Result<HttpReply, TransportError>> sent;
    try {
        sent.emplace(co_await send(std::move(request)));
    } catch (const asio::system_error& e) {
        // A cancel during the post leaves it open whether the hub took the code, so the user is
        // told to make a new one. Other system errors go on to the caller.
        if (e.code() != asio::error::operation_aborted) throw;
        co_return Failure(std::string(mayHaveBeenUsed), "Cancelled.");
    }
    if (!*sent) {
        const auto& error = sent->error();
        // Here the code surely wasn't used, so the words ask for a look at the address and not for
        // a new code.
        if (neverReachedHub(error)) co_return Failure("Couldn't reach " + *base + ". Check the address.", error.detail);
        co_return Failure(std::string(mayHaveBeenUsed), error.detail);
    }
    const HttpReply& reply = sent->value();
    const int status = reply.response.status;
    if (status == 200) {
        auto read = platform::json::decode<Reply>(reply.body);
        if (!read) {
            // The body may hold the new key itself: it is redacted before it is cut, so that a key the cut
            // falls inside is still found whole.
            co_return Failure("Velto sent an unreadable reply, so try again.",
                              read.error().description + "\n" + redactedStart(reply.body));
        }
        std::string kept = isLoopback(*base) && read->hubUrl ? *read->hubUrl : *base;
        co_return Paired{std::move(kept), read->key};
    }
    auto refusal = platform::json::decode<Refusal>(reply.body);
    // The hub's own error text becomes the detail if the body has one, otherwise the status number
    // does.
    co_return Failure("Velto answered with an error, so try again.",
                      refusal ? refusal->error : "The Velto server answered " + std::to_string(status) + ".");
}

}  // namespace velto::kit
