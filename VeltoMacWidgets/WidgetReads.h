#pragma once
// One read of the hub on this Mac per timeline, saved per hub in the extension's defaults so that a
// failed read can show the last good one; and the limits widget's rows.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/status/PlanUsage.h"

namespace velto::platform {
class Clock;
class UserDefaults;
}  // namespace velto::platform

namespace velto::kit {
class HubAPI;
}  // namespace velto::kit

namespace velto::widgets {

class BuiltInHub;

inline constexpr std::string_view noHubMessage = "The widget can't find a Velto on this computer";
// The widget program holds the key back itself, so its words name it rather than the application.
inline constexpr std::string_view foreignListenerMessage =
    "Something else listens on the hub's port on this computer, so the widget didn't send it the key.";
inline constexpr std::string_view unknownListenerMessage =
    "The widget couldn't tell what listens on the hub's port on this computer, so it didn't send it the key.";

template <class T>
struct Read {
    std::optional<T> value;
    std::optional<platform::Date> at;
    bool failed = false;
    std::optional<std::string> message;

    bool operator==(const Read&) const = default;
};

struct BotLimits {
    struct Limit {
        std::string id;  // "five_hour", "seven_day", ...
        std::string label;
        double percent = 0;
        std::optional<platform::Date> resetsAt;

        static Limit read(const platform::json::Obj& o);
        nlohmann::json toJson() const;
        bool operator==(const Limit&) const = default;
    };

    std::string id;
    std::string name;
    std::vector<Limit> limits;  // empty when there is a problem
    std::optional<platform::Date> readAt;
    std::optional<std::string> problem;

    static BotLimits read(const platform::json::Obj& o);
    nlohmann::json toJson() const;
    bool operator==(const BotLimits&) const = default;
};

// What a read needs: the hub on this Mac, the extension's defaults and their domain's name (none: the
// saved copies of other hubs are not pruned), the clock.
struct WidgetReadContext {
    BuiltInHub& hub;
    platform::UserDefaults& defaults;
    std::optional<std::string> bundleIdentifier;
    platform::Clock& clock;
};

// Removes the saved copies of this word named for other hubs (the word, a dot, 12 hexadecimal digits).
void pruneSavedReads(WidgetReadContext& context, std::string_view cacheWord, std::string_view keeping);

// claude and codex always, then the other ids of the accounts by raw value.
std::vector<kit::BotID> accountOrder(const std::vector<kit::UsageAccount>& accounts);
BotLimits limitRow(const kit::BotID& id, const std::vector<kit::Bot>& bots, const kit::PlanUsage& usage);
// The bodies of the reads take any HubAPI (the client of the hub on this Mac, a recording hub in tests).
asio::awaitable<platform::Result<std::vector<BotLimits>, kit::HubFailure>> limitRows(kit::HubAPI& api);

template <class Row>
using ReadBody = std::function<asio::awaitable<platform::Result<std::vector<Row>, kit::HubFailure>>(kit::HubAPI&)>;

namespace detail {
std::string problemTitle(const kit::HubFailure& failure, platform::Date now);
}  // namespace detail

// The saved-read rule around `limitRows`; the rule itself, `savedRead`, is in SavedRead.h.
asio::awaitable<Read<std::vector<BotLimits>>> readLimits(WidgetReadContext context, std::string cacheWord);

}  // namespace velto::widgets
