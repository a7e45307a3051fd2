#pragma once
// Whether something about a chat or the inbox alerts the user, and with or without sound: the hub's
// alert settings, its module switches and quiet hours decide.

#include <optional>
#include <set>
#include <string>
#include <variant>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/HubSettings.h"
#include "VeltoKit/foundation/Modules.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct InboxAlert;

struct AlertRules {
    struct Kind {
        enum class Case { note, reply, failed, question, approval, handback, ask, result, routineFailed };
        Case kind = Case::reply;
        std::string chatID;  // for a note only

        static Kind note(std::string chat) { return {Case::note, std::move(chat)}; }
        static Kind of(Case c) { return {c, {}}; }
        bool operator==(const Kind&) const = default;
    };
    enum class Decision { skip, sound, silent };

    std::optional<HubSettings> settings;
    std::optional<ModuleGate> modules;

    // Channels that stay quiet unless the user turned them on: "plan-check".
    static const std::set<std::string>& quietNoteChannels();

    Decision decide(const Kind& kind, bool routineChat, const std::string& bot, platform::Date now,
                    const icu::Calendar& calendar) const;
};

struct ChatAlert {
    enum class Kind { finished, failed, question, note, result, routineFailed };

    Kind kind = Kind::finished;
    std::string chatID;
    std::string botName;
    std::string botID;
    std::string title;
    std::string subtitle;
    std::string body;

    ChatAlert() = default;
    // A body past 180 characters is cut to them, trimmed of blanks, and "…" added.
    ChatAlert(Kind kind, std::string chatID, std::string botName, std::string botID, std::string title,
              std::string subtitle, std::string body);

    // The body rule on its own.
    static std::string cutBody(std::string body);

    AlertRules::Decision decision(bool alertsOn, const std::optional<std::string>& onScreen, const AlertRules& rules,
                                  bool routineChat, platform::Date now) const;
    // The same with a calendar given, for tests that pin the zone.
    AlertRules::Decision decision(bool alertsOn, const std::optional<std::string>& onScreen, const AlertRules& rules,
                                  bool routineChat, platform::Date now, const icu::Calendar& calendar) const;
    bool shows(bool alertsOn, const std::optional<std::string>& onScreen) const;

    bool operator==(const ChatAlert&) const = default;
};

// An inbox alert as the rules see it: "review:" a hand-back, "ask:" an ask, anything else an approval.
AlertRules::Kind rulesKind(const InboxAlert& alert);
AlertRules::Decision decision(const InboxAlert& alert, bool alertsOn, const AlertRules& rules, platform::Date now);
AlertRules::Decision decision(const InboxAlert& alert, bool alertsOn, const AlertRules& rules, platform::Date now,
                              const icu::Calendar& calendar);

}  // namespace velto::kit
