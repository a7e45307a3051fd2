/*
 * Checks what a money snapshot works out from a hub reply: its verdict, today's lines, source
 * warnings, upcoming and cuttable bills, and each card's chips, source text and percentages. Small
 * builders write parts of a reply as JSON, moneySnapshot lays them over a minimal reply and
 * decodes the whole, and the tests then ask the decoded records for words, order and numbers. An
 * expectation therefore covers the reader as well as the rule behind it. The snapshot's day is
 * fixed at 2026-03-05 and day counts are written by hand, so the two can be set apart on purpose.
 */
#include "VeltoKit/modules/MoneyWords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "VeltoKit/modules/MoneyReply.h"

namespace velto::kit {
namespace {

using nlohmann::json;

// One snapshot read through the hub reply's own reader, with `fields` put over the smallest one.
MoneySnapshot moneySnapshot(const json& fields = json::object()) {
    // Lists start empty and amounts at zero, while optional parts such as moneyInMotion,
    // sourceHealth and recurringBills are absent altogether. Tests depend on that difference: no
    // data at all gives another verdict than an empty moneyInMotion.
    json reply = json::parse(R"({"receivedAt":"2026-03-05T10:00:05Z","snapshot":{
        "generatedAt":"2026-03-05T10:00:00Z","localDate":"2026-03-05",
        "totals":{"cash":0,"cardDebt":0,"utilization":{}},
        "accounts":[],"dueCalendar":[],"trends":[],"transactions":[],
        "spend":{"income":0,"expenses":0,"net":0,"byCategory":[],"hiddenCategories":[]}}})");
    // The update replaces whole top-level keys and doesn't merge inside them. A test that passes
    // "totals" to set a percentage must therefore repeat cash and cardDebt too, or they would be
    // gone from the reply.
    reply["snapshot"].update(fields);
    // Going out to text and back makes the reader parse numbers from their decimal digits, as it
    // would from the hub. The rounding tests further down depend on this.
    auto read = platform::json::decode<MoneyReply>(reply.dump());
    // The error is only asked for when the check fails, because the streamed message isn't
    // evaluated otherwise. ASSERT_TRUE can't be used here, since it needs a function that returns
    // void.
    EXPECT_TRUE(read) << read.error().message();
    return read ? read->snapshot : MoneySnapshot{};
}

// The account id is made from the name, so "Chase" becomes "a-Chase", and the upcoming list later
// shows it as "card-a-Chase-" plus the date. The day count is independent of the date: nothing
// here checks that they agree, and some tests use pairs that don't.
json moneyBill(const std::string& name, const std::string& date, std::optional<int> days, const std::string& status,
               bool overdue = false, const char* settled = nullptr) {
    json b{{"accountId", "a-" + name}, {"name", name}, {"date", date}, {"status", status}, {"isOverdue", overdue}};
    // Without a count the key is left out rather than written as null, which is how a bill with an
    // unknown number of days is given.
    if (days) b["daysUntil"] = *days;
    if (settled) b["settled"] = {{"kind", settled}, {"date", "2026-03-03"}};
    return b;
}

// Only the needs vary. The other lists are present but empty, so whatever a test sees from this
// part comes from needsAction.
json moneyInMotion(const json& needs) {
    return {{"needsAction", needs}, {"comingOut", json::array()}, {"scheduled", json::array()},
            {"autopayOff", json::array()}, {"sources", json::object()}};
}

// The status decides whether an entry matters to the tests: "returned" marks a payment that came
// back, while "due" is used as the entry that must not be counted as one.
json owed(const std::string& name, const std::string& status, std::optional<double> amount = std::nullopt) {
    json o{{"name", name}, {"status", status}};
    if (amount) o["amount"] = *amount;
    return o;
}

json cashToPayday(const json& owedList) {
    return {{"through", "2026-03-15"}, {"owedNotOnAutopay", owedList}, {"banks", json::array()}};
}

// The cases go through the verdict's rules by precedence. Things to do come before bills due,
// those before bills to check, and these before "all set". Where a case meets more than one rule,
// the expected words show which one wins.
TEST(MoneyVerdict, FirstRuleThatHolds) {
    struct Case {
        std::string what;
        json fields;
        MoneyVerdict verdict;
    };
    json oneNeed = json::array({{{"payee", "Phone Co"}, {"since", "2026-03-01"}}});
    // In the third case one need plus one returned payment make 2; the "due" entry and the overdue
    // card bill add nothing, or the count would be 3 or 4. An overdue bill alone is still counted,
    // with the same words as an urgent one. A paid or scheduled settlement takes an urgent bill
    // out of the count, so those two bills end in "all set".
    std::vector<Case> cases{
        {"nothing at all", json::object(), {MoneyTone::quiet, "No numbers from your banks yet"}},
        {"money in motion, empty", {{"moneyInMotion", moneyInMotion(json::array())}}, {MoneyTone::fine, "You're all set today"}},
        {"a need and a returned payment beside overdue bills",
         {{"moneyInMotion", moneyInMotion(oneNeed)},
          {"cashToPayday", cashToPayday(json::array({owed("Water", "returned"), owed("Gym", "due")}))},
          {"dueCalendar", json::array({moneyBill("Chase", "2026-03-01", -4, "overdue", true)})}},
         {MoneyTone::act, "2 things to do today"}},
        {"one need", {{"moneyInMotion", moneyInMotion(oneNeed)}}, {MoneyTone::act, "1 thing to do today"}},
        {"two urgent bills",
         {{"dueCalendar", json::array({moneyBill("A", "2026-03-06", 1, "urgent"), moneyBill("B", "2026-03-07", 2, "urgent")})}},
         {MoneyTone::act, "2 bills due in the next 3 days"}},
        {"an overdue bill, worded as due",
         {{"dueCalendar", json::array({moneyBill("A", "2026-02-06", -27, "overdue", true)})}},
         {MoneyTone::act, "1 bill due in the next 3 days"}},
        {"the same two settled",
         {{"dueCalendar", json::array({moneyBill("A", "2026-03-06", 1, "urgent", false, "paid"),
                                       moneyBill("B", "2026-03-07", 2, "urgent", false, "scheduled")})}},
         {MoneyTone::fine, "You're all set today"}},
        {"an open soon bill beside a paid urgent one",
         {{"dueCalendar", json::array({moneyBill("A", "2026-03-06", 1, "urgent", false, "paid"),
                                       moneyBill("B", "2026-03-09", 4, "soon")})}},
         {MoneyTone::look, "Nothing urgent \u2014 a couple of things to check"}},
    };
    for (const auto& c : cases) EXPECT_EQ(moneySnapshot(c.fields).verdict(), c.verdict) << c.what;
}

TEST(MoneyToday, LinesAndNextUp) {
    // "Late" has the lowest day count, -1, and still isn't next up, so bills whose day has passed
    // are left out. "Chase" wins with 0 days although it stands last in the list and is settled as
    // scheduled: a payment that is set up but not yet made doesn't hide a bill.
    json bills = json::array({moneyBill("Late", "2026-03-04", -1, "ok"), moneyBill("NoDays", "2026-03-10", std::nullopt, "ok"),
                              moneyBill("Over", "2026-03-10", 5, "overdue", true),
                              moneyBill("Paid", "2026-03-10", 5, "ok", false, "paid"),
                              moneyBill("Chase", "2026-03-05", 0, "soon", false, "scheduled")});
    // Index 4 is Chase, here and in the changes below. A bill added before it in the list would
    // shift these edits to another one.
    bills[4]["mask"] = "4321";
    auto s = moneySnapshot({{"dueCalendar", bills}});
    ASSERT_TRUE(s.nextUp());
    EXPECT_EQ(s.nextUp()->name, "Chase");
    EXPECT_EQ(s.todayLine(), "Next up: Chase \u00B7\u00B7\u00B74321, today.");
    // Without a brief, needs or returned payments, the list is just the single line.
    EXPECT_EQ(s.todayLines(), std::vector<std::string>{s.todayLine()});
    bills[4].erase("mask");
    bills[4]["minimum"] = 35;
    // The date stays at 2026-03-05 while the count becomes 3, so "in 3 days" can only come from
    // daysUntil. Chase remains ahead of the bills at 5 days.
    bills[4]["daysUntil"] = 3;
    EXPECT_EQ(moneySnapshot({{"dueCalendar", bills}}).todayLine(), "Next up: Chase $35.00, in 3 days.");
    EXPECT_EQ(moneySnapshot().todayLine(), "No card bills with a date this month.");

    // Both forms of one brief are checked side by side: `line` is the text as a whole and `lines`
    // the pieces it is shown as.
    struct Case {
        std::string what;
        json brief;
        std::string line;
        std::vector<std::string> lines;
    };
    auto brief = [](const std::string& date, const json& sections) { return json{{"date", date}, {"sections", sections}}; };
    // A braced list of strings passed as `items` becomes a JSON array, since nlohmann builds an
    // object only when each element is itself a pair that starts with a string.
    auto section = [](const std::string& title, const json& items) { return json{{"title", title}, {"items", items}}; };
    // A brief counts only if its date is the snapshot's localDate, and the first section titled
    // "Today" is the one used. The single line joins the items with a space. The pieces are cut
    // from each item separately, at full stops and semicolons: "a. b. c" and "d; e. f" join to "c
    // d" in the line but give "c" and "d" as pieces. Blank pieces are dropped, and the sixth
    // piece, "f", falls to the limit of five.
    std::vector<Case> cases{
        {"yesterday's brief", brief("2026-03-04", json::array({section("Today", {"Old"})})),
         "No card bills with a date this month.", {"No card bills with a date this month."}},
        {"two Today sections", brief("2026-03-05", json::array({section("Later", {"x"}), section("Today", {"Pay Chase; check Harbor. Done."}),
                                                                 section("Today", {"Second"})})),
         "Pay Chase; check Harbor. Done.", {"Pay Chase", "check Harbor", "Done"}},
        {"items joined", brief("2026-03-05", json::array({section("Today", {"One.", " . ", "Two"})})), "One.  .  Two",
         {"One", "Two"}},
        {"nothing in the items", brief("2026-03-05", json::array({section("Today", {" . ", ""})})), " .  ", {" .  "}},
        {"an empty Today", brief("2026-03-05", json::array({section("Today", json::array())})), "", {""}},
        {"six pieces", brief("2026-03-05", json::array({section("Today", {"a. b. c", "d; e. f"})})), "a. b. c d; e. f",
         {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        auto t = moneySnapshot({{"brief", c.brief}});
        EXPECT_EQ(t.todayLine(), c.line) << c.what;
        EXPECT_EQ(t.todayLines(), c.lines) << c.what;
    }

    json needs = json::array();
    // Seven needs and one returned payment make eight candidates for five places. The needs come
    // first, so P6, P7 and the returned payment are the ones cut.
    for (int i = 1; i <= 7; ++i) needs.push_back({{"payee", "P" + std::to_string(i)}, {"since", "x"}, {"amount", 89.12}});
    auto busy = moneySnapshot({{"moneyInMotion", moneyInMotion(needs)},
                               {"cashToPayday", cashToPayday(json::array({owed("City Water", "returned", 48.2)}))}});
    EXPECT_EQ(busy.todayLines(), (std::vector<std::string>{"Check P1 $89.12", "Check P2 $89.12", "Check P3 $89.12",
                                                           "Check P4 $89.12", "Check P5 $89.12"}));
    // "Gym" is only due and so is passed over. The two that came back keep their order, and the
    // amount in brackets appears only where one was given.
    auto returned = moneySnapshot({{"cashToPayday", cashToPayday(json::array({owed("Gym", "due"), owed("City Water", "returned", 48.2),
                                                                              owed("Power", "returned")}))}});
    EXPECT_EQ(returned.returnedPayments().size(), 2u);
    EXPECT_EQ(returned.todayLines(), (std::vector<std::string>{"A payment to City Water came back ($48.20)",
                                                               "A payment to Power came back"}));
}

TEST(MoneyToday, SourceWarnings) {
    // The credit part is always sent, with or without a message, so the calls below can vary
    // status and message separately.
    auto health = [](const json& stale, const json& unknown, const std::string& status, std::optional<std::string> message) {
        json credit{{"status", status}};
        if (message) credit["message"] = *message;
        return moneySnapshot({{"sourceHealth", {{"staleAccounts", stale}, {"unknownAccounts", unknown}, {"credit", credit}}}})
            .sourceWarnings();
    };
    json stale = json::array({{{"name", "Chase"}, {"ageDays", 3}}, {{"name", "Harbor"}, {"ageDays", 12}}});
    // Stale accounts, accounts without a date and credit each give one line, in that order, with
    // names joined by a middle dot.
    EXPECT_EQ(health(stale, {"Amex", "Gap"}, "blocked", "Credit is locked."),
              (std::vector<std::string>{
                  "Older numbers: Chase (3 days) \u00B7 Harbor (12 days). Refreshing here doesn't update those.",
                  "No date for: Amex \u00B7 Gap.", "Credit is locked."}));
    // A credit warning needs both a bad status and a message: "failed" without words says nothing,
    // and "ok" stays silent even when it has some.
    EXPECT_TRUE(health(json::array(), json::array(), "failed", std::nullopt).empty());
    EXPECT_TRUE(health(json::array(), json::array(), "ok", "All good.").empty());
    EXPECT_TRUE(moneySnapshot().sourceWarnings().empty());
}

// The amount, 40, and the monthly amount, 45, differ on purpose in effect: the upcoming list must
// show 40, so reading the wrong field would fail. Autopay can be true, false or absent.
json recurring(const std::string& id, const std::string& name, std::optional<int> days, const char* status = nullptr,
               std::optional<bool> autopay = std::nullopt) {
    json b{{"id", id}, {"name", name}, {"kind", "utility"}, {"date", "2026-03-10"}, {"amount", 40}, {"monthlyAmount", 45}};
    if (days) b["daysUntil"] = *days;
    if (status) b["status"] = status;
    if (autopay) b["autopay"] = *autopay;
    return b;
}

// Ids are joined into one string so that a failure shows the whole order at once. A "!" marks the
// late ones, and each id is followed by a space, which the expected text must have too.
std::string upcomingIDs(const std::vector<MoneyUpcoming>& items) {
    std::string out;
    for (const auto& u : items) out += u.id + (u.late ? "!" : "") + " ";
    return out;
}

TEST(MoneyUpcomingList, WhatIsListedAndInWhichOrder) {
    // These cards test the 30-day window. D30 is in and D31 is out, but L31 stays at the same 31
    // days because it is overdue. M5 remains listed five days after its date, and the paid one is
    // left out while the scheduled one isn't.
    json cards = json::array({moneyBill("D30", "2026-04-04", 30, "ok"), moneyBill("D31", "2026-04-05", 31, "ok"),
                              moneyBill("L31", "2026-03-20", 31, "overdue", true),
                              moneyBill("M5", "2026-02-28", -5, "ok"), moneyBill("Paid", "2026-03-06", 1, "ok", false, "paid"),
                              moneyBill("Auto", "2026-03-07", 2, "urgent", false, "scheduled"),
                              moneyBill("Ver", "2026-03-08", 3, "verify")});
    // Recurring bills have narrower limits: r-1 is dropped at -1 day even with status "overdue",
    // unlike the card at -5. 0 and 30 days are in, 31 is out, and a bill that lacks either the day
    // count or the date isn't listed.
    json bills = {{"monthlyTotal", 0},
                  {"bills", json::array({recurring("r-1", "Minus", -1, "overdue"), recurring("r0", "Zero", 0),
                                         recurring("r30", "Thirty", 30, "overdue", true), recurring("r31", "ThirtyOne", 31),
                                         recurring("none", "NoDays", std::nullopt)})}};
    bills["bills"].push_back(recurring("nodate", "NoDate", 3));
    bills["bills"].back().erase("date");
    auto s = moneySnapshot({{"dueCalendar", cards}, {"recurringBills", bills}});
    auto items = s.upcoming();
    // Late items come first, so L31 precedes M5 although its date, March 20, is later. The rest go
    // by date. On March 10 "Thirty" comes before "Zero" by name, although its count of 30 days is
    // higher.
    std::vector<std::string> expected{"card-a-L31-2026-03-20!", "card-a-M5-2026-02-28", "card-a-Auto-2026-03-07",
                                      "card-a-Ver-2026-03-08", "bill-r30", "bill-r0", "card-a-D30-2026-04-04"};  // one date: by name
    std::string want;
    for (const auto& e : expected) want += e + " ";
    EXPECT_EQ(upcomingIDs(items), want);
    // This must stop the test on a mismatch, because the checks below index into the list.
    ASSERT_EQ(items.size(), expected.size());
    EXPECT_EQ(items[0].note, "Past due");
    EXPECT_EQ(items[0].tone, MoneyTone::act);
    EXPECT_EQ(items[1].note, "");
    // A passed date alone doesn't make an item late. M5 is at -5 days, but its status is "ok" and
    // isOverdue is false.
    EXPECT_FALSE(items[1].late);
    EXPECT_EQ(items[2].note, "Autopay set");
    // The note tells of the autopay, but the tone still follows the "urgent" status.
    EXPECT_EQ(items[2].tone, MoneyTone::act);
    EXPECT_EQ(items[3].note, "Check it posted");
    EXPECT_EQ(items[3].kind, "card");
    // No autopay value was given for this bill, and absent reads as paid by hand.
    EXPECT_EQ(items[5].note, "By hand");
    EXPECT_EQ(items[5].tone, MoneyTone::fine);
    EXPECT_EQ(items[5].amount, 40);
    EXPECT_EQ(items[5].kind, "utility");
    EXPECT_EQ(items[4].note, "Autopay");
    EXPECT_EQ(items[4].tone, MoneyTone::act);
    // A recurring bill with status "overdue" takes the tone from it but isn't marked late, so it
    // doesn't move to the front either.
    EXPECT_FALSE(items[4].late);
    // The seven cards less the paid one. The scheduled card counts as unpaid, and D31 is included
    // because the 30-day window applies to the upcoming list only.
    EXPECT_EQ(s.unpaidBills().size(), 6u);

    // Same date: by name; a card and a recurring bill of one date and name keep the card first.
    json twins = json::array({moneyBill("Chase", "2026-03-10", 5, "ok"), moneyBill("Acorn", "2026-03-10", 5, "ok")});
    // The mask becomes part of the shown name, "Chase" plus dots and 2222. The recurring bill
    // below carries exactly that text, so date and name both tie and only the kind can decide.
    twins[0]["mask"] = "2222";
    twins[1]["mask"] = "1111";
    json same = {{"monthlyTotal", 0}, {"bills", json::array({recurring("x", "Chase \u00B7\u00B7\u00B72222", 5)})}};
    auto ordered = moneySnapshot({{"dueCalendar", twins}, {"recurringBills", same}}).upcoming();
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].name, "Acorn \u00B7\u00B7\u00B71111");
    EXPECT_EQ(ordered[0].brand, MoneyBrand::generic);
    EXPECT_EQ(ordered[1].id, "card-a-Chase-2026-03-10");
    EXPECT_EQ(ordered[1].brand, MoneyBrand::chase);
    EXPECT_EQ(ordered[2].id, "bill-x");
    EXPECT_TRUE(moneySnapshot().upcoming().empty());
}

// Only an explicit true makes a candidate: both bills at 99 a month are left out, one marked false
// and one not marked. The rest go from the highest monthly amount down. The one without an amount
// goes last although it was given second, and the two at 10 come out as given.
TEST(MoneyUpcomingList, CouldCut) {
    auto cut = [](const std::string& id, std::optional<double> monthly, std::optional<bool> candidate) {
        json b{{"id", id}, {"name", id}, {"kind", "subscription"}};
        if (monthly) b["monthlyAmount"] = *monthly;
        if (candidate) b["cutCandidate"] = *candidate;
        return b;
    };
    json bills = {{"monthlyTotal", 0},
                  {"bills", json::array({cut("ten", 10, true), cut("none", std::nullopt, true), cut("big", 25, true),
                                         cut("ten2", 10, true), cut("no", 99, false), cut("absent", 99, std::nullopt)})}};
    std::string order;
    for (const auto& b : moneySnapshot({{"recurringBills", bills}}).couldCut()) order += b.id + " ";
    EXPECT_EQ(order, "big ten ten2 none ");
    EXPECT_TRUE(moneySnapshot().couldCut().empty());
}

// `more` is laid over last and can add or replace fields. Utilization isn't derived here, so a
// card at 10 of 100 can carry a utilization of 150 when a test gives it one.
json card(const std::string& id, double balance, std::optional<double> limit, const json& more = json::object()) {
    json a{{"id", id}, {"name", id}, {"class", "card"}, {"balance", balance}};
    if (limit) a["limit"] = *limit;
    a.update(more);
    return a;
}

// Reads one account through a complete snapshot, so its amounts pass through the same text and
// reader as the others. The fallback keeps a failed read from indexing an empty list.
MoneyAccount moneyAccount(const json& a) {
    auto s = moneySnapshot({{"accounts", json::array({a})}});
    EXPECT_EQ(s.accounts.size(), 1u);
    return s.accounts.empty() ? MoneyAccount{} : s.accounts[0];
}

TEST(MoneyAccounts, AvailableAndPercentages) {
    struct Case {
        double balance;
        std::optional<double> limit;
        std::optional<double> available;
        std::optional<std::int64_t> percent;
    };
    // Available credit never falls below zero: 1200 of 1000 leaves 0, while a credit balance of
    // -50 raises it to 1050. Percentages round halves away from zero, so 12.5 gives 13 and -12.5
    // gives -13. No limit gives neither figure; a limit of 0 gives 0 available but no percentage,
    // as there is nothing to divide by. The last case is far too large for a 64-bit percentage.
    std::vector<Case> cases{
        {900, 1000, 100, 90},  {1200, 1000, 0, 120},  {50, std::nullopt, std::nullopt, std::nullopt},
        {50, 0, 0, std::nullopt}, {125, 1000, 875, 13}, {285, 1000, 715, 29}, {-50, 1000, 1050, -5},
        {-125, 1000, 1125, -13}, {1000, 1000, 0, 100}, {1e300, 1e-300, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto a = moneyAccount(card("c", c.balance, c.limit));
        EXPECT_EQ(a.available(), c.available) << c.balance << " of " << c.limit.value_or(-1);
        EXPECT_EQ(a.percentUsed(), c.percent) << c.balance << " of " << c.limit.value_or(-1);
    }
    // Worked out from the amounts as given, every digit counted, not from amounts rounded first.
    struct Share {
        double balance, limit;
        std::optional<std::int64_t> percent;
    };
    // 284.9999996 of 1000 is 28.49999996 %, hence 28; rounded to cents first it would be 285 and
    // give 29. The large cases sit on both sides of the int64 limit, about 9.22e18: 9e16 of 1
    // gives 9e18 and fits, while 1e17 of 1 would need 1e19 and has no answer.
    const Share shares[] = {
        {284.9999996, 1000, 28}, {-284.9999996, 1000, -28}, {285.0000001, 1000, 29},
        {2.5e-7, 1e-6, 25}, {5e-7, 1e-6, 50}, {1e-300, 1e300, 0}, {1e-300, 3e-300, 33},
        {0.3, 0.6, 50}, {1e18, 1, std::nullopt}, {1e17, 1, std::nullopt},
        {9e16, 1, 9000000000000000000}, {5e-3, 1e-3, 500},
    };
    for (const auto& c : shares)
        EXPECT_EQ(moneyAccount(card("c", c.balance, c.limit)).percentUsed(), c.percent) << c.balance << " of " << c.limit;
    struct Posted {
        double balance;
        double posted;
        std::optional<double> shown;
    };
    // Amounts compare by their decimals as written, every digit of them.
    std::vector<Posted> posted{
        {100, 100.004, std::nullopt},         {100, 100.005, 100.005},
        {100, 100.01, 100.01},                {100, 99.996, std::nullopt},
        {100, 99.995, 99.995},                {100, 100.0049996, std::nullopt},
        {100, 99.9950004, std::nullopt},      {100, 100.0050000001, 100.0050000001},
        {0.0000004, 0.005, std::nullopt},     {0.005, 0.0000004, std::nullopt},
        {1e-30, 0.005, std::nullopt},         {-1e-30, 0.005, 0.005},
        {0.005, 1e-30, std::nullopt},         {0.005, -1e-30, -1e-30},
        {-0.0000004, -0.005, std::nullopt},   {1e-30, -0.005, -0.005},
        {0, 0.005, 0.005},                    {1e15, 1e15 + 0.125, 1e15 + 0.125},
        {123456.78901234, 123456.79401233, std::nullopt},
        {123456.78901234, 123456.79401234, 123456.79401234},
    };
    for (const auto& [balance, p, shown] : posted)
        EXPECT_EQ(moneyAccount(card("c", balance, 1000, {{"postedBalance", p}})).postedWhenDifferent(), shown)
            << balance << " posted " << p;
    EXPECT_FALSE(moneyAccount(card("c", 100, 1000)).postedWhenDifferent());
}

TEST(MoneyAccounts, ChipsAndProvenance) {
    struct Case {
        std::string what;
        json more;
        std::vector<MoneyChip> chips;
    };
    json due = {{"status", "soon"}, {"date", "2026-03-08"}, {"daysUntil", 3}};
    // The due record comes in by value, so the changes apply to a copy and the shared one stays as
    // it is for the next case.
    auto with = [](json d, const json& changes) {
        d.update(changes);
        return d;
    };
    // The card is always at 10 of 100, so limit chips follow the utilization field. 150 is over
    // the limit, exactly 100 isn't, and closed hides the limit chip but keeps the due one. A
    // returned settlement counts as none. "Paid" names the day of payment, March 3, while autopay
    // names the due date, March 8, and not the settlement's March 1; without a due date it has no
    // chip.
    std::vector<Case> cases{
        {"closed over its limit", {{"closed", true}, {"utilization", 150}, {"due", due}},
         {{"Closed", MoneyTone::quiet}, {"Due in 3 days", MoneyTone::look}}},
        {"open over its limit", {{"utilization", 150}}, {{"Over limit", MoneyTone::act}}},
        {"at 100, critical", {{"utilization", 100}, {"utilizationBand", "critical"}}, {{"Almost maxed", MoneyTone::act}}},
        {"verify with a date", {{"due", with(due, {{"status", "verify"}})}}, {{"Check it posted", MoneyTone::look}}},
        {"verify without a date", {{"due", {{"status", "verify"}}}}, {}},
        {"no days", {{"due", {{"status", "ok"}, {"date", "2026-03-08"}}}}, {{"Due no date", MoneyTone::fine}}},
        {"settled returned", {{"due", with(due, {{"settled", {{"kind", "returned"}, {"date", "2026-03-01"}}}})}},
         {{"Due in 3 days", MoneyTone::look}}},
        {"paid", {{"due", with(due, {{"settled", {{"kind", "paid"}, {"date", "2026-03-03"}}}})}},
         {{"Paid Mar 3", MoneyTone::fine}}},
        {"on autopay", {{"due", with(due, {{"settled", {{"kind", "scheduled"}, {"date", "2026-03-01"}}}})}},
         {{"Autopay Mar 8", MoneyTone::fine}}},
        {"on autopay without a date", {{"due", {{"status", "ok"}, {"settled", {{"kind", "scheduled"}, {"date", "x"}}}}}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(moneyAccount(card("c", 10, 100, c.more)).chips(), c.chips) << c.what;

    // The source text is cut at a semicolon or bracket and trimmed, and the first piece with
    // something in it is used: ";x" gives "x", while a lone ";" is kept whole. A date without a
    // source says nothing. The due record's source and date replace the balance's, but a due
    // record that names no source leaves those of the balance in use.
    std::vector<std::pair<json, std::optional<std::string>>> provenance{
        {{{"balanceSource", ";x"}}, "From x"},
        {{{"balanceSource", ";"}}, "From ;"},
        {{{"asOf", "2026-03-01"}}, std::nullopt},
        {{{"balanceSource", " Bank feed\t(daily)"}, {"asOf", "2026-03-01T10:00:00Z"}}, "From Bank feed \u00B7 Mar 1"},
        {{{"balanceSource", "feed"}, {"due", {{"status", "ok"}, {"source", "Chase alerts (email); statement"},
                                              {"sourceDate", "2026-03-02"}}}},
         "From Chase alerts \u00B7 Mar 2"},
        {{{"balanceSource", "feed"}, {"asOf", "2026-03-01"}, {"due", {{"status", "ok"}}}}, "From feed \u00B7 Mar 1"},
    };
    for (const auto& [more, text] : provenance) EXPECT_EQ(moneyAccount(card("c", 10, 100, more)).provenance(), text) << more;
}

TEST(MoneyAccounts, OrderAndUtilization) {
    // The cards are given out of order, so the result shows the ranking: trouble with the limit or
    // due date first, then a bill due soon, high use, the quiet ones, and closed last.
    json accounts = json::array({
        card("quiet", 10, 100),
        card("overdue", 10, 100, {{"due", {{"status", "overdue"}, {"daysUntil", -2}}}}),
        card("over", 120, 100, {{"utilization", 120}}),
        card("soon", 10, 100, {{"due", {{"status", "ok"}, {"daysUntil", 4}}}}),
        card("busy", 90, 100, {{"utilization", 90}}),
        card("quiet2", 10, 100),
        {{"id", "small"}, {"name", "s"}, {"class", "cash"}, {"balance", 5}},
        {{"id", "big"}, {"name", "b"}, {"class", "cash"}, {"balance", 500}},
        {{"id", "house"}, {"name", "h"}, {"class", "loan"}, {"balance", 100}},
        card("closed", 50, 100, {{"closed", true}}),
    });
    auto s = moneySnapshot({{"accounts", accounts}});
    std::string order;
    for (const auto& a : s.cards()) order += a.id + " ";
    EXPECT_EQ(order, "over overdue soon busy quiet quiet2 closed ");
    ASSERT_EQ(s.cashAccounts().size(), 2u);
    // The larger balance leads although it was given second.
    EXPECT_EQ(s.cashAccounts()[0].id, "big");
    EXPECT_EQ(s.loans().size(), 1u);

    auto u = s.cardUtilization();
    // The closed card's 50 and its limit of 100 are left out: 10 + 10 + 120 + 10 + 90 + 10 make
    // 250, over six limits of 100.
    EXPECT_EQ(u.used, 250);
    EXPECT_EQ(u.limit, 600);
    // This is the sum of what each card has left, 370, not limit less use, which would be 350. The
    // 20 over the limit on one card doesn't reduce what the others can still spend.
    EXPECT_EQ(u.available, 90 + 90 + 0 + 90 + 10 + 90);
    EXPECT_EQ(u.percent, 42);  // 41.67

    EXPECT_EQ(moneySnapshot().cardUtilization(), (MoneyUtilization{0, 0, 0, std::nullopt}));
    // With no cards to add up, the percentage comes from the hub's own totals and is rounded in
    // the same way, while the amounts stay at zero.
    EXPECT_EQ(moneySnapshot({{"totals", {{"cash", 0}, {"cardDebt", 0}, {"utilization", {{"pct", 33.5}}}}}}).cardUtilization(),
              (MoneyUtilization{0, 0, 0, 34}));
    // The balances and limits are added first and divided once: 285 of 1000. Averaging the two
    // cards' rounded percentages, 40 and 17, would give a different basis.
    auto exact = moneySnapshot({{"accounts", json::array({card("a", 200, 500), card("b", 85, 500)})}}).cardUtilization();
    EXPECT_EQ(exact.percent, 29);  // 28.5 %, not 28.499999999999996
    auto below = moneySnapshot({{"accounts", json::array({card("a", 200, 500), card("b", 84.9999996, 500)})}});
    EXPECT_EQ(below.cardUtilization().percent, 28);  // 28.49999996 %
    // 3e-7 of 2e-6 is 15 %. Rounding such amounts to cents would leave zero over zero.
    auto tiny = moneySnapshot({{"accounts", json::array({card("a", 1e-7, 1e-6), card("b", 2e-7, 1e-6)})}});
    EXPECT_EQ(tiny.cardUtilization().percent, 15);
    // Halves go away from zero here too: 2.5 gives 3, where rounding to even would give 2, and
    // -33.5 gives -34.
    for (auto [pct, shown] : {std::pair{33.4999999, 33}, {33.5, 34}, {-33.5, -34}, {0.4999999999, 0}, {2.5, 3}}) {
        EXPECT_EQ(moneySnapshot({{"totals", {{"cash", 0}, {"cardDebt", 0}, {"utilization", {{"pct", pct}}}}}})
                      .cardUtilization().percent, shown) << pct;
    }
    // A percentage too large for the integer result is left out rather than cut to the largest
    // value.
    EXPECT_EQ(moneySnapshot({{"totals", {{"cash", 0}, {"cardDebt", 0}, {"utilization", {{"pct", 1e300}}}}}})
                  .cardUtilization().percent, std::nullopt);
}

}  // namespace
}  // namespace velto::kit
