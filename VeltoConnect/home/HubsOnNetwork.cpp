/*
 * Keeps a live list of hubs seen on the local network, and turns a typed address and code into the
 * texts of a join request. Browser reports are reduced to plain values on the browser's thread,
 * then posted to the main loop and applied only if they come from the browse now held. Ending a
 * browse empties the list but leaves the refusal flag, so the screen can still explain it. The
 * address half is plain text work that touches no model state.
 */
#include "VeltoConnect/home/HubsOnNetwork.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "Platform/net/Url.h"
#include "VeltoKit/hub/FoundHub.h"
#include "Platform/foundation/Utf8.h"

namespace velto::connect {

using std::optional;
using std::string;
using std::string_view;

optional<HubOnNetwork> HubOnNetwork::from(const string& name, const std::map<string, string>& txt) {
    // The TXT rules are the hub discovery's; the address is written from the record's own host.
    auto hub = kit::FoundHub::from(name, txt);
    if (!hub || !hub->url.port()) return std::nullopt;
    return HubOnNetwork{hub->id, name, "http://" + txt.at("host") + ":" + std::to_string(*hub->url.port())};
}

HubsOnNetwork::HubsOnNetwork(platform::MainLoop& loop, kit::ServiceBrowserMaker makeBrowser)
    : loop_(loop), makeBrowser_(std::move(makeBrowser)) {}

HubsOnNetwork::~HubsOnNetwork() {
    // Weak pointers are cut first, so a report already queued, or one set off by the cancel, finds
    // no model.
    weak_.invalidate();
    if (browser_) browser_->cancel();
}

void HubsOnNetwork::start() {
    if (browser_) return;
    auto browser = makeBrowser_ ? makeBrowser_("_velto._tcp") : nullptr;
    // Without a browser nothing is stored, so looking() stays false and a later start tries again.
    if (!browser) return;
    browser_ = browser;
    platform::WeakPtr<HubsOnNetwork> weak = weak_.weak();
    // Kept only to compare identities, never followed, so it may dangle once that browse has been
    // dropped.
    const kit::ServiceBrowser* from = browser.get();
    // The browser calls from a thread of its own, which may outlive this model and the loop; each
    // report is applied on the main loop while it lives, and only while its browse is still the
    // current one.
    auto life = platform::LoopLife::of(loop_.executor());
    auto onLoop = [weak, from, life, executor = loop_.executor()](std::function<void(HubsOnNetwork&)> apply) {
        life->post(executor, [weak, from, apply = std::move(apply)] {
            auto self = weak;
            if (!self || self->browser_.get() != from) return;
            apply(*self);
        });
    };
    kit::ServiceBrowser::Handlers handlers;
    handlers.state = [onLoop](kit::ServiceBrowser::State state, optional<kit::ServiceBrowser::Error> error) {
        // Worked out on the browser's thread so that only a bool travels to the loop.
        const bool denied = error && error->code == kit::ServiceBrowser::policyDenied;
        onLoop([state, denied](HubsOnNetwork& model) {
            if (state == kit::ServiceBrowser::State::ready) {
                model.assign(model.notAllowed_, false);
                return;
            }
            // Any state but ready sets the flag from its own error, so a state without a refusal
            // clears it. A failed browse is also dropped, which lets the next start make a fresh
            // one.
            model.assign(model.notAllowed_, denied);
            if (state == kit::ServiceBrowser::State::failed) model.ended(model.browser_.get());
        });
    };
    handlers.results = [onLoop](std::vector<kit::ServiceBrowser::Result> results) {
        // Each report replaces the whole list. Entries lacking a name or TXT record, or breaking
        // its rules, are left out without spoiling the rest.
        std::vector<HubOnNetwork> hubs;
        for (const auto& r : results)
            if (r.serviceName && r.txt)
                if (auto hub = HubOnNetwork::from(*r.serviceName, *r.txt)) hubs.push_back(std::move(*hub));
        onLoop([hubs = std::move(hubs)](HubsOnNetwork& model) { model.assign(model.found_, hubs); });
    };
    browser->start(std::move(handlers));
}

void HubsOnNetwork::ended(const kit::ServiceBrowser* browser) {
    if (!browser_ || browser_.get() != browser) return;
    browser_->cancel();
    browser_.reset();
    assign(found_, std::vector<HubOnNetwork>{});
}

// With browser_ empty, reports still on their way no longer match and are dropped. notAllowed_
// keeps its value.
void HubsOnNetwork::stop() {
    if (browser_) browser_->cancel();
    browser_.reset();
    assign(found_, std::vector<HubOnNetwork>{});
}

namespace {

// Empty pieces are skipped: "a//b" cut at "/" gives "a" and "b", and an empty text gives no
// pieces. Views point into the caller's text, which must outlive them.
std::vector<string_view> pieces(string_view text, char separator) {
    std::vector<string_view> out;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find(separator, at);
        if (end == string_view::npos) end = text.size();
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The value of the first "code" item of the address's query, when it has one.
optional<string> codeInQuery(string_view address) {
    std::size_t question = address.find('?');
    if (question == string_view::npos) return std::nullopt;
    string_view query = address.substr(question + 1);
    query = query.substr(0, query.find('#'));
    for (std::size_t at = 0; at <= query.size();) {
        std::size_t end = query.find('&', at);
        if (end == string_view::npos) end = query.size();
        string_view item = query.substr(at, end - at);
        std::size_t equals = item.find('=');
        // Without "=", the whole item is the name, so a bare "code" ends the search with none,
        // while "code=" gives an empty text.
        if (item.substr(0, equals) == "code") {
            if (equals == string_view::npos) return std::nullopt;
            return platform::percentDecodeLenient(item.substr(equals + 1));
        }
        at = end + 1;
    }
    return std::nullopt;
}

bool isByteNumber(string_view text) {
    const auto value = platform::readInteger(text, platform::IntegerSign::none);
    return value && *value <= 255;
}

}  // namespace

string guessedScheme(const string& host) {
    // Brackets go first, so "[::1]" is judged as "::1".
    const string h = platform::asciiLowercased(platform::trimAscii(host, "[]"));
    if (h.ends_with(".local") || h == "localhost") return "http";
    if (h.find('.') == string::npos || h.find(':') != string::npos) return "http";
    auto parts = pieces(h, '.');
    if (parts.size() == 4 && std::all_of(parts.begin(), parts.end(), isByteNumber)) return "http";
    return "https";
}

optional<std::map<string, string>> joinRequest(const string& typedAddress, const string& typedCode, platform::Date at) {
    const string address(platform::trimWhitespace(typedAddress));
    string code(platform::trimWhitespace(typedCode));
    // A typed code wins; one carried in a pasted address is used only when the code field is
    // blank.
    if (code.empty())
        if (auto fromQuery = codeInQuery(address)) code = *fromQuery;
    string text = address;
    if (address.find("://") == string::npos) {
        auto slashPieces = pieces(address, '/');
        string_view hostPart = slashPieces.empty() ? string_view(address) : slashPieces.front();
        if (!hostPart.starts_with('[')) {
            auto colonPieces = pieces(hostPart, ':');
            hostPart = colonPieces.empty() ? string_view() : colonPieces.front();
        }
        text = guessedScheme(string(hostPart)) + "://" + address;
    }
    const string_view typedScheme = string_view(text).substr(0, text.find("://"));
    if (typedScheme != "http" && typedScheme != "https") return std::nullopt;
    auto url = platform::Url::parse(text);
    // The code is tested after the query had its chance, so empty here means neither place had
    // one.
    if (!url || url->host().empty() || code.empty()) return std::nullopt;
    string hub = url->scheme() + "://" + url->host();
    if (url->port()) hub += ":" + std::to_string(*url->port());
    return std::map<string, string>{{"hub", hub}, {"code", code}, {"at", platform::iso8601::writeSeconds(at)}};
}

}  // namespace velto::connect
