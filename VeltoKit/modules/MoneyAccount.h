#pragma once
// The money snapshot's accounts and what falls due on them: each account with its due, the calendar of
// bills, the recurring bills and subscriptions, and the coming statement closings of cards.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/modules/MoneyNames.h"
#include "VeltoKit/modules/MoneyText.h"

namespace velto::kit {

struct MoneySettled {
    std::string kind;  // "paid" and "scheduled" have a meaning
    std::string date;

    static MoneySettled read(const platform::json::Obj& o);
};

struct MoneyDue {
    std::optional<std::string> date;
    std::optional<std::int64_t> daysUntil;
    std::optional<double> minimum;
    std::optional<double> statementBalance;
    std::optional<double> lastPaymentAmount;
    std::optional<std::string> lastPaymentDate;
    std::optional<double> apr;
    std::string status;  // "overdue", "urgent", "verify", "soon" and "ok" have a meaning
    std::optional<std::string> source;
    std::optional<std::string> sourceDate;
    std::optional<MoneySettled> settled;

    static MoneyDue read(const platform::json::Obj& o);
};

struct MoneyAccount {
    std::string id;
    std::string name;
    std::optional<std::string> institution;
    std::optional<std::string> mask;
    std::string class_;  // the wire's "class": "card", "cash" and "loan" have a meaning
    std::optional<bool> manual;
    double balance = 0;
    std::optional<double> limit;
    std::optional<double> utilization;
    std::optional<std::string> utilizationBand;
    std::optional<std::string> asOf;
    std::optional<std::int64_t> staleDays;
    std::optional<MoneyDue> due;
    std::optional<std::string> dueUnavailableReason;
    std::optional<std::string> balanceSource;
    std::optional<bool> closed;
    std::optional<double> postedBalance;
    std::optional<std::string> bankRefreshedAt;

    MoneyBrand brand() const;
    std::string friendlyName() const;  // without the mask
    // What is left of the limit, never below 0; none without a limit.
    std::optional<double> available() const;
    // The balance as a rounded percentage of a limit above 0.
    std::optional<std::int64_t> percentUsed() const;
    // The bank's posted balance when it is at least half a cent away from the balance.
    std::optional<double> postedWhenDifferent() const;
    // A state chip, then a due chip; at most two.
    std::vector<MoneyChip> chips() const;
    // "From <source> · <day>", the source cut at its first ";" or "(".
    std::optional<std::string> provenance() const;

    static MoneyAccount read(const platform::json::Obj& o);
};

// One entry of the due calendar.
struct MoneyBill {
    std::string accountId;
    std::string name;
    std::optional<std::string> institution;
    std::optional<std::string> mask;
    std::string date;
    std::optional<std::int64_t> daysUntil;
    std::optional<double> minimum;
    std::string status;
    bool isOverdue = false;
    std::optional<MoneySettled> settled;

    // The account, "-" and the date; nothing makes it unique.
    std::string id() const { return accountId + "-" + date; }
    MoneyBrand brand() const;
    std::string friendlyName() const;  // without the mask
    bool isPaid() const { return settled && settled->kind == "paid"; }
    static MoneyBill read(const platform::json::Obj& o);
};

struct MoneyRecurring {
    struct Bill {
        std::string id;
        std::string name;
        std::string kind;  // "subscription" marks a subscription
        std::optional<std::string> date;
        std::optional<std::int64_t> daysUntil;
        std::optional<double> amount;
        std::optional<double> monthlyAmount;
        std::optional<bool> openBalance;
        std::optional<bool> autopay;
        std::optional<std::string> status;
        std::optional<bool> cutCandidate;
        std::optional<std::string> cutReason;

        bool isOverdue() const { return daysUntil && *daysUntil < 0; }
        static Bill read(const platform::json::Obj& o);
    };

    double monthlyTotal = 0;  // the hub's own figure
    std::vector<Bill> bills;

    // The bills of kind "subscription", soonest first (no date counts as 9999 days), ties in bill order.
    std::vector<Bill> subscriptions() const;
    // Each subscription's monthly amount, else its amount, else 0.
    double subscriptionMonthlyTotal() const;

    static MoneyRecurring read(const platform::json::Obj& o);
};

// A coming statement closing of a card.
struct MoneyClose {
    std::string accountId;
    std::string name;
    std::optional<std::string> institution;
    std::optional<std::string> mask;
    std::string closeDate;
    std::optional<std::int64_t> daysUntil;
    std::optional<double> projectedReportedBalance;
    std::optional<double> limit;
    std::optional<bool> overLimit;

    const std::string& id() const { return accountId; }
    static MoneyClose read(const platform::json::Obj& o);
};

}  // namespace velto::kit
