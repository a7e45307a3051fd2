/*
 * Keeps who waits on the user: bots with asks, the remaining bots, and asks outside any bot, along
 * with one total over the counts. An order is either read from the hub, where missing parts fall
 * back to defaults, or made from its parts with the total summed. split() applies it to the bots
 * the caller knows, and without() derives a new order once a row is dealt with, leaving the old
 * one untouched.
 */
#include "VeltoKit/feeds/BotOrder.h"

#include <algorithm>
#include <limits>
#include <set>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {
namespace {

// The counts come from the hub, so their sum stops at the ends of the range rather than wrapping.
std::int64_t sum(const std::vector<BotAsk>& asking, const OutsideAsks& outside) {
    std::int64_t total = outside.count;
    for (const auto& a : asking) {
        // The builtin stores the wrapped value on overflow, so it is replaced at once. Two numbers
        // overflow only when they share a sign, so the sign of the addend tells which end was
        // passed.
        if (__builtin_add_overflow(total, a.count, &total))
            total = a.count > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return total;
}

}  // namespace

BotAsk BotAsk::read(const platform::json::Obj& o) {
    BotAsk ask;
    ask.bot = o.required<std::string>("bot");
    ask.keys = o.lenient<std::vector<std::string>>("keys", {});
    // The fallback is the size of `keys`, so the keys must be read before the count.
    ask.count = o.lenient<std::int64_t>("count", static_cast<std::int64_t>(ask.keys.size()));
    ask.chatId = o.lenient<std::string>("chatId");
    ask.line = o.lenient<std::string>("line");
    return ask;
}

OutsideAsks OutsideAsks::read(const platform::json::Obj& o) {
    return OutsideAsks{o.required<std::int64_t>("count"), o.optional<std::string>("key"),
                       o.optional<std::string>("line")};
}

BotOrder BotOrder::make(std::vector<BotAsk> asking, std::vector<std::string> rest, OutsideAsks outside) {
    // Summed before the moves below empty the lists.
    std::int64_t total = sum(asking, outside);
    return BotOrder{std::move(asking), std::move(rest), std::move(outside), total};
}

BotOrder BotOrder::read(const platform::json::Obj& o) {
    BotOrder order;
    order.asking = o.lenientList<BotAsk>("asking");
    order.rest = o.lenient<std::vector<std::string>>("rest", {});
    order.outside = o.lenient<OutsideAsks>("outside", OutsideAsks{});
    // The fallback sums `asking` and `outside`, so both must be read by now.
    order.total = o.lenient<std::int64_t>("total", sum(order.asking, order.outside));
    return order;
}

const BotAsk* BotOrder::ask(const BotID& of) const {
    const std::string raw = of.rawValue();
    // The pointer leads into `asking`, so it holds only while this order lives and that list is
    // unchanged. With two asks for one bot the first wins.
    for (const auto& a : asking)
        if (a.bot == raw) return &a;
    return nullptr;
}

std::pair<std::vector<BotID>, std::vector<BotID>> BotOrder::split(const std::vector<BotID>& bots) const {
    std::set<std::string> known;
    for (const auto& b : bots) known.insert(b.rawValue());
    std::vector<BotID> asks, others;
    std::set<std::string> asked;
    for (const auto& a : asking) {
        BotID id = BotID::fromRaw(a.bot);
        // Unknown bots are dropped here, so they are not marked as asked either. A bot listed
        // twice in `asking` comes out twice.
        if (!known.count(id.rawValue())) continue;
        asks.push_back(id);
        asked.insert(id.rawValue());
    }
    for (const auto& b : bots)
        if (!asked.count(b.rawValue())) others.push_back(b);
    return {std::move(asks), std::move(others)};
}

// Works on copies and matches by key, so an ask without keys stays as it is.
BotOrder BotOrder::without(const std::string& key) const {
    std::vector<BotAsk> left;
    std::vector<std::string> newRest = rest;
    for (const auto& a : asking) {
        if (std::find(a.keys.begin(), a.keys.end(), key) == a.keys.end()) {
            left.push_back(a);
            continue;
        }
        std::vector<std::string> keys;
        for (const auto& k : a.keys)
            if (k != key) keys.push_back(k);
        if (keys.empty()) {
            // With its last key gone the bot no longer asks and joins the end of the others.
            newRest.push_back(a.bot);
            continue;
        }
        // The count becomes the number of keys left, even if a different one was sent: keys a and
        // b with a count of 5 give 1 once a is gone.
        auto count = static_cast<std::int64_t>(keys.size());
        left.push_back(BotAsk{a.bot, count, a.chatId, a.line, std::move(keys)});
    }
    OutsideAsks out = outside;
    // The key and line belonged to the settled ask, so they are cleared while the count drops by
    // one, 3 to 2, and stops at zero.
    if (outside.key && *outside.key == key) out = OutsideAsks{outside.count > 0 ? outside.count - 1 : 0, {}, {}};
    return make(std::move(left), std::move(newRest), std::move(out));
}

}  // namespace velto::kit
