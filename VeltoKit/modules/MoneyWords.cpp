// The money words made of a snapshot: verdict and today, what falls due, accounts and cards.

#include "VeltoKit/modules/MoneyWords.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

#include "Platform/foundation/Percent.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/modules/MoneyReply.h"

namespace velto::kit {

using std::int64_t;
using std::string;
using Wide = __int128;

namespace {

// Spaced on both sides, so that names and dates can be joined with it directly; sourceWarnings and
// provenance share it.
const char* const middleDot = " \u00B7 ";

// An amount's shortest decimal in units of 10^-places: the whole part toward zero, and whether digits
// were left below it (with the half-unit test for rounding). None when not finite or too large to hold.
struct Scaled {
    // Magnitude only; the sign is kept in negative. At two places -12.34 is units 1234 with
    // negative set, so a caller must put the sign back before it subtracts.
    Wide units = 0;
    bool negative = false;
    bool rest = false;      // digits left below the unit
    bool halfUp = false;    // what was left is half a unit or more
};

std::optional<Scaled> scaled(double x, int places) {
    if (!std::isfinite(x) || std::fabs(x) >= 1e24) return std::nullopt;
    const auto decimal = platform::ExactDecimal::of(x);
    if (!decimal) return std::nullopt;
    Scaled out;
    out.negative = decimal->digits < 0;
    const Wide digits = out.negative ? -decimal->digits : decimal->digits;
    const int shift = decimal->exponent + places;
    if (shift >= 0) {
        out.units = digits;
        for (int i = 0; i < shift; ++i) {
            // Checked before the multiplication, since a signed 128-bit value ends near 1.7e38 and
            // overflow would be undefined. From 1e37 or less, one more factor of ten still fits.
            if (out.units > static_cast<Wide>(1e37)) return std::nullopt;
            out.units *= 10;
        }
    } else if (shift >= -20) {
        // The shift is at least -20 here, so the scale is at most 1e20 and fits easily, as does
        // twice the remainder.
        Wide scale = 1;
        for (int i = 0; i < -shift; ++i) scale *= 10;
        out.units = digits / scale;
        out.rest = digits % scale != 0;
        out.halfUp = 2 * (digits % scale) >= scale;
    } else {
        out.rest = digits != 0;  // 17 digits at most: all of them below half a unit
    }
    return out;
}

// Whether two amounts' shortest decimals differ by less than half a cent, every digit of them counted.
bool withinHalfCent(double a, double b) {
    // An infinite or NaN gap fails the first test below and then compares as not less than 0.005,
    // so such amounts count as different.
    const double gap = std::fabs(a - b);
    // Past these the double's own gap can't be on the wrong side of half a cent.
    if (!(gap <= 0.01) || gap < 0.001) return gap < 0.005;
    // Near half a cent both are below 1e15, and a 17-digit decimal of 1e-6 or more ends within 22
    // places; only one of the two can be smaller than that.
    constexpr int places = 22;
    // Written as a product of integers because a floating literal could not be relied on to give
    // the exact value.
    constexpr Wide half = static_cast<Wide>(50'000'000'000) * 1'000'000'000;  // 0.005 in units of 1e-22
    // At 22 places large amounts can overflow Wide, and scaled then gives none. In that case, or
    // when both amounts leave digits over, the plain double gap decides.
    auto sa = scaled(a, places), sb = scaled(b, places);
    if (!sa || !sb || (sa->rest && sb->rest)) return gap < 0.005;
    // Takes b minus a with the signs restored. For a = 1.005 and b = 1 this is exactly -half, so
    // the amounts count as different, while the doubles' own gap comes out just under 0.005 and
    // would have called them equal.
    const Wide gapUnits = (sb->negative ? -sb->units : sb->units) - (sa->negative ? -sa->units : sa->units);
    // The digits left below the unit, as a part of one unit in b - a: none, or a sign.
    int rest = 0;
    // At most one of these two lines applies, because the case where both amounts have a rest has
    // already returned. The sign is turned round for a, which is subtracted.
    if (sb->rest) rest = sb->negative ? -1 : 1;
    if (sa->rest) rest = sa->negative ? 1 : -1;
    // The comparison is strict: exactly half a cent is outside. A rest moves the true gap by less
    // than one unit, so it matters only when gapUnits sits on a bound. With a negative rest,
    // gapUnits equal to half is really just below it and must pass, hence the extra 1; the lower
    // bound mirrors this.
    return gapUnits < half + (rest < 0 ? 1 : 0) && gapUnits > -half - (rest > 0 ? 1 : 0);
}

// The separator goes between parts only, so one part comes back as it is and an empty list gives
// an empty string.
string joined(const std::vector<string>& parts, const char* separator) {
    string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// White space, line breaks and full stops off both ends.
std::string_view trimmedPiece(std::string_view piece) {
    // The result is a view into the caller's text, so it must be copied before that text changes
    // or goes away. Full stops inside the piece stay.
    return platform::trimIf(piece, [](char32_t c) { return c == '.' || platform::isWhitespace(c); });
}

// Gives for example "A payment to Rent came back ($12.30)"; without an amount the brackets are
// left out too.
string returnedLine(const MoneyCashToPayday::Owed& o) {
    string out = "A payment to " + o.name + " came back";
    if (o.amount) out += " (" + MoneyText::exact(*o.amount) + ")";
    return out;
}

}  // namespace

// Verdict and today

std::vector<MoneyCashToPayday::Owed> MoneySnapshot::returnedPayments() const {
    // Returned payments are picked out of the owed list by their status, in that list's order.
    // Both verdict and todayLines build on this, which keeps the count and the lines on the same
    // rule.
    std::vector<MoneyCashToPayday::Owed> out;
    if (!cashToPayday) return out;
    std::copy_if(cashToPayday->owedNotOnAutopay.begin(), cashToPayday->owedNotOnAutopay.end(), std::back_inserter(out),
                 [](const MoneyCashToPayday::Owed& o) { return o.status == "returned"; });
    return out;
}

// Takes the first match in the calendar's own order and does not search for the smallest
// daysUntil, so the result is the nearest bill only if dueCalendar is in date order. A bill
// without a day count is passed over, which lets todayLine rely on daysUntil being there.
std::optional<MoneyBill> MoneySnapshot::nextUp() const {
    for (const auto& b : dueCalendar)
        if (b.daysUntil && *b.daysUntil >= 0 && !b.isOverdue && !b.isPaid()) return b;
    return std::nullopt;
}

// The cases are tried in turn and the first that holds is the answer, so their order is the
// priority: no data, things to do, pressing bills, things to check, all set. Moving one changes
// which headline wins when several hold.
MoneyVerdict MoneySnapshot::verdict() const {
    if (accounts.empty() && dueCalendar.empty() && !moneyInMotion)
        return {MoneyTone::quiet, "No numbers from your banks yet"};
    // Counts the same two lists that todayLines shows first, but without its limit of five, so the
    // headline can name a larger number than there are lines.
    size_t n = (moneyInMotion ? moneyInMotion->needsAction.size() : 0) + returnedPayments().size();
    if (n >= 1) return {MoneyTone::act, n == 1 ? "1 thing to do today" : std::to_string(n) + " things to do today"};
    // A settled bill counts for neither result, whatever its status says. The look tone is reached
    // only when k stays 0, so a bill to verify never hides an urgent one.
    size_t k = 0;
    bool toCheck = false;
    for (const auto& b : dueCalendar) {
        if (b.settled) continue;
        if (b.status == "overdue" || b.status == "urgent") ++k;
        if (b.status == "verify" || b.status == "soon") toCheck = true;
    }
    if (k >= 1)
        return {MoneyTone::act,
                k == 1 ? "1 bill due in the next 3 days" : std::to_string(k) + " bills due in the next 3 days"};
    if (toCheck) return {MoneyTone::look, "Nothing urgent \u2014 a couple of things to check"};
    return {MoneyTone::fine, "You're all set today"};
}

namespace {
// The brief's first "Today" section, when the brief is today's.
const MoneyBrief::Section* todaySection(const MoneySnapshot& s) {
    // A brief from another day is ignored, because its "Today" would speak of the wrong day. The
    // pointer returned leads into the snapshot's own brief and is good only while that snapshot is
    // unchanged.
    if (!s.brief || s.brief->date != s.localDate) return nullptr;
    for (const auto& section : s.brief->sections)
        if (section.title == "Today") return &section;
    return nullptr;
}
}  // namespace

// The brief's own words win over anything worked out here. Otherwise the next bill gives a line
// such as "Next up: Card $35.00, in 3 days.", with the amount left out when the bill has no
// minimum.
string MoneySnapshot::todayLine() const {
    if (const auto* today = todaySection(*this)) return joined(today->items, " ");
    auto next = nextUp();
    if (!next) return "No card bills with a date this month.";
    string out = "Next up: " + MoneyNames::shortName(next->name, next->institution, next->mask);
    if (next->minimum) out += " " + MoneyText::exact(*next->minimum);
    return out + ", " + MoneyText::relativeDays(next->daysUntil) + ".";
}

// Three sources are tried in turn: things that need doing, the brief's "Today" items, and the
// single todayLine. They are not mixed, so the brief is read only when nothing needs action.
std::vector<string> MoneySnapshot::todayLines() const {
    std::vector<string> lines;
    if (moneyInMotion)
        for (const auto& need : moneyInMotion->needsAction)
            lines.push_back("Check " + need.payee + (need.amount ? " " + MoneyText::exact(*need.amount) : ""));
    for (const auto& o : returnedPayments()) lines.push_back(returnedLine(o));
    if (!lines.empty()) {
        // Actions were added before returned payments, so the cut at five drops returned payments
        // first.
        if (lines.size() > 5) lines.resize(5);
        return lines;
    }
    if (const auto* today = todaySection(*this)) {
        for (const auto& item : today->items) {
            string text = item;
            // Both separators are two characters long, so replacing in place keeps every later
            // position valid and the search can go on right after the match. Afterwards ". " is
            // the only separator left to split on.
            for (size_t at = text.find("; "); at != string::npos; at = text.find("; ", at + 2)) text.replace(at, 2, ". ");
            size_t start = 0;
            for (;;) {
                size_t stop = text.find(". ", start);
                // "Pay rent; call bank. Done." gives "Pay rent", "call bank" and "Done": the last
                // full stop has no space after it, so the trim removes it, not the split. For the
                // same reason "$12.30" stays whole.
                auto piece = trimmedPiece(std::string_view(text).substr(start, stop == string::npos ? string::npos : stop - start));
                if (!piece.empty()) lines.emplace_back(piece);
                if (stop == string::npos) break;
                start = stop + 2;
            }
        }
        if (!lines.empty()) {
            if (lines.size() > 5) lines.resize(5);
            return lines;
        }
    }
    return {todayLine()};
}

std::vector<string> MoneySnapshot::sourceWarnings() const {
    // The warnings come in a fixed order: old numbers, accounts without a date, then the credit
    // source. No sourceHealth means no warnings, not an unknown state.
    std::vector<string> out;
    if (!sourceHealth) return out;
    if (!sourceHealth->staleAccounts.empty()) {
        std::vector<string> names;
        for (const auto& a : sourceHealth->staleAccounts)
            names.push_back(a.name + " (" + std::to_string(a.ageDays) + " days)");
        out.push_back("Older numbers: " + joined(names, middleDot) + ". Refreshing here doesn't update those.");
    }
    if (!sourceHealth->unknownAccounts.empty())
        out.push_back("No date for: " + joined(sourceHealth->unknownAccounts, middleDot) + ".");
    const auto& credit = sourceHealth->credit;
    // A bad status alone adds nothing, since the text shown is the hub's message; a message alone
    // adds nothing either.
    if ((credit.status == "blocked" || credit.status == "failed") && credit.message) out.push_back(*credit.message);
    return out;
}

// Upcoming

std::vector<MoneyBill> MoneySnapshot::unpaidBills() const {
    // Leaves out only bills that isPaid accepts. A bill whose payment is merely scheduled can
    // still pass, and upcoming then marks it "Autopay set".
    std::vector<MoneyBill> out;
    std::copy_if(dueCalendar.begin(), dueCalendar.end(), std::back_inserter(out),
                 [](const MoneyBill& b) { return !b.isPaid(); });
    return out;
}

// Card bills and recurring bills become one kind of item and are sorted together at the end. The
// id prefixes keep a card and a recurring bill with the same id apart.
std::vector<MoneyUpcoming> MoneySnapshot::upcoming() const {
    std::vector<MoneyUpcoming> out;
    for (const auto& b : unpaidBills()) {
        // An overdue bill stays however old it is and even without a day count. Any other needs a
        // count of 30 days or less.
        if (!b.isOverdue && !(b.daysUntil && *b.daysUntil < 31)) continue;
        MoneyUpcoming u;
        u.id = "card-" + b.id();
        u.name = MoneyNames::shortName(b.name, b.institution, b.mask);
        u.brand = b.brand();
        u.kind = "card";
        u.date = b.date;
        u.daysUntil = b.daysUntil;
        u.amount = b.minimum;
        // The order matters: a scheduled payment is named even on an overdue bill, and "Past due"
        // hides "Check it posted". When none applies the note stays empty.
        if (b.settled && b.settled->kind == "scheduled") u.note = "Autopay set";
        else if (b.isOverdue) u.note = "Past due";
        else if (b.status == "verify") u.note = "Check it posted";
        u.tone = moneyToneOfDue(b.status);
        u.late = b.isOverdue;
        out.push_back(std::move(u));
    }
    if (recurringBills)
        for (const auto& b : recurringBills->bills) {
            // Recurring bills are held to 0 to 30 days, so past ones drop out here; late is never
            // set for them and keeps its default of false.
            if (!b.date || !b.daysUntil || *b.daysUntil < 0 || *b.daysUntil > 30) continue;
            MoneyUpcoming u;
            u.id = "bill-" + b.id;
            u.name = b.name;
            u.brand = moneyBrand(b.name, std::nullopt);
            u.kind = b.kind;
            u.date = *b.date;
            u.daysUntil = b.daysUntil;
            u.amount = b.amount;
            u.note = b.autopay.value_or(false) ? "Autopay" : "By hand";
            // A bill without a status is treated as "ok" and gets the fine tone, where an empty
            // status would have given quiet.
            u.tone = moneyToneOfDue(b.status.value_or("ok"));
            out.push_back(std::move(u));
        }
    // Late items come first, since !late is false and false sorts before true. Dates compare as
    // text, which is also calendar order for "YYYY-MM-DD"; the name breaks ties, and full ties
    // keep cards ahead of recurring bills.
    std::stable_sort(out.begin(), out.end(), [](const MoneyUpcoming& a, const MoneyUpcoming& b) {
        return std::tuple(!a.late, std::string_view(a.date), std::string_view(a.name)) <
               std::tuple(!b.late, std::string_view(b.date), std::string_view(b.name));
    });
    return out;
}

std::vector<MoneyRecurring::Bill> MoneySnapshot::couldCut() const {
    std::vector<MoneyRecurring::Bill> out;
    if (!recurringBills) return out;
    std::copy_if(recurringBills->bills.begin(), recurringBills->bills.end(), std::back_inserter(out),
                 [](const MoneyRecurring::Bill& b) { return b.cutCandidate.value_or(false); });
    // Dearest first by monthly amount, so bills with different rhythms compare fairly. A missing
    // amount sorts as 0, and equal amounts keep the hub's order.
    std::stable_sort(out.begin(), out.end(), [](const MoneyRecurring::Bill& a, const MoneyRecurring::Bill& b) {
        return a.monthlyAmount.value_or(0) > b.monthlyAmount.value_or(0);
    });
    return out;
}

// Accounts and cards

std::optional<double> MoneyAccount::available() const {
    // None means there is no limit to measure against, while 0 means the limit is used up. With a
    // limit of 500, a balance of 620 gives 0 and a balance of -20 gives 520.
    if (!limit) return std::nullopt;
    double left = *limit - balance;
    return left > 0 ? left : 0.0;
}

std::optional<int64_t> MoneyAccount::percentUsed() const {
    // Written as a negated test so that NaN is turned away together with zero and negative limits
    // before the division.
    if (!limit || !(*limit > 0)) return std::nullopt;
    return platform::percentOf(balance, *limit, platform::PercentRounding::nearest);
}

std::optional<double> MoneyAccount::postedWhenDifferent() const {
    // None stands both for no posted balance and for one that matches, so a caller can show
    // whatever comes back without comparing again.
    if (!postedBalance) return std::nullopt;
    if (withinHalfCent(balance, *postedBalance)) return std::nullopt;
    return postedBalance;
}

// The first chain adds at most one chip about the account itself, the second at most one about its
// bill, so the account's chip leads. "Closed" hides an over-limit chip, and exactly 100 percent is
// not over the limit but may still be "critical".
std::vector<MoneyChip> MoneyAccount::chips() const {
    std::vector<MoneyChip> out;
    if (closed.value_or(false)) out.push_back({"Closed", MoneyTone::quiet});
    else if (utilization && *utilization > 100) out.push_back({"Over limit", MoneyTone::act});
    else if (utilizationBand == "critical") out.push_back({"Almost maxed", MoneyTone::act});
    if (due) {
        if (due->settled && due->settled->kind == "paid")
            out.push_back({"Paid " + MoneyText::shortDay(due->settled->date), MoneyTone::fine});
        else if (due->settled && due->settled->kind == "scheduled") {
            // A scheduled payment without a date gets no chip, and because this branch is already
            // taken it does not fall through to a "Due" chip.
            if (due->date) out.push_back({"Autopay " + MoneyText::shortDay(due->date), MoneyTone::fine});
        } else if (due->date) {
            string label = due->status == "verify" ? "Check it posted" : "Due " + MoneyText::relativeDays(due->daysUntil);
            out.push_back({std::move(label), moneyToneOfDue(due->status)});
        }
    }
    if (out.size() > 2) out.resize(2);
    return out;
}

std::optional<string> MoneyAccount::provenance() const {
    // The bill's source goes before the balance's, which is used only when there is no bill or the
    // bill names no source.
    std::optional<string> source = due && due->source ? due->source : balanceSource;
    if (!source) return std::nullopt;
    size_t start = 0;
    for (;;) {
        size_t stop = source->find_first_of(";(", start);
        if (stop == string::npos) stop = source->size();
        // Keeps the first non-empty piece before a ";" or "(": "statement (page 2); mail" becomes
        // "statement". An opening separator is skipped, and text made only of separators stays as
        // it is. The piece is copied before the assignment because the view points into the very
        // text being replaced.
        if (stop > start) {
            // Spaces and tabs only, not the other space separators.
            source = string(platform::trimSpacesAndTabs(std::string_view(*source).substr(start, stop - start)));
            break;
        }
        if (stop >= source->size()) break;
        start = stop + 1;
    }
    std::optional<string> date = due && due->sourceDate ? due->sourceDate : asOf;
    string out = "From " + *source;
    if (date) out += middleDot + MoneyText::shortDay(date);
    return out;
}

namespace {
std::vector<MoneyAccount> ofClass(const std::vector<MoneyAccount>& accounts, std::string_view kind) {
    std::vector<MoneyAccount> out;
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(out),
                 [&](const MoneyAccount& a) { return a.class_ == kind; });
    return out;
}
// Takes its list by value, so the sort works on its own copy and the snapshot keeps its order.
// Equal balances stay in the hub's order.
std::vector<MoneyAccount> largestFirst(std::vector<MoneyAccount> accounts) {
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const MoneyAccount& a, const MoneyAccount& b) { return a.balance > b.balance; });
    return accounts;
}
}  // namespace

std::vector<MoneyAccount> MoneySnapshot::cards() const {
    auto out = ofClass(accounts, "card");
    // Smaller keys come first: over the limit, then urgent or overdue, then fewest days, then
    // highest utilization, negated for that reason. A card at 105 percent therefore precedes one
    // due tomorrow at 40. A missing or past day count ranks as 99.
    auto key = [](const MoneyAccount& a) {
        bool over = a.utilization && *a.utilization > 100;
        bool pressing = a.due && (a.due->status == "urgent" || a.due->status == "overdue");
        int64_t days = a.due && a.due->daysUntil && *a.due->daysUntil >= 0 ? *a.due->daysUntil : 99;
        return std::tuple(over ? 0 : 1, pressing ? 0 : 1, days, -a.utilization.value_or(0));
    };
    std::stable_sort(out.begin(), out.end(), [&](const MoneyAccount& a, const MoneyAccount& b) { return key(a) < key(b); });
    return out;
}

std::vector<MoneyAccount> MoneySnapshot::cashAccounts() const { return largestFirst(ofClass(accounts, "cash")); }
std::vector<MoneyAccount> MoneySnapshot::loans() const { return largestFirst(ofClass(accounts, "loan")); }

MoneyUtilization MoneySnapshot::cardUtilization() const {
    using platform::ExactDecimal;
    MoneyUtilization u;
    // Exact sums run beside the double sums, whose binary rounding could tip a percent that lies
    // near a half. Once a value or a sum can't be held exactly, its side becomes none and stays
    // none for the remaining cards.
    std::optional<ExactDecimal> used = ExactDecimal{}, limit = ExactDecimal{};
    for (const auto& a : accounts) {
        if (a.class_ != "card" || a.closed.value_or(false) || !a.limit || !(*a.limit > 0)) continue;
        u.used += a.balance;
        u.limit += *a.limit;
        // Room is added card by card, so an overdrawn card takes nothing from the others. Limits
        // of 1000 and 500 with balances of 200 and 600 leave 800 available, not 700.
        if (*a.limit - a.balance > 0) u.available += *a.limit - a.balance;
        auto b = ExactDecimal::of(a.balance), l = ExactDecimal::of(*a.limit);
        used = used && b ? platform::exactSum(*used, *b) : std::nullopt;
        limit = limit && l ? platform::exactSum(*limit, *l) : std::nullopt;
    }
    constexpr auto nearest = platform::PercentRounding::nearest;
    // The hub's percent wins over the sums. If it is present but can't be held exactly, percent
    // stays none; there is no fall back to the cards' own figures.
    if (totals.utilization.pct) {
        // The hub's own percent, as a whole number.
        if (auto pct = ExactDecimal::of(*totals.utilization.pct))
            u.percent = platform::percentOf(*pct, ExactDecimal{100, 0}, nearest);
    } else if (u.limit > 0) {
        // Sums past what the exact digits hold are worked out from the doubles' sums.
        u.percent = used && limit ? platform::percentOf(*used, *limit, nearest) : platform::percentOf(u.used, u.limit, nearest);
    }
    return u;
}

}  // namespace velto::kit
