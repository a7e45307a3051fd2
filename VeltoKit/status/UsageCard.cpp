/*
 * Turns a usage reply into display cards and the cards into one summary line. usageCards sorts the
 * accounts and builds a card for each, whose windows become readings worded against the same
 * moment, calendar and locale. usageSummary then works from the finished cards alone, so it sees a
 * window that has started again as empty and takes names and order as the cards hold them.
 */
#include "VeltoKit/status/UsageCard.h"

#include <algorithm>
#include <map>
#include <utility>

#include "VeltoKit/foundation/UsageWords.h"

namespace velto::kit {

using platform::Date;

UsageReading UsageReading::make(const UsageLimit& limit, Date now, const icu::Calendar& calendar,
                                const icu::Locale& locale) {
    UsageReading r;
    r.label = limit.label;
    // Fraction and level keep their defaults, 0 and fine, so an ended window can't raise the
    // card's worst level.
    if (limit.hasReset(now)) {
        // The hub's percent belongs to the window that ended.
        r.percentText = "0%";
        r.resetText = "started again";
        r.hasReset = true;
        return r;
    }
    r.percentText = limit.percentText();
    r.fraction = limit.fraction();
    r.level = limit.level();
    if (limit.resetsAt) {
        // Below 24 hours the time left is shown: 86399 seconds gives "resets in …", exactly 86400
        // the worded date.
        if ((*limit.resetsAt - now).count() < 86400)
            r.resetText = "resets in " + timeLeft(*limit.resetsAt, now);
        else
            r.resetText = "resets " + resetWords(*limit.resetsAt, now, calendar, locale);
    }
    return r;
}

UsageCard UsageCard::make(const UsageAccount& account, std::string name, bool showMachine, Date now,
                          const icu::Calendar& calendar, const icu::Locale& locale) {
    UsageCard c;
    c.id = account.id();
    c.bot = account.bot;
    c.name = std::move(name);
    if (showMachine && !account.machine.empty()) c.machine = account.machine;
    // An account without numbers gets neither reading, so hasNumbers() on the card is false and
    // words() is there to explain why.
    if (account.hasNumbers()) {
        if (const UsageLimit* l = account.limit(UsageWindow::fiveHour()))
            c.fiveHour = UsageReading::make(*l, now, calendar, locale);
        if (const UsageLimit* l = account.limit(UsageWindow::sevenDay()))
            c.weekly = UsageReading::make(*l, now, calendar, locale);
    }
    // The dereference relies on isOld holding only for an account that has a reading time.
    if (account.isOld(now)) c.age = "Read " + readingAge(*account.readAt, now);
    c.problem = account.problem;
    return c;
}

std::string UsageCard::words() const { return problem ? *problem : "No limits read yet."; }

UsageLevel UsageCard::worst() const {
    // Without readings this stays fine, which is why usageSummary checks hasNumbers() before
    // asking.
    UsageLevel w = UsageLevel::fine;
    for (const auto* r : {&fiveHour, &weekly})
        if (*r && r->value().level > w) w = r->value().level;
    return w;
}

std::vector<UsageCard> usageCards(const PlanUsage& usage, Date now,
                                  const std::function<std::string(const BotID&)>& name,
                                  const icu::Calendar& calendar, const icu::Locale& locale) {
    auto place = [](const BotID& bot) {
        if (bot == BotID::hermes()) return 0;
        if (bot == BotID::claude()) return 1;
        if (bot == BotID::codex()) return 2;
        return 3;
    };
    // Pointers into the reply, so sorting moves no accounts; they need to hold only until the
    // cards are built.
    std::vector<const UsageAccount*> order;
    // Keyed by case and text, so that a known provider and an unknown one of the same spelling stay apart.
    std::map<std::pair<BotID::Case, std::string>, int> perBot;
    auto key = [](const BotID& bot) { return std::pair(bot.kind(), bot.rawValue()); };
    // The counts must be complete before the first card is made, as a card's machine shows only
    // when its provider has more than one account.
    for (const auto& a : usage.accounts) {
        order.push_back(&a);
        ++perBot[key(a.bot)];
    }
    // Stable, so accounts equal in provider, numbers and machine keep the reply's order.
    std::stable_sort(order.begin(), order.end(), [&](const UsageAccount* a, const UsageAccount* b) {
        if (place(a->bot) != place(b->bot)) return place(a->bot) < place(b->bot);
        if (a->hasNumbers() != b->hasNumbers()) return a->hasNumbers();
        return a->machine < b->machine;
    });
    std::vector<UsageCard> cards;
    cards.reserve(order.size());
    for (const UsageAccount* a : order)
        cards.push_back(UsageCard::make(*a, name(a->bot), perBot[key(a->bot)] > 1, now, calendar, locale));
    return cards;
}

std::optional<std::string> usageSummary(const std::vector<UsageCard>& cards) {
    if (cards.empty()) return std::nullopt;
    const UsageCard* nearlyOut = nullptr;
    const UsageCard* high = nullptr;
    bool anyNumbers = false;
    for (const auto& c : cards) {
        if (!c.hasNumbers()) continue;
        anyNumbers = true;
        const UsageLevel w = c.worst();
        // The first card at each level in display order gives the name. Nearly out wins wherever
        // it stands: Hermes high and Codex nearly out gives "Codex is nearly out".
        if (w == UsageLevel::nearlyOut && !nearlyOut) nearlyOut = &c;
        if (w == UsageLevel::high && !high) high = &c;
    }
    if (!anyNumbers) return "Couldn't read any limits";
    if (nearlyOut) return nearlyOut->name + " is nearly out";
    if (high) return high->name + " is getting close";
    return "Plenty left";
}

}  // namespace velto::kit
