/*
 * Decodes the cash-to-payday JSON from the outside in: the top object reads its two lists, and
 * each element goes through its own type's read, down to a bank's debits.
 */
#include "VeltoKit/modules/MoneyCashToPayday.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::Obj;
using std::string;
using std::vector;

MoneyCashToPayday::Owed MoneyCashToPayday::Owed::read(const Obj& o) {
    return Owed{o.required<string>("name"), o.optional<double>("amount"), o.required<string>("status")};
}

MoneyCashToPayday::Bank::Debit MoneyCashToPayday::Bank::Debit::read(const Obj& o) {
    return Debit{o.required<string>("name")};
}

MoneyCashToPayday::Bank MoneyCashToPayday::Bank::read(const Obj& o) {
    // Filled in declaration order; institution and mask have the same type, so swapping them would
    // compile unnoticed.
    return Bank{o.required<string>("accountId"), o.optional<string>("institution"), o.optional<string>("mask"),
                o.required<double>("afterDebits"), o.required<vector<Debit>>("debitsBeforePayday")};
}

MoneyCashToPayday MoneyCashToPayday::read(const Obj& o) {
    return MoneyCashToPayday{o.required<string>("through"), o.required<vector<Owed>>("owedNotOnAutopay"),
                             o.required<vector<Bank>>("banks")};
}

}  // namespace velto::kit
