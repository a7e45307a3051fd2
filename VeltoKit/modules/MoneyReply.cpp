/*
 * Builds the whole money reply from its JSON, from the outside in: the reply reads the snapshot,
 * and the snapshot reads each of its records through that record's own read. A failure travels the
 * other way, from a record to its holder and so up to the reply. Only the lists read through
 * lenientRows and the pay order stop it on the way. Choosing how a key is read in the snapshot
 * therefore decides how much one bad record can take down.
 */
#include "VeltoKit/modules/MoneyReply.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Val;
using std::int64_t;
using std::optional;
using std::string;
using std::vector;

namespace {
// A list that must be there; its rows that can't be read are left out without a trace.
template <class T>
vector<T> lenientRows(const Obj& o, std::string_view key) {
    // The lambda replaces the strict reading of the rows, not the check for the list itself, so a
    // missing key still fails the holder. Of 40 transactions with one unreadable, 39 are returned.
    // An empty result can mean that there were no rows or that none could be read.
    return o.required<vector<T>>(key, [](const Val& v) { return platform::json::readableRows<T>(v); });
}
}  // namespace

MoneyNetWorth::Item MoneyNetWorth::Item::read(const Obj& o) {
    return Item{o.required<string>("name"), o.required<double>("amount"), o.required<bool>("exact"),
                o.optional<string>("asOf")};
}

MoneyNetWorth MoneyNetWorth::read(const Obj& o) {
    // Filled by position; debts and assets share a type, so a swap would compile and turn what is
    // owed into what is owned.
    return MoneyNetWorth{o.required<double>("debtsOutsideBanks"), o.optional<vector<Item>>("debts"),
                         o.optional<vector<Item>>("assets"), o.optional<vector<string>>("noAmount"),
                         o.optional<double>("myPay")};
}

// The totals require this object but it may lack its percentage: an empty object reads well, a
// missing one fails the totals.
MoneyTotals::Utilization MoneyTotals::Utilization::read(const Obj& o) { return Utilization{o.optional<double>("pct")}; }

MoneyTotals MoneyTotals::read(const Obj& o) {
    return MoneyTotals{o.required<double>("cash"),          o.required<double>("cardDebt"),
                       o.required<Utilization>("utilization"), o.optional<double>("otherAssets"),
                       o.optional<double>("securedDebt"),   o.optional<double>("netWorth"),
                       o.optional<MoneyNetWorth>("netWorthDetail")};
}

MoneyHistoryDay MoneyHistoryDay::read(const Obj& o) {
    return MoneyHistoryDay{o.required<string>("date"), o.required<double>("netWorth"), o.optional<double>("cash"),
                           o.optional<double>("cardDebt")};
}

MoneyBrief::Section MoneyBrief::Section::read(const Obj& o) {
    return Section{o.required<string>("title"), o.required<vector<string>>("items")};
}

MoneyBrief MoneyBrief::read(const Obj& o) {
    return MoneyBrief{o.required<string>("date"), o.required<vector<Section>>("sections"), o.optional<string>("sources")};
}

MoneySourceHealth::StaleAccount MoneySourceHealth::StaleAccount::read(const Obj& o) {
    return StaleAccount{o.required<string>("name"), o.required<int64_t>("ageDays")};
}

MoneySourceHealth::Credit MoneySourceHealth::Credit::read(const Obj& o) {
    return Credit{o.required<string>("status"), o.optional<string>("message")};
}

MoneySourceHealth MoneySourceHealth::read(const Obj& o) {
    return MoneySourceHealth{o.required<vector<StaleAccount>>("staleAccounts"),
                             o.required<vector<string>>("unknownAccounts"), o.required<Credit>("credit")};
}

MoneySnapshot MoneySnapshot::read(const Obj& o) {
    MoneySnapshot s;
    s.generatedAt = o.required<string>("generatedAt");
    s.localDate = o.required<string>("localDate");
    s.totals = o.required<MoneyTotals>("totals");
    s.accounts = lenientRows<MoneyAccount>(o, "accounts");
    s.dueCalendar = lenientRows<MoneyBill>(o, "dueCalendar");
    s.spend = o.required<MoneySpend>("spend");
    s.trends = lenientRows<MoneyTrend>(o, "trends");
    s.transactions = lenientRows<MoneyTransaction>(o, "transactions");
    s.plan = o.optional<MoneyPlan>("plan");
    s.strategy = o.optional<MoneyStrategy>("strategy");
    // Forgiving on two levels: a bad step only drops that step, while a missing "asOf" makes the
    // order unreadable and so absent, with the rest of the snapshot kept.
    s.payOrder = o.lenient<MoneyPayOrder>("payOrder");
    s.credit = o.optional<MoneyCredit>("credit");
    s.moneyInMotion = o.optional<MoneyInMotion>("moneyInMotion");
    s.cashToPayday = o.optional<MoneyCashToPayday>("cashToPayday");
    s.sourceHealth = o.optional<MoneySourceHealth>("sourceHealth");
    s.brief = o.optional<MoneyBrief>("brief");
    // Optional but strict, unlike the trends: leaving the list out is fine, yet one day without a
    // net worth fails the reply.
    s.history = o.optional<vector<MoneyHistoryDay>>("history");
    s.recurringBills = o.optional<MoneyRecurring>("recurringBills");
    s.statementCloses = o.optional<vector<MoneyClose>>("statementCloses");
    s.payoff = o.optional<MoneyPayoff>("payoff");
    s.goals = o.optional<vector<MoneyGoal>>("goals");
    s.deadlines = o.optional<vector<MoneyDeadline>>("deadlines");
    return s;
}

MoneyReply MoneyReply::read(const Obj& o) {
    return MoneyReply{o.required<MoneySnapshot>("snapshot"), o.required<string>("receivedAt")};
}

}  // namespace velto::kit
