/*
 * Makes feed buttons from the hub's JSON or from inbox buttons, and turns verbs into their wire
 * words and back through one table. What a button does depends on its action; the verb is derived
 * from the action when the hub gives none.
 */
#include "VeltoKit/feeds/FeedButton.h"

#include <array>
#include <utility>

#include "Platform/foundation/Json.h"

namespace velto::kit {

namespace {
// Serves both directions. A verb without a row here would be written as "other" and its word would
// not be read back, so a new verb needs a row and a larger array size.
constexpr std::array<std::pair<FeedVerb, std::string_view>, 9> verbWords{{{FeedVerb::answer, "answer"},
                                                                           {FeedVerb::allow, "allow"},
                                                                           {FeedVerb::always, "always"},
                                                                           {FeedVerb::deny, "deny"},
                                                                           {FeedVerb::done, "done"},
                                                                           {FeedVerb::more, "more"},
                                                                           {FeedVerb::retry, "retry"},
                                                                           {FeedVerb::open, "open"},
                                                                           {FeedVerb::other, "other"}}};
}  // namespace

std::string_view rawValue(FeedVerb verb) {
    for (const auto& [v, word] : verbWords)
        if (v == verb) return word;
    return "other";
}

std::optional<FeedVerb> feedVerbFromRaw(std::string_view text) {
    for (const auto& [v, word] : verbWords)
        if (word == text) return v;
    return std::nullopt;
}

FeedButton FeedButton::of(const InboxButton& b) {
    return FeedButton{b.label, b.action,  b.input,     b.primary,
                      b.note,  b.action == "open" ? FeedVerb::open : FeedVerb::other, std::nullopt};
}

FeedButton FeedButton::read(const platform::json::Obj& o) {
    FeedButton b;
    b.label = o.required<std::string>("label");
    b.action = o.required<std::string>("action");
    b.input = o.lenient<std::map<std::string, std::string>>("input", {});
    b.primary = o.lenient<bool>("primary", false);
    b.note = o.lenient<std::string>("note");
    // A word that is present but unknown gives other, even on a button that opens: action "open"
    // with verb "jump" reads as other, while the same button without a verb reads as open. The
    // fallback calls `opens()`, so `action` must be set by now.
    if (auto verb = o.lenient<std::string>("verb"))
        b.verb = feedVerbFromRaw(*verb).value_or(FeedVerb::other);
    else
        b.verb = b.opens() ? FeedVerb::open : FeedVerb::other;
    b.lasts = o.lenient<std::string>("lasts");
    // An empty text counts as none, so a value that is present always has something to show.
    if (b.lasts && b.lasts->empty()) b.lasts.reset();
    return b;
}

}  // namespace velto::kit
