#pragma once
// The rule every widget read follows, for the two reads' own files: it holds the JSON libraries and the
// hub client, which the widgets' other headers leave out.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoMacWidgets/BuiltInHub.h"
#include "VeltoMacWidgets/WidgetReads.h"

namespace velto::widgets {

namespace detail {
// The saved copy's name for the hub of this key; an older copy under the bare word is removed.
std::string savedName(WidgetReadContext& context, std::string_view cacheWord, std::string_view key);
void saveRead(WidgetReadContext& context, std::string_view cacheWord, const std::string& name,
              const nlohmann::json& value, platform::Date at);
}  // namespace detail

// Runs `body` against the hub on this Mac: fresh rows are saved under the hub's name; a failure shows the
// saved rows of the same hub, else the problem's title; no hub, or one installed here without a key, shows
// that none can be found, without asking anything. The rows are filed under the key of the client that
// read them, so they always go with the hub they came from. A saved copy that `shows` finds nothing in
// counts as none, so that the failure says why there is nothing.
template <class Row>
asio::awaitable<Read<std::vector<Row>>> savedRead(WidgetReadContext context, std::string cacheWord, ReadBody<Row> body,
                                                  std::function<bool(const std::vector<Row>&)> shows = nullptr) {
    auto client = context.hub.client();
    if (!client) co_return Read<std::vector<Row>>{{}, {}, false, std::string(noHubMessage)};
    const std::string name = detail::savedName(context, cacheWord, client->key());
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
        if (copy && (!shows || shows(*copy.value().value))) co_return std::move(copy).value();
    }
    co_return Read<std::vector<Row>>{{}, {}, true, detail::problemTitle(rows.error(), context.clock.now())};
}

}  // namespace velto::widgets
