/*
 * Reads the hub's guidance from JSON so that one bad part costs as little as possible.
 * ItemGuide::read takes the top level and has the nested objects read by the other three readers;
 * one that fails there is dropped and the guide survives. Each reader insists on a single text and
 * gives the other keys a default or none.
 */
#include "VeltoKit/feeds/ItemGuide.h"

#include <array>
#include <utility>

#include "Platform/foundation/Json.h"

namespace velto::kit {

namespace {
// One table serves both directions, so a word written by rawValue reads back as the same value. A
// new ClosedHow needs a row here, or rawValue writes it as "other" and its own word isn't
// recognised.
constexpr std::array<std::pair<ClosedHow, std::string_view>, 5> closedWords{{{ClosedHow::autoClosed, "auto"},
                                                                             {ClosedHow::withdrawn, "withdrawn"},
                                                                             {ClosedHow::chose, "chose"},
                                                                             {ClosedHow::expired, "expired"},
                                                                             {ClosedHow::other, "other"}}};
}  // namespace

std::string_view rawValue(ClosedHow how) {
    for (const auto& [h, word] : closedWords)
        if (h == how) return word;
    return "other";
}

std::optional<ClosedHow> closedHowFromRaw(std::string_view text) {
    for (const auto& [h, word] : closedWords)
        if (word == text) return h;
    return std::nullopt;
}

GuideOption GuideOption::read(const platform::json::Obj& o) {
    GuideOption g;
    // Read before the id, which falls back to it.
    g.label = o.required<std::string>("label");
    g.id = o.lenient<std::string>("id", g.label);
    g.outcome = o.lenient<std::string>("outcome", "");
    g.cost = o.lenient<std::string>("cost");
    // An empty text counts as no cost, so whoever shows a cost needs to test only for its
    // presence.
    if (g.cost && g.cost->empty()) g.cost.reset();
    g.button = o.lenient<FeedButton>("button");
    return g;
}

GuideChange GuideChange::read(const platform::json::Obj& o) {
    return GuideChange{o.required<std::string>("note"), o.lenientTime("at")};
}

GuideClosed GuideClosed::read(const platform::json::Obj& o) {
    GuideClosed c;
    // A missing key reads as "", which matches no row, so it ends as other, just like an unknown
    // word or "Auto" with a capital.
    c.how = closedHowFromRaw(o.lenient<std::string>("how", "")).value_or(ClosedHow::other);
    c.reason = o.required<std::string>("reason");
    c.at = o.lenientTime("at");
    c.undo = o.lenient<FeedButton>("undo");
    return c;
}

ItemGuide ItemGuide::read(const platform::json::Obj& o) {
    ItemGuide g;
    g.title = o.required<std::string>("title");
    g.whatHappened = o.lenient<std::string>("whatHappened", "");
    g.options = o.lenientList<GuideOption>("options");
    // Kept as it came and not matched against the options read above, so a search for this id can
    // come up empty.
    g.recommended = o.lenient<std::string>("recommended");
    g.why = o.lenient<std::string>("why");
    g.undoableUntil = o.lenientTime("undoableUntil");
    g.askedAt = o.lenientTime("askedAt");
    g.changedSince = o.lenient<GuideChange>("changedSince");
    g.validWhile = o.lenient<std::string>("validWhile");
    g.stillWaiting = o.lenient<std::string>("stillWaiting");
    g.informational = o.lenient<bool>("informational", false);
    g.closed = o.lenient<GuideClosed>("closed");
    return g;
}

}  // namespace velto::kit
