/*
 * Translates between outside words and ConnectAsk values, and judges from arguments, uptime and
 * environment what kind of launch this is. Command line, address and hand-over each have their own
 * reading, because they don't allow the same asks. AskFilter alone keeps state: the last accepted
 * ask and its time.
 */
#include "VeltoConnect/app/ConnectLaunch.h"

#include <algorithm>
#include <cctype>

#include "Platform/foundation/Text.h"

namespace velto::connect {

namespace {

// A letter first, then letters, digits, plus, minus or dot. The cast is needed because
// std::isalpha is undefined for a negative char.
bool isScheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return platform::isAsciiLetterOrDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

std::string_view askName(ConnectAsk ask) {
    switch (ask) {
        case ConnectAsk::panel: return "panel";
        case ConnectAsk::start: return "start";
        case ConnectAsk::away: return "away";
        case ConnectAsk::welcome: return "welcome";
    }
    return "panel";
}

// Compares with what askName gives, so the two directions can't drift apart. The match is exact:
// "Panel" gives none.
std::optional<ConnectAsk> askNamed(std::string_view name) {
    for (ConnectAsk ask : {ConnectAsk::panel, ConnectAsk::start, ConnectAsk::away, ConnectAsk::welcome})
        if (askName(ask) == name) return ask;
    return std::nullopt;
}

std::vector<ConnectAsk> launchAsks(const std::vector<std::string>& arguments) {
    std::vector<ConnectAsk> out;
    if (std::find(arguments.begin(), arguments.end(), "--show-panel") != arguments.end()) out.push_back(ConnectAsk::panel);
    if (std::find(arguments.begin(), arguments.end(), "--start") != arguments.end()) out.push_back(ConnectAsk::start);
    return out;
}

namespace {

bool byLoginEntry(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--at-login") != arguments.end();
}

}  // namespace

bool panelWaitsForTray(const std::vector<std::string>& arguments) { return byLoginEntry(arguments); }

// The limit itself is outside: 599 s of uptime counts, 600 s doesn't.
bool mainAppDueAtLaunch(const std::vector<std::string>& arguments, platform::Duration uptime) {
    return byLoginEntry(arguments) || uptime < platform::Duration(600);
}

bool testRun(const platform::Environment& environment) {
    return std::any_of(environment.begin(), environment.end(), [](const auto& e) {
        return e.first.starts_with("VELTO_") && e.first != "VELTO_BOT_DESKTOP" && !e.first.starts_with("VELTO_TEST_");
    });
}

std::optional<ConnectAsk> askOfURL(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || !isScheme(url.substr(0, colon)) || platform::asciiLowercased(url.substr(0, colon)) != "velto-connect")
        return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string_view key = rest;
    if (rest.starts_with("//")) {
        std::string_view authority = rest.substr(2);
        const auto pathStart = authority.find('/');
        std::string_view path = pathStart == std::string_view::npos ? std::string_view() : authority.substr(pathStart);
        authority = authority.substr(0, pathStart);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        // A bracketed IPv6 host has colons that don't start a port, so it is left whole; with its
        // bracket it matches no word below.
        if (auto port = authority.rfind(':'); port != std::string_view::npos && authority.find(']') == std::string_view::npos)
            authority = authority.substr(0, port);
        key = authority.empty() ? path : authority;
    }
    const std::string word = platform::asciiLowercased(platform::trimAscii(key, "/"));
    if (word == "panel") return ConnectAsk::panel;
    if (word == "away") return ConnectAsk::away;
    if (word == "start") return ConnectAsk::welcome;
    return std::nullopt;
}

// A dropped repeat doesn't move the recorded time: of the same ask at 0, 0.9 and 1.1 s, the first
// and third are accepted.
bool AskFilter::accept(ConnectAsk ask, platform::Date now) {
    if (last_ && last_->ask == ask && (now - last_->at).count() < 1) return false;
    last_ = Last{ask, now};
    return true;
}

}  // namespace velto::connect
