/*
 * Reduces a feed to what waits on the user, and converts the card that shows it to and from JSON.
 * The rows are split by kind: those that aren't problems are cut to one per key and give the keys
 * and chat ids, while problem rows are only counted. The inbox versions first build a feed and
 * then take the same path, so the badge and the list of keys agree. The card's read and write
 * functions use the same key names and must change together.
 */
#include "VeltoKit/mail/NeedsHim.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/inbox/NotifyAnswer.h"

namespace velto::kit {

namespace {

// The inverse of toneText: a word changed in one must change in the other, or a written button
// can't be read back.
std::optional<NeedsCardAttributes::Button::Tone> toneOf(std::string_view text) {
    using Tone = NeedsCardAttributes::Button::Tone;
    if (text == "yes") return Tone::yes;
    if (text == "no") return Tone::no;
    if (text == "plain") return Tone::plain;
    return std::nullopt;
}

const char* toneText(NeedsCardAttributes::Button::Tone tone) {
    using Tone = NeedsCardAttributes::Button::Tone;
    switch (tone) {
        case Tone::yes: return "yes";
        case Tone::no: return "no";
        case Tone::plain: return "plain";
    }
    // Reached only if tone holds a value outside the three cases.
    return "plain";
}

}  // namespace

std::string NeedsHim::help(std::optional<std::int64_t> n) const {
    // A given n replaces the number of keys, even when it is 0: with three keys, none gives "3
    // asking. " and the meaning, while 0 gives the meaning alone.
    const std::int64_t count = n ? *n : static_cast<std::int64_t>(keys.size());
    if (count == 0) return meaning;
    return std::to_string(count) + " asking. " + meaning;
}

std::vector<FeedEntry> needsAnswer(const Feed& feed) {
    std::vector<FeedEntry> out;
    std::set<std::string> taken;
    for (const FeedEntry& e : feed.rows) {
        // The kind is tested first, so a problem row never claims its key: a later question with
        // the same key is still kept.
        if (e.kind == FeedKind::problem || !taken.insert(e.key).second) continue;
        out.push_back(e);
    }
    return out;
}

std::vector<FeedEntry> problems(const Feed& feed) {
    std::vector<FeedEntry> out;
    for (const FeedEntry& e : feed.rows)
        if (e.kind == FeedKind::problem) out.push_back(e);
    return out;
}

NeedsHim needsHim(const Feed& feed) {
    NeedsHim out;
    for (const FeedEntry& e : needsAnswer(feed)) {
        out.keys.push_back(e.key);
        // Only the first row of a key gets here, so a chat id found only on a later duplicate
        // isn't collected.
        if (e.chatId) out.chatIDs.insert(*e.chatId);
    }
    // Counts rows, not keys: two problem rows sharing a key count as 2.
    out.problems = static_cast<std::int64_t>(problems(feed).size());
    return out;
}

NeedsHim needsHim(const Inbox& inbox) { return needsHim(Feed::of(inbox)); }

std::int64_t badge(const Inbox& inbox) { return static_cast<std::int64_t>(needsHim(inbox).keys.size()); }

NeedsCardAttributes::Button NeedsCardAttributes::Button::read(const platform::json::Obj& o) {
    Button b;
    b.label = o.required<std::string>("label");
    b.action = o.required<std::string>("action");
    b.input = o.required<std::map<std::string, std::string>>("input");
    const auto tone = o.need("tone");
    const auto t = toneOf(tone.stringView());
    // The next line dereferences t, so this call must not return.
    if (!t) tone.fail(platform::json::DecodeError::Kind::corrupted, "Unknown tone.");
    b.tone = *t;
    return b;
}

platform::json::Ordered NeedsCardAttributes::Button::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["label"] = label;
    out["action"] = action;
    // Set up before the loop so that an empty map is still written as an object; read requires the
    // key.
    out["input"] = platform::json::Ordered::object();
    for (const auto& [k, v] : input) out["input"][k] = v;
    out["tone"] = toneText(tone);
    return out;
}

std::string NeedsCardAttributes::ContentState::countWords() const {
    if (count < 2) return "Asking";
    return std::to_string(count) + " asking";
}

std::optional<std::string> NeedsCardAttributes::ContentState::moreWords() const {
    if (count < 2) return std::nullopt;
    // The card itself shows one entry, so a count of 3 gives "and 2 more".
    return "and " + std::to_string(count - 1) + " more";
}

NeedsCardAttributes::ContentState NeedsCardAttributes::ContentState::read(const platform::json::Obj& o) {
    // Filled by position: the order here must follow the order in which the fields are declared.
    return ContentState{o.required<std::int64_t>("count"), o.required<std::string>("bot"),
                        o.required<std::string>("line"), o.required<std::string>("key"),
                        o.required<std::vector<Button>>("buttons")};
}

platform::json::Ordered NeedsCardAttributes::ContentState::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["count"] = count;
    out["bot"] = bot;
    out["line"] = line;
    out["key"] = key;
    out["buttons"] = platform::json::Ordered::array();
    for (const Button& b : buttons) out["buttons"].push_back(b.toJson());
    return out;
}

std::optional<std::string> NeedsCardAttributes::link(const ContentState& state) {
    // With no key there is no single entry to open, so the link leads to the inbox as a whole.
    if (state.key.empty()) return std::string("velto://inbox");
    return NotifyCategory::link(state.key);
}

NeedsCardAttributes NeedsCardAttributes::read(const platform::json::Obj& o) {
    return NeedsCardAttributes{o.required<std::string>("name")};
}

platform::json::Ordered NeedsCardAttributes::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["name"] = name;
    return out;
}

}  // namespace velto::kit
