/*
 * Reads the records of money that moves from their JSON objects and makes the ids of the payments
 * that need more than a payee to be told apart. Every list here is strict: one unreadable row
 * fails the record that holds it. Leniency for transactions and trends is added by the snapshot,
 * which reads those rows one at a time through the functions here.
 */
#include "VeltoKit/modules/MoneySpend.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/NumberText.h"

namespace velto::kit {

using platform::json::Obj;
using std::string;
using std::vector;

MoneySpend::Category MoneySpend::Category::read(const Obj& o) {
    return Category{o.required<string>("category"), o.required<double>("amount"), o.required<double>("share")};
}

MoneySpend MoneySpend::read(const Obj& o) {
    // Three numbers in a row, filled by position: income, expenses and net must keep the declared
    // order, since the compiler can't notice a swap.
    return MoneySpend{o.required<double>("income"), o.required<double>("expenses"), o.required<double>("net"),
                      o.required<vector<Category>>("byCategory"), o.required<vector<string>>("hiddenCategories")};
}

MoneyTrend MoneyTrend::read(const Obj& o) {
    return MoneyTrend{o.required<string>("month"), o.required<double>("income"), o.required<double>("expenses")};
}

MoneyTransaction MoneyTransaction::read(const Obj& o) {
    MoneyTransaction t;
    t.id = o.required<string>("id");
    t.date = o.required<string>("date");
    t.name = o.required<string>("name");
    t.amount = o.required<double>("amount");
    t.direction = o.required<string>("direction");
    t.category = o.required<string>("category");
    t.account = o.required<string>("account");
    t.accountId = o.required<string>("accountId");
    t.pending = o.required<bool>("pending");
    return t;
}

MoneyInMotion::Need MoneyInMotion::Need::read(const Obj& o) {
    return Need{o.required<string>("payee"), o.optional<double>("amount"), o.required<string>("since"),
                o.optional<string>("deadline")};
}

// The same payee may be paid twice in a day, so the amount is part of the id; two payments alike
// in all three still share one.
string MoneyInMotion::Leaving::id() const { return payee + "-" + date + "-" + numberText(amount); }

MoneyInMotion::Leaving MoneyInMotion::Leaving::read(const Obj& o) {
    return Leaving{o.required<string>("payee"), o.required<double>("amount"), o.required<string>("date")};
}

// A payment without an amount gets the same id as one of exactly 0 to that payee on that date.
string MoneyInMotion::Upcoming::id() const { return payee + "-" + date + "-" + numberText(amount.value_or(0)); }

MoneyInMotion::Upcoming MoneyInMotion::Upcoming::read(const Obj& o) {
    return Upcoming{o.required<string>("payee"), o.optional<double>("amount"), o.required<string>("date")};
}

MoneyInMotion::Stopped MoneyInMotion::Stopped::read(const Obj& o) {
    return Stopped{o.required<string>("payee"), o.required<string>("since")};
}

MoneyInMotion MoneyInMotion::read(const Obj& o) {
    return MoneyInMotion{o.required<vector<Need>>("needsAction"), o.required<vector<Leaving>>("comingOut"),
                         o.required<vector<Upcoming>>("scheduled"), o.required<vector<Stopped>>("autopayOff"),
                         o.required<std::map<string, string>>("sources")};
}

}  // namespace velto::kit
