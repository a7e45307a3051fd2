/*
 * Turns a chat card's two parts into JSON and back, and a chat id into a link and back. Each
 * reader asks for the keys its writer puts out, so a key renamed on one side must be renamed on
 * the other. The phase words come from one table that both directions use, and the scheme and host
 * are shared by the link's builder and its reader.
 */
#include "VeltoKit/chat/ChatCardAttributes.h"

#include <array>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/net/Url.h"
#include "VeltoKit/links/LinkText.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {

// ContentState::read finds a phase by searching this list, so a phase added to the enum but not
// here would be written under its word and read back as working.
constexpr std::array<ChatCardAttributes::Phase, 5> phases = {
    ChatCardAttributes::Phase::working, ChatCardAttributes::Phase::needsYou, ChatCardAttributes::Phase::done,
    ChatCardAttributes::Phase::failed, ChatCardAttributes::Phase::stopped};

constexpr std::string_view scheme = "velto";
constexpr std::string_view host = "chat";

}  // namespace

std::string_view ChatCardAttributes::rawValue(Phase phase) {
    switch (phase) {
        case Phase::working: return "working";
        case Phase::needsYou: return "needsYou";
        case Phase::done: return "done";
        case Phase::failed: return "failed";
        case Phase::stopped: return "stopped";
    }
    // Reached only by a value outside the enum.
    return "working";
}

// The three fields are all text and are filled by position, so reordering them in the struct would
// swap the values here without a build error.
ChatCardAttributes::Ask ChatCardAttributes::Ask::read(const Obj& o) {
    return Ask{o.required<std::string>("requestId"), o.required<std::string>("allow"), o.required<std::string>("deny")};
}

Ordered ChatCardAttributes::Ask::toJson() const {
    Ordered out = Ordered::object();
    out["requestId"] = requestId;
    out["allow"] = allow;
    out["deny"] = deny;
    return out;
}

ChatCardAttributes::ContentState ChatCardAttributes::ContentState::read(const Obj& o) {
    ContentState s;
    const std::string word = o.required<std::string>("phase");
    for (auto p : phases)
        if (rawValue(p) == word) s.phase = p;
    s.line = o.required<std::string>("line");
    s.ask = o.optional<Ask>("ask");
    return s;
}

Ordered ChatCardAttributes::ContentState::toJson() const {
    Ordered out = Ordered::object();
    out["phase"] = rawValue(phase);
    out["line"] = line;
    // With no question the key is left out altogether, not written as null.
    if (ask) out["ask"] = ask->toJson();
    return out;
}

std::optional<std::string> ChatCardAttributes::link() const {
    std::string segment = platform::percentEncoded(chatId);
    // Whole dot segments would be taken as steps of the path.
    if (segment == "." || segment == "..") segment = segment == "." ? "%2E" : "%2E%2E";
    std::string address = std::string(scheme) + "://" + std::string(host) + "/" + segment;
    // The parser only judges the address; what is returned is the text as built above.
    if (!platform::Url::parse(address)) return std::nullopt;
    return address;
}

std::optional<std::string> ChatCardAttributes::chatID(std::string_view address) {
    // The parser folds the scheme's case; the card's link is matched exactly.
    if (!address.starts_with(std::string(scheme) + ":")) return std::nullopt;
    auto url = platform::Url::parse(address);
    if (!url || url->host() != host) return std::nullopt;
    auto segments = url->pathSegments();
    if (segments.size() != 1 || segments[0].empty()) return std::nullopt;
    return segments[0];
}

ChatCardAttributes ChatCardAttributes::read(const Obj& o) {
    // Braces read the keys in their order.
    return ChatCardAttributes{o.required<std::string>("chatId"),      o.required<std::string>("runId"),
                              o.required<BotID>("bot"),               o.required<std::string>("botName"),
                              o.optional<std::string>("botSymbol"),   o.optional<std::string>("botColor"),
                              o.required<double>("startedAt")};
}

Ordered ChatCardAttributes::toJson() const {
    Ordered out = Ordered::object();
    out["chatId"] = chatId;
    out["runId"] = runId;
    out["bot"] = bot.rawValue();
    out["botName"] = botName;
    platform::json::putOptional(out, "botSymbol", botSymbol);
    platform::json::putOptional(out, "botColor", botColor);
    out["startedAt"] = startedAt;
    return out;
}

}  // namespace velto::kit
