#pragma once
// One read of the hub on this Mac per timeline, saved per hub in the extension's defaults so that a
// failed read can show the last good one; and the limits widget's rows.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/status/PlanUsage.h"
#include "VeltoMacWidgets/BuiltInHub.h"

namespace velto::widgets {

inline constexpr std::string_view noHubMessage = "The widget can't find a Velto on this computer";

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
// The saved copy's name; an older copy under the bare word is removed. Both read the client's own key,
// so the rows are always filed under the hub they came from.
std::string savedName(WidgetReadContext& context, std::string_view cacheWord, const kit::HubClient& client);
void saveRead(WidgetReadContext& context, std::string_view cacheWord, const std::string& name,
              const nlohmann::json& value, platform::Date at);
std::string problemTitle(const kit::HubFailure& failure, platform::Date now);
}  // namespace detail

// Runs `body` against the hub on this Mac: fresh rows are saved under the hub's name; a failure shows the
// saved rows of the same hub, else the problem's title; no hub, or one installed here without a key, shows
// that none can be found, without asking anything.
template <class Row>
asio::awaitable<Read<std::vector<Row>>> savedRead(WidgetReadContext context, std::string cacheWord, ReadBody<Row> body) {
    auto client = context.hub.client();
    if (!client) co_return Read<std::vector<Row>>{{}, {}, false, std::string(noHubMessage)};
    const std::string name = detail::savedName(context, cacheWord, *client);
    auto rows = co_await body(*client);
    // The read is one run, which the widget's process may end with: what it started ends with it.
    co_await client->addressAsksEnded();
    if (rows) {
        const platform::Date at = context.clock.now();
        nlohmann::json value = nlohmann::json::array();
        for (const auto& r : rows.value()) value.push_back(r.toJson());
        detail::saveRead(context, cacheWord, name, value, at);
        co_return Read<std::vector<Row>>{std::move(rows).value(), at, false, {}};
    }
    if (auto saved = context.defaults.getString(name)) {
        auto copy = platform::json::decodeWith<Read<std::vector<Row>>>(*saved, [](const platform::json::Obj& o) {
            return Read<std::vector<Row>>{o.required<std::vector<Row>>("value"),
                                          platform::Date{o.required<double>("at")}, true, {}};
        });
        if (copy) co_return std::move(copy).value();
    }
    co_return Read<std::vector<Row>>{{}, {}, true, detail::problemTitle(rows.error(), context.clock.now())};
}

asio::awaitable<Read<std::vector<BotLimits>>> readLimits(WidgetReadContext context, std::string cacheWord);

}  // namespace velto::widgets
