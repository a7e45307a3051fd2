/*
 * Holds the fixed list of pages and finds one by the name in a link. A lookup lowers the name,
 * swaps an alias for the real name and then searches the list, so callers get back the listed
 * spelling along with the apps that have the page.
 */
#include "VeltoKit/links/ScreenPages.h"

#include "Platform/foundation/Text.h"
#include "VeltoKit/links/LinkText.h"

namespace velto::kit {

// The match is exact, case included, and reads back what rawValue() writes.
std::optional<ScreenApp> screenAppFromRaw(std::string_view raw) {
    if (raw == "mac") return ScreenApp::mac;
    if (raw == "phone") return ScreenApp::phone;
    return std::nullopt;
}

std::string rawValue(ScreenApp app) { return app == ScreenApp::mac ? "mac" : "phone"; }

bool has(ScreenApp app, const ScreenPageInfo& page) { return app == ScreenApp::mac ? page.mac : page.phone; }

namespace ScreenPages {

// The two switches after each name are mac, then phone: "tv" is on the phone only.
const std::vector<ScreenPageInfo>& all() {
    static const std::vector<ScreenPageInfo> pages = {
        {"home", true, true},          {"feed", true, true},
        {"inbox", false, false},       {"problems", true, false},
        {"chat", true, true},          {"tasks", true, true},
        {"projects", true, true},      {"routines", true, true},
        {"machines", true, true},      {"money", true, true},
        {"activity", true, true},      {"files", true, true},
        {"history", true, true},       {"bots", true, true},
        {"providers", true, true},     {"skills", true, false},
        {"connectors", true, false},   {"library", true, false},
        {"add-ons", true, true},       {"auto-allow", true, true},
        {"automatic-jobs", true, true}, {"jobs", true, false},
        {"usage", true, true},         {"setup", true, false},
        {"settings", true, true},      {"tv", false, true},
        {"search", false, true},
    };
    return pages;
}

const std::map<std::string, std::string>& aliases() {
    static const std::map<std::string, std::string> table = {{"chats", "chat"}, {"computers", "machines"}};
    return table;
}

// The alias is swapped before the search and only once, so an alias must lead straight to a listed
// page, and one spelled like a listed page would hide it.
std::optional<ScreenPageInfo> page(std::string_view named) {
    std::string name = platform::asciiLowercased(named);
    if (auto a = aliases().find(name); a != aliases().end()) name = a->second;
    for (const auto& p : all())
        if (p.name == name) return p;
    return std::nullopt;
}

// Only spaces and "-" split the text; other characters stay. "Chats & Voice" becomes
// "chats-&-voice", and " A -- b " becomes "a-b".
std::string slug(std::string_view text) {
    std::string low = platform::asciiLowercased(text), out, piece;
    auto flush = [&] {
        if (piece.empty()) return;
        if (!out.empty()) out += '-';
        out += piece;
        piece.clear();
    };
    for (char c : low) {
        if (c == ' ' || c == '-')
            flush();
        else
            piece += c;
    }
    // The last piece has no separator after it, so it is added here.
    flush();
    return out;
}

}  // namespace ScreenPages
}  // namespace velto::kit
