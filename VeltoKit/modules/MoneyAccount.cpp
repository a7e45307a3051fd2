/*
 * Decodes the money snapshot's JSON objects into plain structs and works out the subscription list
 * and its monthly total. Each read pulls its keys by name, and nested objects go through their own
 * type's read, as an account does for its due and the due for its settlement. Plain fields come
 * from required keys and std::optional ones from optional keys, so a value that wasn't sent stays
 * distinct from zero or false. The derived figures are computed afresh from the bills on each
 * call.
 */
#include "VeltoKit/modules/MoneyAccount.h"

#include <algorithm>
#include <iterator>

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::Obj;
using std::int64_t;
using std::string;

// Filled by position: the order must follow the struct's declaration, and since both are strings a
// swap would still compile.
MoneySettled MoneySettled::read(const Obj& o) { return MoneySettled{o.required<string>("kind"), o.required<string>("date")}; }

MoneyDue MoneyDue::read(const Obj& o) {
    MoneyDue d;
    d.date = o.optional<string>("date");
    d.daysUntil = o.optional<int64_t>("daysUntil");
    d.minimum = o.optional<double>("minimum");
    d.statementBalance = o.optional<double>("statementBalance");
    d.lastPaymentAmount = o.optional<double>("lastPaymentAmount");
    d.lastPaymentDate = o.optional<string>("lastPaymentDate");
    d.apr = o.optional<double>("apr");
    // Required even though the date isn't, so a due without a date still has a status.
    d.status = o.required<string>("status");
    d.source = o.optional<string>("source");
    d.sourceDate = o.optional<string>("sourceDate");
    d.settled = o.optional<MoneySettled>("settled");
    return d;
}

MoneyAccount MoneyAccount::read(const Obj& o) {
    MoneyAccount a;
    a.id = o.required<string>("id");
    a.name = o.required<string>("name");
    a.institution = o.optional<string>("institution");
    a.mask = o.optional<string>("mask");
    // The member has an underscore because "class" is a C++ keyword; the key keeps the wire's
    // spelling.
    a.class_ = o.required<string>("class");
    a.manual = o.optional<bool>("manual");
    a.balance = o.required<double>("balance");
    a.limit = o.optional<double>("limit");
    a.utilization = o.optional<double>("utilization");
    a.utilizationBand = o.optional<string>("utilizationBand");
    a.asOf = o.optional<string>("asOf");
    a.staleDays = o.optional<int64_t>("staleDays");
    // Read independently of dueUnavailableReason; nothing here makes the two exclude each other.
    a.due = o.optional<MoneyDue>("due");
    a.dueUnavailableReason = o.optional<string>("dueUnavailableReason");
    a.balanceSource = o.optional<string>("balanceSource");
    a.closed = o.optional<bool>("closed");
    a.postedBalance = o.optional<double>("postedBalance");
    a.bankRefreshedAt = o.optional<string>("bankRefreshedAt");
    return a;
}

MoneyBill MoneyBill::read(const Obj& o) {
    MoneyBill b;
    b.accountId = o.required<string>("accountId");
    b.name = o.required<string>("name");
    b.institution = o.optional<string>("institution");
    b.mask = o.optional<string>("mask");
    b.date = o.required<string>("date");
    b.daysUntil = o.optional<int64_t>("daysUntil");
    b.minimum = o.optional<double>("minimum");
    b.status = o.required<string>("status");
    // Taken from the wire, whereas MoneyRecurring::Bill works its own isOverdue() out from
    // daysUntil.
    b.isOverdue = o.required<bool>("isOverdue");
    b.settled = o.optional<MoneySettled>("settled");
    return b;
}

MoneyRecurring::Bill MoneyRecurring::Bill::read(const Obj& o) {
    Bill b;
    b.id = o.required<string>("id");
    b.name = o.required<string>("name");
    b.kind = o.required<string>("kind");
    b.date = o.optional<string>("date");
    b.daysUntil = o.optional<int64_t>("daysUntil");
    b.amount = o.optional<double>("amount");
    b.monthlyAmount = o.optional<double>("monthlyAmount");
    b.openBalance = o.optional<bool>("openBalance");
    b.autopay = o.optional<bool>("autopay");
    b.status = o.optional<string>("status");
    b.cutCandidate = o.optional<bool>("cutCandidate");
    b.cutReason = o.optional<string>("cutReason");
    return b;
}

std::vector<MoneyRecurring::Bill> MoneyRecurring::subscriptions() const {
    std::vector<Bill> out;
    // The match is exact and case-sensitive, and the result holds copies, so sorting leaves
    // `bills` in its own order.
    std::copy_if(bills.begin(), bills.end(), std::back_inserter(out), [](const Bill& b) { return b.kind == "subscription"; });
    // Days of 12, none and -3 come out as -3, 12, none, so overdue ones lead. The key is daysUntil
    // alone: a bill with a date but no daysUntil still sorts as undated.
    std::stable_sort(out.begin(), out.end(),
                     [](const Bill& a, const Bill& b) { return a.daysUntil.value_or(9999) < b.daysUntil.value_or(9999); });
    return out;
}

double MoneyRecurring::subscriptionMonthlyTotal() const {
    double total = 0;
    // The test is for presence, so a monthly amount of 0 counts as 0 and doesn't fall back.
    // Monthly 10 with amount 120, no monthly with amount 15, and neither give 10 + 15 + 0 = 25.
    for (const auto& b : subscriptions()) total += b.monthlyAmount ? *b.monthlyAmount : b.amount.value_or(0);
    return total;
}

MoneyRecurring MoneyRecurring::read(const Obj& o) {
    // The hub's total is stored as sent and never checked against the bills.
    return MoneyRecurring{o.required<double>("monthlyTotal"), o.required<std::vector<Bill>>("bills")};
}

MoneyClose MoneyClose::read(const Obj& o) {
    MoneyClose c;
    c.accountId = o.required<string>("accountId");
    c.name = o.required<string>("name");
    c.institution = o.optional<string>("institution");
    c.mask = o.optional<string>("mask");
    c.closeDate = o.required<string>("closeDate");
    c.daysUntil = o.optional<int64_t>("daysUntil");
    c.projectedReportedBalance = o.optional<double>("projectedReportedBalance");
    c.limit = o.optional<double>("limit");
    // Also the hub's word, not a comparison of the projected balance with the limit.
    c.overLimit = o.optional<bool>("overLimit");
    return c;
}

}  // namespace velto::kit
