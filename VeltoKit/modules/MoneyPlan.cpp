/*
 * Turns the JSON objects of the plan side of the money snapshot into their structs. Each record
 * has a static read that takes its fields from one object by key, and a record with nested records
 * names their type, so that their own read runs for each of them. A required key that is missing
 * or unreadable fails the record and with it whatever holds it; an optional key may be absent. The
 * one softer place here is the list of steps in the pay order.
 */
#include "VeltoKit/modules/MoneyPlan.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Val;
using std::int64_t;
using std::string;
using std::vector;

MoneyPlan::Step MoneyPlan::Step::read(const Obj& o) {
    return Step{o.optional<string>("when"), o.required<string>("title"), o.required<string>("detail")};
}

MoneyPlan MoneyPlan::read(const Obj& o) {
    // The values fill the struct by position, so they must stay in the order in which the fields
    // are declared. Payday and milestones have the same type: swapping them would still compile
    // and show each under the other's heading.
    return MoneyPlan{o.required<string>("goal"), o.required<string>("updated"), o.required<vector<Step>>("payday"),
                     o.required<vector<Step>>("milestones"), o.optional<vector<string>>("avoid")};
}

MoneyStrategy MoneyStrategy::read(const Obj& o) {
    return MoneyStrategy{o.required<string>("asOf"), o.required<string>("horizonEnd"), o.required<string>("status"),
                         o.required<string>("summary"), o.optional<string>("recommended")};
}

MoneyPayOrder::Seen MoneyPayOrder::Seen::read(const Obj& o) {
    return Seen{o.required<string>("date"), o.required<double>("amount"), o.required<string>("source")};
}

MoneyPayOrder::Step MoneyPayOrder::Step::read(const Obj& o) {
    // Set by name rather than by position, so these lines can change order freely; a new field
    // needs its own line here or it keeps its default.
    Step s;
    s.number = o.required<int64_t>("number");
    s.what = o.required<string>("what");
    s.amount = o.optional<double>("amount");
    s.amountIs = o.optional<string>("amountIs");
    s.by = o.optional<string>("by");
    s.byIs = o.optional<string>("byIs");
    s.daysUntil = o.optional<int64_t>("daysUntil");
    s.from = o.optional<string>("from");
    s.note = o.optional<string>("note");
    s.status = o.required<string>("status");
    s.seen = o.optional<Seen>("seen");
    return s;
}

MoneyPayOrder MoneyPayOrder::read(const Obj& o) {
    // The key must be there, but a step that can't be read is dropped and the others stay. With
    // steps 1, 2 and 3 where 2 has no "what", the result holds 1 and 3, so a number is not an
    // index into the list.
    return MoneyPayOrder{o.required<string>("asOf"), o.optional<string>("before"),
                         o.required<vector<Step>>("steps", [](const Val& v) { return platform::json::readableRows<Step>(v); })};
}

MoneyPayoff::Step MoneyPayoff::Step::read(const Obj& o) {
    Step s;
    s.accountId = o.required<string>("accountId");
    s.name = o.required<string>("name");
    s.institution = o.optional<string>("institution");
    s.mask = o.optional<string>("mask");
    s.balance = o.required<double>("balance");
    s.apr = o.optional<double>("apr");
    s.toTarget = o.optional<double>("toTarget");
    s.reason = o.optional<string>("reason");
    s.rank = o.required<int64_t>("rank");
    return s;
}

MoneyPayoff MoneyPayoff::read(const Obj& o) {
    // Unlike the pay order's steps, these are read strictly: one debt without a balance fails the
    // whole payoff.
    return MoneyPayoff{o.required<string>("method"), o.required<vector<Step>>("order")};
}

MoneyGoal MoneyGoal::read(const Obj& o) {
    return MoneyGoal{o.required<string>("goal"), o.optional<string>("target"), o.optional<string>("by")};
}

MoneyDeadline MoneyDeadline::read(const Obj& o) {
    return MoneyDeadline{o.required<string>("date"), o.required<string>("what")};
}

MoneyCredit::Score::Reading MoneyCredit::Score::Reading::read(const Obj& o) {
    return Reading{o.required<string>("date"), o.required<int64_t>("score")};
}

MoneyCredit::Score MoneyCredit::Score::read(const Obj& o) {
    return Score{o.required<string>("bureau"), o.required<int64_t>("score"), o.required<string>("date"),
                 o.required<bool>("estimated"), o.optional<vector<Reading>>("history")};
}

MoneyCredit::Move MoneyCredit::Move::read(const Obj& o) {
    return Move{o.required<string>("kind"), o.required<string>("title"), o.required<string>("detail")};
}

MoneyCredit::Advice MoneyCredit::Advice::read(const Obj& o) {
    return Advice{o.required<string>("headline"), o.required<vector<Move>>("moves")};
}

MoneyCredit MoneyCredit::read(const Obj& o) {
    // Both parts are strict all the way down, so one bad reading in a score's history fails the
    // score, then the credit record.
    return MoneyCredit{o.required<vector<Score>>("scores"), o.required<Advice>("advice")};
}

}  // namespace velto::kit
