/*
 * Decides whether an alert is skipped, shown silently or sounded. Chat and inbox alerts are first
 * mapped to a rules kind, and both end in decideAt. There the switch for that kind can skip the
 * alert, and quiet hours can then turn sound into silent, but not into skip. Chat alerts are also
 * skipped beforehand when alerts are off or their chat is on screen. The overloads without a
 * calendar make one for the user's current locale and time zone.
 */
#include "VeltoKit/chat/AlertRules.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/calendar.h>

#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/inbox/InboxAlert.h"

namespace velto::kit {

namespace {

using Case = AlertRules::Kind::Case;
using Decision = AlertRules::Decision;

// Off only when present and not exactly "true".
bool turnedOff(const HubSettings& s, std::string_view key, std::string_view scope = "hub") {
    const HubSetting* found = s.setting(key, scope);
    return found && found->value != "true";
}

// Hours and minutes of a "HH:MM" text; anything but two readable pieces is midnight. A piece that
// doesn't fit 32 bits doesn't read.
int64_t minutesOf(std::string_view text) {
    std::vector<int64_t> numbers;
    std::size_t from = 0;
    // Using <= also visits the empty piece after a trailing colon. Unreadable pieces are left out,
    // not counted: "22:30" gives 22 * 60 + 30 = 1350, "22:" has one number and gives 0.
    while (from <= text.size()) {
        std::size_t colon = text.find(':', from);
        if (colon == std::string_view::npos) colon = text.size();
        std::string_view piece = text.substr(from, colon - from);
        from = colon + 1;
        const auto n = platform::readInteger(piece);
        if (n && *n >= INT32_MIN && *n <= INT32_MAX) numbers.push_back(static_cast<int32_t>(*n));
    }
    if (numbers.size() != 2) return 0;
    return numbers[0] * 60 + numbers[1];
}

// Null when ICU can't make one; decideAt accepts that.
std::unique_ptr<icu::Calendar> currentCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(status));
}

Decision decideAt(const AlertRules& rules, const AlertRules::Kind& kind, bool routineChat, const std::string& bot,
                  platform::Date now, const icu::Calendar* calendar);

Decision decideWithCurrentCalendar(const AlertRules& rules, const AlertRules::Kind& kind, bool routineChat,
                                   const std::string& bot, platform::Date now) {
    auto calendar = currentCalendar();
    return decideAt(rules, kind, routineChat, bot, now, calendar.get());
}

}  // namespace

// Owners whose notes stay off until the user has explicitly turned them on.
const std::set<std::string>& AlertRules::quietNoteChannels() {
    static const std::set<std::string> channels{"plan-check"};
    return channels;
}

AlertRules::Decision AlertRules::decide(const Kind& kind, bool routineChat, const std::string& bot, platform::Date now,
                                        const icu::Calendar& calendar) const {
    return decideAt(*this, kind, routineChat, bot, now, &calendar);
}

namespace {

Decision decideAt(const AlertRules& rules, const AlertRules::Kind& kind, bool routineChat, const std::string& bot,
                  platform::Date now, const icu::Calendar* calendar) {
    // Without settings there is nothing to switch an alert off or quiet it, so every kind sounds.
    if (!rules.settings) return Decision::sound;
    const HubSettings& s = *rules.settings;
    const auto& modules = rules.modules;
    const std::string botScope = "bot:" + bot;
    switch (kind.kind) {
        // Both obey "alerts.replies", but the bot's own "alerts.finished" is asked just for a
        // reply with a bot id. With that set to "false", a reply is skipped while a handback goes
        // on to quiet hours.
        case Case::reply:
        case Case::handback:
            if (turnedOff(s, "alerts.replies")) return Decision::skip;
            if (kind.kind == Case::reply && !bot.empty() && turnedOff(s, "alerts.finished", botScope)) return Decision::skip;
            break;
        case Case::failed:
            // The same failure obeys a different switch depending on whether it happened in a
            // routine's chat.
            if (turnedOff(s, routineChat ? "alerts.routineFails" : "alerts.failures")) return Decision::skip;
            break;
        // They share a switch, but an ask goes on to the quiet hours and a question doesn't.
        case Case::question:
        case Case::ask:
            if (turnedOff(s, "alerts.questions")) return Decision::skip;
            // Quiet hours never silence a question.
            if (kind.kind == Case::question) return Decision::sound;
            break;
        case Case::approval:
            if (turnedOff(s, "alerts.approvals")) return Decision::skip;
            break;
        case Case::routineFailed:
            if (turnedOff(s, "alerts.routineFails")) return Decision::skip;
            break;
        // Opt-in, the reverse of turnedOff: a missing setting skips the alert, and so does a
        // missing bot id, which leaves no scope to look in.
        case Case::result: {
            if (bot.empty()) return Decision::skip;
            const HubSetting* on = s.setting("alerts.routineResults", botScope);
            if (!on || on->value != "true") return Decision::skip;
            break;
        }
        case Case::note: {
            // Looks for the notes setting whose owner posts in this chat; the first match decides.
            // A chat with no such setting keeps its notes.
            for (const HubSetting& x : s.settings) {
                if (x.key != "alerts.notes" || !x.owner || x.owner->id.empty() || !x.owner->chatId ||
                    *x.owner->chatId != kind.chatID)
                    continue;
                if (x.value == "false") return Decision::skip;
                // For these channels a "true" in `value` isn't enough; the stored value itself
                // must be "true".
                if (AlertRules::quietNoteChannels().contains(x.owner->id) && x.stored != "true") return Decision::skip;
                // When the modules are known, an owner that is switched off has its notes skipped
                // too.
                if (modules && !modules->isOn(x.owner->id)) return Decision::skip;
                // Leaves the search loop; the break after the loop leaves the switch.
                break;
            }
            break;
        }
    }

    const HubSetting* quiet = s.setting("alerts.quiet", "hub");
    // Quiet hours are opt-in as well: a missing setting means sound.
    if (!quiet || quiet->value != "true") return Decision::sound;
    // Setting the time changes a calendar and the caller's is const, so a clone is used.
    std::unique_ptr<icu::Calendar> cal(calendar ? calendar->clone() : nullptr);
    // Minutes since midnight. It stays 0 without a calendar or when ICU reports an error, and the
    // alert is then judged as if it were midnight.
    int64_t t = 0;
    if (cal) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU counts in milliseconds, hence the factor. One status runs through all three calls,
        // so a failure in any of them is seen at the end.
        cal->setTime(now.unixSeconds() * 1000.0, status);
        const int32_t hour = cal->get(UCAL_HOUR_OF_DAY, status);
        const int32_t minute = cal->get(UCAL_MINUTE, status);
        if (U_SUCCESS(status)) t = int64_t{hour} * 60 + minute;
    }
    const HubSetting* fromSetting = s.setting("alerts.quietFrom", "hub");
    const HubSetting* toSetting = s.setting("alerts.quietTo", "hub");
    const int64_t from = minutesOf(fromSetting ? std::string_view(fromSetting->value) : std::string_view("22:00"));
    const int64_t to = minutesOf(toSetting ? std::string_view(toSetting->value) : std::string_view("07:00"));
    // Equal ends mean no quiet hours, not a whole quiet day. Two unreadable times both give 0 and
    // land here as well.
    if (from == to) return Decision::sound;
    // The start is inside and the end outside. From 13:00 to 15:00 is 780 to 900, so 14:59 (899)
    // is silent and 15:00 sounds.
    if (from < to) return from <= t && t < to ? Decision::silent : Decision::sound;
    // The span crosses midnight, so being past the start or before the end is enough. From 22:00
    // to 07:00 is 1320 to 420: 23:30 (1410) and 06:59 (419) are silent, 07:00 sounds.
    return t >= from || t < to ? Decision::silent : Decision::sound;
}

}  // namespace

// Counted in graphemes, so an emoji or accented letter isn't split. Blanks left at the cut are
// trimmed before the ellipsis, which comes on top of the 180.
std::string ChatAlert::cutBody(std::string body) {
    constexpr std::size_t most = 180;
    if (platform::graphemeCount(body) <= most) return body;
    std::string cut(platform::trimBlanks(platform::graphemePrefix(body, most)));
    return cut + "…";
}

// The body is cut here, so callers can pass a whole reply.
ChatAlert::ChatAlert(Kind kind, std::string chatID, std::string botName, std::string botID, std::string title,
                     std::string subtitle, std::string body)
    : kind(kind), chatID(std::move(chatID)), botName(std::move(botName)), botID(std::move(botID)),
      title(std::move(title)), subtitle(std::move(subtitle)), body(cutBody(std::move(body))) {}

namespace {

// A note takes its chat id along, because its setting is found by chat.
AlertRules::Kind rulesKindOf(const ChatAlert& alert) {
    switch (alert.kind) {
        case ChatAlert::Kind::finished: return AlertRules::Kind::of(Case::reply);
        case ChatAlert::Kind::failed: return AlertRules::Kind::of(Case::failed);
        case ChatAlert::Kind::question: return AlertRules::Kind::of(Case::question);
        case ChatAlert::Kind::note: return AlertRules::Kind::note(alert.chatID);
        case ChatAlert::Kind::result: return AlertRules::Kind::of(Case::result);
        case ChatAlert::Kind::routineFailed: return AlertRules::Kind::of(Case::routineFailed);
    }
    return AlertRules::Kind::of(Case::reply);
}

}  // namespace

AlertRules::Decision ChatAlert::decision(bool alertsOn, const std::optional<std::string>& onScreen,
                                         const AlertRules& rules, bool routineChat, platform::Date now,
                                         const icu::Calendar& calendar) const {
    // An empty `onScreen` equals no chat id, so with no chat open this test doesn't skip.
    if (!alertsOn || onScreen == chatID) return Decision::skip;
    const AlertRules::Kind k = rulesKindOf(*this);
    return rules.decide(k, routineChat, botID, now, calendar);
}

AlertRules::Decision ChatAlert::decision(bool alertsOn, const std::optional<std::string>& onScreen,
                                         const AlertRules& rules, bool routineChat, platform::Date now) const {
    // Tested before a calendar is made, and needed for the last line, which goes straight to
    // decideAt without the other overload's test.
    if (!alertsOn || onScreen == chatID) return Decision::skip;
    auto calendar = currentCalendar();
    if (calendar) return decision(alertsOn, onScreen, rules, routineChat, now, *calendar);
    return decideAt(rules, rulesKindOf(*this), routineChat, botID, now, nullptr);
}

bool ChatAlert::shows(bool alertsOn, const std::optional<std::string>& onScreen) const {
    if (!alertsOn) return false;
    return !onScreen || *onScreen != chatID;
}

// The kind is read from the key's prefix: "review:" is a handback, "ask:" an ask, and any other
// key counts as an approval.
AlertRules::Kind rulesKind(const InboxAlert& alert) {
    if (alert.key.starts_with("review:")) return AlertRules::Kind::of(Case::handback);
    if (alert.key.starts_with("ask:")) return AlertRules::Kind::of(Case::ask);
    return AlertRules::Kind::of(Case::approval);
}

AlertRules::Decision decision(const InboxAlert& alert, bool alertsOn, const AlertRules& rules, platform::Date now,
                              const icu::Calendar& calendar) {
    if (!alertsOn) return Decision::skip;
    // Inbox alerts have no bot or routine chat to pass. None of the three kinds they map to
    // depends on either.
    return rules.decide(rulesKind(alert), false, "", now, calendar);
}

AlertRules::Decision decision(const InboxAlert& alert, bool alertsOn, const AlertRules& rules, platform::Date now) {
    if (!alertsOn) return Decision::skip;
    return decideWithCurrentCalendar(rules, rulesKind(alert), false, "", now);
}

}  // namespace velto::kit
