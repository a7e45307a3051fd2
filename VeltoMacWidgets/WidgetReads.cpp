/*
 * Turns the hub's plan usage and bot list into one row of limits per account, and keeps those rows
 * as JSON in the extension's defaults. `readLimits` hands `limitRows` to `savedRead`, which runs
 * it. `limitRows` asks for the usage first and the bots second, then has `accountOrder` choose the
 * ids and `limitRow` fill each row. The `read` and `toJson` pairs must agree on their keys, since
 * a saved copy is decoded by the one after being written by the other.
 */
#include "VeltoMacWidgets/WidgetReads.h"

#include <algorithm>
#include <set>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/chat/HubName.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/hub/BotsRead.h"
#include "VeltoKit/problems/ReadProblem.h"
#include "VeltoKit/status/StatusReads.h"
#include "VeltoKit/status/StatusWords.h"
#include "VeltoKit/status/WidgetKind.h"
#include "VeltoMacWidgets/SavedRead.h"

namespace velto::widgets {
namespace {

// A missing key gives no date. The number is taken as the same `sinceReference` seconds that
// `putDate` writes, so a date survives being saved and read back.
std::optional<platform::Date> optionalDate(const platform::json::Obj& o, std::string_view key) {
    auto seconds = o.optional<double>(key);
    if (!seconds) return std::nullopt;
    return platform::Date{*seconds};
}

// No date leaves the key out altogether instead of writing null.
void putDate(nlohmann::json& out, const char* key, const std::optional<platform::Date>& date) {
    if (date) out[key] = date->sinceReference;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

BotLimits::Limit BotLimits::Limit::read(const platform::json::Obj& o) {
    return Limit{o.required<std::string>("id"), o.required<std::string>("label"), o.required<double>("percent"),
                 optionalDate(o, "resetsAt")};
}

nlohmann::json BotLimits::Limit::toJson() const {
    nlohmann::json out = {{"id", id}, {"label", label}, {"percent", percent}};
    putDate(out, "resetsAt", resetsAt);
    return out;
}

BotLimits BotLimits::read(const platform::json::Obj& o) {
    return BotLimits{o.required<std::string>("id"), o.required<std::string>("name"),
                     o.required<std::vector<Limit>>("limits"), optionalDate(o, "readAt"),
                     o.optional<std::string>("problem")};
}

nlohmann::json BotLimits::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& l : limits) list.push_back(l.toJson());
    nlohmann::json out = {{"id", id}, {"name", name}, {"limits", list}};
    putDate(out, "readAt", readAt);
    platform::json::putOptional(out, "problem", problem);
    return out;
}

// A key goes only if its length, its prefix and its digits all fit, so other settings that merely
// begin with the word stay. For the word "limits" the prefix "limits." has 7 characters, so only
// keys of 19 are looked at.
void pruneSavedReads(WidgetReadContext& context, std::string_view cacheWord, std::string_view keeping) {
    if (!context.bundleIdentifier) return;
    const std::string prefix = std::string(cacheWord) + ".";
    const std::size_t length = prefix.size() + 12;
    for (const auto& key : context.defaults.keys()) {
        if (key == keeping || key.size() != length || !key.starts_with(prefix)) continue;
        if (!std::all_of(key.begin() + static_cast<long>(prefix.size()), key.end(), isHex)) continue;
        context.defaults.remove(key);
    }
}

// The set both sorts the other ids and drops repeats. Accounts zeta, claude, beta, beta give
// claude, codex, beta, zeta; no accounts at all still give claude and codex.
std::vector<kit::BotID> accountOrder(const std::vector<kit::UsageAccount>& accounts) {
    std::vector<kit::BotID> order{kit::BotID::claude(), kit::BotID::codex()};
    std::set<std::string> others;
    for (const auto& a : accounts) {
        if (a.bot == kit::BotID::claude() || a.bot == kit::BotID::codex()) continue;
        others.insert(a.bot.rawValue());
    }
    for (const auto& raw : others) order.push_back(kit::BotID::fromRaw(raw));
    return order;
}

// The row keeps either limits or a problem, not both. An id without an account still gets a row,
// so its block can say why it is empty.
BotLimits limitRow(const kit::BotID& id, const std::vector<kit::Bot>& bots, const kit::PlanUsage& usage) {
    auto hubName = kit::hubName(bots, id);
    const kit::UsageAccount* account = usage.account(id);
    if (!account) return BotLimits{id.rawValue(), hubName.value_or(kit::status::displayName(id)), {}, {}, "Not read yet"};
    BotLimits row;
    row.id = id.rawValue();
    // The hub's name for the bot wins, then the account's own name, then the built-in display
    // name.
    row.name = hubName ? *hubName : account->name ? *account->name : kit::status::displayName(id);
    auto add = [&row](const kit::UsageLimit& l) {
        row.limits.push_back(BotLimits::Limit{l.id.rawValue(), l.label, l.usedPercent, l.resetsAt});
    };
    // The windows are asked for by name, so the five-hour limit comes before the seven-day one
    // whatever order the account lists them in.
    for (const auto& window : {kit::UsageWindow::fiveHour(), kit::UsageWindow::sevenDay()})
        if (const kit::UsageLimit* l = account->limit(window)) add(*l);
    // An account that has only other windows (a monthly plan) was read all the same: its own windows
    // show, as many as the two rings a block has room for, rather than "Not read yet".
    if (row.limits.empty())
        for (std::size_t i = 0; i < account->limits.size() && i < 2; ++i) add(account->limits[i]);
    // The order of these three steps matters: the account's own problem is kept, "Not read yet"
    // fills in only when there is neither a problem nor a limit, and then a problem of either kind
    // empties the limits.
    row.problem = account->problem;
    if (!row.problem && row.limits.empty()) row.problem = "Not read yet";
    if (row.problem) row.limits.clear();
    row.readAt = account->readAt;
    return row;
}

asio::awaitable<platform::Result<std::vector<BotLimits>, kit::HubFailure>> limitRows(kit::HubAPI& api) {
    auto usage = co_await kit::usage(api);
    if (!usage) co_return usage.error();
    auto bots = co_await kit::bots(api);
    // Only a failed usage read fails the whole. A failed bot list costs just the hub's names, and
    // `limitRow` falls back to the others.
    const std::vector<kit::Bot> known = bots ? std::move(bots).value() : std::vector<kit::Bot>{};
    std::vector<BotLimits> rows;
    for (const auto& id : accountOrder(usage->accounts)) rows.push_back(limitRow(id, known, *usage));
    co_return rows;
}

namespace detail {

std::string savedName(WidgetReadContext& context, std::string_view cacheWord, std::string_view key) {
    context.defaults.remove(cacheWord);
    return kit::WidgetKind::cacheName(cacheWord, key);
}

void saveRead(WidgetReadContext& context, std::string_view cacheWord, const std::string& name,
              const nlohmann::json& value, platform::Date at) {
    // `savedRead` decodes this same shape, the rows under "value" and their time under "at", so
    // both sides must change together.
    const nlohmann::json saved = {{"value", value}, {"at", at.sinceReference}};
    // The new copy is stored first and its name passed on as the one to keep, so pruning leaves it
    // in place.
    context.defaults.set(name, platform::json::text(saved));
    pruneSavedReads(context, cacheWord, name);
}

// A request that was not sent gets one of two fixed messages, depending on whether another account
// is involved. Every other failure takes its title from `ReadProblem`.
std::string problemTitle(const kit::HubFailure& failure, platform::Date now) {
    if (const auto* error = std::get_if<kit::HubError>(&failure))
        if (const auto* notSent = std::get_if<kit::HubError::NotSent>(&error->value))
            return std::string(notSent->anotherAccount ? foreignListenerMessage : unknownListenerMessage);
    return kit::ReadProblem::make(failure, now, kit::HubSignals::shared(), now).title;
}

}  // namespace detail

asio::awaitable<Read<std::vector<BotLimits>>> readLimits(WidgetReadContext context, std::string cacheWord) {
    // Rows that each say "Not read yet" would hide why this read failed.
    auto anyLimit = [](const std::vector<BotLimits>& rows) {
        return std::any_of(rows.begin(), rows.end(), [](const BotLimits& r) { return !r.limits.empty(); });
    };
    co_return co_await savedRead<BotLimits>(context, std::move(cacheWord), limitRows, anyLimit);
}

}  // namespace velto::widgets
