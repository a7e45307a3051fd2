/*
 * Checks how strictly the money reply is read and what its records work out for themselves. The
 * reading tests start from the smallest valid reply, change one part of its snapshot and see
 * whether the whole still reads. Some lists drop an entry they can't read, while a flaw elsewhere
 * fails the entire reply. The later tests cover identities, sorting, totals and optional values.
 */
#include "VeltoKit/modules/MoneyReply.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using nlohmann::json;

// The smallest reply that reads: every required field, nothing optional.
json smallest() {
    // Returns a new value on each call, so a test can change its copy freely. A field that becomes
    // required in the records must be added here, or the tests built on this reply fail together.
    return json::parse(R"({"receivedAt":"2026-03-01T10:00:05Z","snapshot":{
        "generatedAt":"2026-03-01T10:00:00Z","localDate":"2026-03-01",
        "totals":{"cash":12,"cardDebt":300.5,"utilization":{}},
        "accounts":[],"dueCalendar":[],"trends":[],"transactions":[],
        "spend":{"income":1,"expenses":2,"net":-1,"byCategory":[],"hiddenCategories":[]}}})");
}

// Each has just enough to be read. The leniency test removes one key from a copy and expects that
// copy to be dropped.
const json account = json::parse(R"({"id":"acc1","name":"Everyday","class":"cash","balance":1200})");
const json transaction = json::parse(
    R"({"id":"t1","date":"2026-02-28","name":"Cafe","amount":-4.5,"direction":"out","category":"Food",
        "account":"Everyday","accountId":"acc1","pending":false})");

platform::Result<MoneyReply, platform::json::DecodeError> readWith(const std::function<void(json& snapshot)>& change) {
    json reply = smallest();
    // The change gets a reference into the reply, so its edits are in the text that is read
    // afterwards.
    change(reply["snapshot"]);
    return test::read<MoneyReply>(reply.dump());
}

TEST(MoneyReply, TheSmallestReply) {
    auto reply = test::mustRead<MoneyReply>(smallest().dump());
    EXPECT_EQ(reply.receivedAt, "2026-03-01T10:00:05Z");
    const auto& s = reply.snapshot;
    EXPECT_EQ(s.localDate, "2026-03-01");
    EXPECT_EQ(s.totals.cash, 12.0);
    EXPECT_FALSE(s.totals.utilization.pct);
    EXPECT_TRUE(s.accounts.empty());
    EXPECT_FALSE(s.plan || s.payOrder || s.history || s.goals || s.credit || s.cashToPayday);
    // The outer object is strict as well: receivedAt can't be missing, and a list in place of the
    // object fails.
    EXPECT_FALSE(test::read<MoneyReply>(R"({"snapshot":{}})"));
    EXPECT_FALSE(test::read<MoneyReply>("[]"));
}

TEST(MoneyReply, WhatMakesTheWholeReplyUnreadable) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool reads;
    };
    // Each row makes one change to the smallest reply. Unknown keys are ignored, a null history
    // counts as absent, and a pay order that can't be read is dropped by itself. In the other
    // optional blocks a missing or mistyped field isn't contained and fails the reply. The
    // json::array calls are needed because nlohmann would otherwise take a braced list of pairs
    // starting with strings for an object.
    std::vector<Case> cases{
        {"unknown keys", [](json& s) { s["weather"] = "fine"; s["totals"]["extra"] = 1; }, true},
        {"no accounts key", [](json& s) { s.erase("accounts"); }, false},
        {"null accounts", [](json& s) { s["accounts"] = nullptr; }, false},
        {"totals without utilization", [](json& s) { s["totals"].erase("utilization"); }, false},
        {"a pay order with a number for asOf is left out", [](json& s) { s["payOrder"] = {{"asOf", 5}, {"steps", json::array()}}; }, true},
        {"a statement closing without closeDate", [](json& s) {
             s["statementCloses"] = json::array({{{"accountId", "a"}, {"name", "Card"}}}); }, false},
        {"an ageDays with a fraction", [](json& s) {
             s["sourceHealth"] = {{"staleAccounts", json::array({{{"name", "A"}, {"ageDays", 3.5}}})},
                                  {"unknownAccounts", json::array()}, {"credit", {{"status", "ok"}}}}; }, false},
        {"a goal whose target is a number", [](json& s) { s["goals"] = json::array({{{"goal", "Save"}, {"target", 5000}}}); }, false},
        {"a credit score without estimated", [](json& s) {
             s["credit"] = {{"scores", json::array({{{"bureau", "B"}, {"score", 700}, {"date", "d"}}})},
                            {"advice", {{"headline", "h"}, {"moves", json::array()}}}}; }, false},
        {"a byCategory row without share", [](json& s) {
             s["spend"]["byCategory"] = json::array({{{"category", "Food"}, {"amount", 3}}}); }, false},
        {"money in motion without autopayOff", [](json& s) {
             s["moneyInMotion"] = {{"needsAction", json::array()}, {"comingOut", json::array()},
                                   {"scheduled", json::array()}, {"sources", json::object()}}; }, false},
        {"a number among the sources", [](json& s) {
             s["moneyInMotion"] = {{"needsAction", json::array()}, {"comingOut", json::array()}, {"scheduled", json::array()},
                                   {"autopayOff", json::array()}, {"sources", {{"bank", 1}}}}; }, false},
        {"a debit as a bare string", [](json& s) {
             s["cashToPayday"] = {{"through", "2026-03-15"}, {"owedNotOnAutopay", json::array()},
                                  {"banks", json::array({{{"accountId", "a"}, {"afterDebits", 5}, {"debitsBeforePayday", json::array({"Rent"})}}})}}; }, false},
        {"history null", [](json& s) { s["history"] = nullptr; }, true},
        {"a history day of null", [](json& s) { s["history"] = json::array({nullptr}); }, false},
    };
    for (const auto& c : cases) EXPECT_EQ(readWith(c.change).ok(), c.reads) << c.name;
}

TEST(MoneyReply, LenientListsLeaveOutWhatTheyCantRead) {
    auto reply = readWith([](json& s) {
        // The broken account stands between two good ones, so the test shows that reading goes on
        // after an entry is dropped.
        json noBalance = account;
        noBalance.erase("balance");
        json second = account;
        second["id"] = "acc2";
        second["balance"] = 7;
        s["accounts"] = json::array({account, noBalance, second});
        json noPending = transaction;
        noPending.erase("pending");
        s["transactions"] = json::array({nullptr, transaction, noPending});
        s["trends"] = json::array({{{"month", "2026-01"}, {"income", 1}}, {{"month", "2026-02"}, {"income", 1}, {"expenses", 2}}});
        // An empty history is still present, unlike a missing or null one.
        s["history"] = json::array();
        // The second step has no "what" and is dropped. The third stays, since its status is free
        // text, but "Paid" with a capital doesn't count as paid.
        s["payOrder"] = {{"asOf", "2026-03-01"},
                         {"steps", json::array({{{"number", 1}, {"what", "Rent"}, {"status", "paid"}},
                                                {{"number", 2}, {"status", "due"}},
                                                {{"number", 3}, {"what", "Card"}, {"status", "Paid"}}})}};
    });
    ASSERT_TRUE(reply.ok());
    const auto& s = reply.value().snapshot;
    ASSERT_EQ(s.accounts.size(), 2u);
    EXPECT_EQ(s.accounts[0].id, "acc1");
    EXPECT_EQ(s.accounts[0].balance, 1200.0);
    EXPECT_EQ(s.accounts[0].class_, "cash");
    EXPECT_EQ(s.accounts[1].id, "acc2");
    ASSERT_EQ(s.transactions.size(), 1u);
    EXPECT_EQ(s.transactions[0].id, "t1");
    ASSERT_EQ(s.trends.size(), 1u);
    EXPECT_EQ(s.trends[0].month, "2026-02");
    ASSERT_TRUE(s.history);
    EXPECT_TRUE(s.history->empty());
    ASSERT_TRUE(s.payOrder);
    ASSERT_EQ(s.payOrder->steps.size(), 2u);
    EXPECT_TRUE(s.payOrder->steps[0].isPaid());
    EXPECT_FALSE(s.payOrder->steps[1].isPaid());
}

TEST(MoneyReply, IdentitiesAndWorkedOutMembers) {
    MoneyBill bill;
    bill.accountId = "acc1";
    bill.date = "2026-03-05";
    EXPECT_EQ(bill.id(), "acc1-2026-03-05");
    // The id joins name, date and amount, and a whole amount keeps one decimal: 1200 is written as
    // 1200.0.
    EXPECT_EQ((MoneyInMotion::Leaving{"Rent", 1200, "2026-03-01"}).id(), "Rent-2026-03-01-1200.0");
    EXPECT_EQ((MoneyInMotion::Leaving{"Gym", 12.5, "d"}).id(), "Gym-d-12.5");
    // An absent amount counts as zero in the id, so these two can't be told apart by it.
    EXPECT_EQ((MoneyInMotion::Upcoming{"Tax", std::nullopt, "d"}).id(), (MoneyInMotion::Upcoming{"Tax", 0.0, "d"}).id());
    EXPECT_EQ((MoneyInMotion::Upcoming{"Tax", -3.0, "d"}).id(), "Tax-d--3.0");
    EXPECT_EQ((MoneyDeadline{"2026-04-15", "file taxes"}).id(), "2026-04-15-file taxes");

    // Bill b has a capital in its kind and e is rent, so neither is a subscription. The others
    // lack different fields on purpose: c has no daysUntil and d has no amount.
    auto recurring = test::mustRead<MoneyRecurring>(R"({"monthlyTotal":99,"bills":[
        {"id":"a","name":"A","kind":"subscription","daysUntil":5,"monthlyAmount":10,"amount":120},
        {"id":"b","name":"B","kind":"Subscription","daysUntil":1,"amount":1},
        {"id":"c","name":"C","kind":"subscription","amount":7.5},
        {"id":"d","name":"D","kind":"subscription","daysUntil":2},
        {"id":"e","name":"E","kind":"rent","daysUntil":-1},
        {"id":"f","name":"F","kind":"subscription","daysUntil":9999}]})");
    std::vector<std::string> order;
    for (const auto& b : recurring.subscriptions()) order.push_back(b.id);
    // Soonest first: d at 2, then a at 5. c has no day and sorts late, yet still ahead of f at
    // 9999, which follows it in the reply.
    EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "c", "f"}));
    // A monthly amount is preferred to the plain one, so a adds 10 and not 120. c adds its 7.5,
    // while d and f have neither and add nothing. The reply's own monthlyTotal of 99 isn't used.
    EXPECT_DOUBLE_EQ(recurring.subscriptionMonthlyTotal(), 17.5);
    // Only a negative number of days is overdue. A bill without one isn't, and neither is a bill
    // due today.
    EXPECT_TRUE(recurring.bills[4].isOverdue());
    EXPECT_FALSE(recurring.bills[2].isOverdue());
    MoneyRecurring::Bill today;
    today.daysUntil = 0;
    EXPECT_FALSE(today.isOverdue());
    EXPECT_FALSE(test::read<MoneyRecurring>(R"({"monthlyTotal":1,"bills":[{"id":"a","name":"A"}]})"));
}

TEST(MoneyReply, OptionalValuesStayAbsentAndNumbersReadAsNumbers) {
    // Null reads the same as absent, and a negative number of days is kept as it is.
    auto due = test::mustRead<MoneyDue>(R"({"status":"soon","minimum":null,"daysUntil":-2,"settled":{"kind":"paid","date":"d"}})");
    EXPECT_FALSE(due.minimum);
    EXPECT_EQ(due.daysUntil, -2);
    EXPECT_EQ(due.settled->kind, "paid");
    // Optional doesn't mean lenient: a value that is present must have the right type. Text
    // holding digits isn't an amount, and 1.5 isn't a whole number of days.
    EXPECT_FALSE(test::read<MoneyDue>(R"({"status":"soon","minimum":"12"})"));
    EXPECT_FALSE(test::read<MoneyDue>(R"({"status":"soon","daysUntil":1.5})"));
    auto owed = test::mustRead<MoneyCashToPayday::Owed>(R"({"name":"Rent","amount":null,"status":"returned"})");
    EXPECT_FALSE(owed.amount);
}

}  // namespace
}  // namespace velto::kit
