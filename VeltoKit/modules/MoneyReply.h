#pragma once
// The money module's reply: the hub's latest snapshot of the user's money, read whole and strictly. A
// record that breaks its rules makes its holder unreadable, up to the whole reply, except at the
// snapshot's forgiving places: its four lenient lists and its pay order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/modules/MoneyAccount.h"
#include "VeltoKit/modules/MoneyCashToPayday.h"
#include "VeltoKit/modules/MoneyPlan.h"
#include "VeltoKit/modules/MoneySpend.h"
#include "VeltoKit/modules/MoneyText.h"
#include "VeltoKit/modules/MoneyWords.h"

namespace velto::kit {

struct MoneyNetWorth {
    struct Item {
        std::string name;
        double amount = 0;
        bool exact = false;
        std::optional<std::string> asOf;

        const std::string& id() const { return name; }
        static Item read(const platform::json::Obj& o);
    };

    double debtsOutsideBanks = 0;
    std::optional<std::vector<Item>> debts;
    std::optional<std::vector<Item>> assets;
    std::optional<std::vector<std::string>> noAmount;
    std::optional<double> myPay;

    static MoneyNetWorth read(const platform::json::Obj& o);
};

struct MoneyTotals {
    struct Utilization {
        std::optional<double> pct;

        static Utilization read(const platform::json::Obj& o);
    };

    double cash = 0;
    double cardDebt = 0;
    Utilization utilization;
    std::optional<double> otherAssets;
    std::optional<double> securedDebt;
    std::optional<double> netWorth;
    std::optional<MoneyNetWorth> netWorthDetail;

    static MoneyTotals read(const platform::json::Obj& o);
};

// One past day, "YYYY-MM-DD".
struct MoneyHistoryDay {
    std::string date;
    double netWorth = 0;
    std::optional<double> cash;
    std::optional<double> cardDebt;

    const std::string& id() const { return date; }
    static MoneyHistoryDay read(const platform::json::Obj& o);
};

struct MoneyBrief {
    struct Section {
        std::string title;
        std::vector<std::string> items;

        const std::string& id() const { return title; }
        static Section read(const platform::json::Obj& o);
    };

    std::string date;
    std::vector<Section> sections;
    std::optional<std::string> sources;

    static MoneyBrief read(const platform::json::Obj& o);
};

struct MoneySourceHealth {
    struct StaleAccount {
        std::string name;
        std::int64_t ageDays = 0;

        static StaleAccount read(const platform::json::Obj& o);
    };
    struct Credit {
        std::string status;  // the message shows when it is "blocked" or "failed"
        std::optional<std::string> message;

        static Credit read(const platform::json::Obj& o);
    };

    std::vector<StaleAccount> staleAccounts;
    std::vector<std::string> unknownAccounts;
    Credit credit;

    static MoneySourceHealth read(const platform::json::Obj& o);
};

struct MoneySnapshot {
    std::string generatedAt;
    std::string localDate;  // the money words' today, "YYYY-MM-DD"
    MoneyTotals totals;
    std::vector<MoneyAccount> accounts;       // lenient
    std::vector<MoneyBill> dueCalendar;       // lenient
    MoneySpend spend;
    std::vector<MoneyTrend> trends;           // lenient
    std::vector<MoneyTransaction> transactions;  // lenient
    std::optional<MoneyPlan> plan;
    std::optional<MoneyStrategy> strategy;
    std::optional<MoneyPayOrder> payOrder;    // forgiving: unreadable counts as absent
    std::optional<MoneyCredit> credit;
    std::optional<MoneyInMotion> moneyInMotion;
    std::optional<MoneyCashToPayday> cashToPayday;
    std::optional<MoneySourceHealth> sourceHealth;
    std::optional<MoneyBrief> brief;
    std::optional<std::vector<MoneyHistoryDay>> history;
    std::optional<MoneyRecurring> recurringBills;
    std::optional<std::vector<MoneyClose>> statementCloses;
    std::optional<MoneyPayoff> payoff;
    std::optional<std::vector<MoneyGoal>> goals;
    std::optional<std::vector<MoneyDeadline>> deadlines;

    // The snapshot's verdict, today's lines and the data warnings.
    MoneyVerdict verdict() const;
    std::string todayLine() const;
    std::vector<std::string> todayLines() const;  // one to five lines
    std::optional<MoneyBill> nextUp() const;
    std::vector<MoneyCashToPayday::Owed> returnedPayments() const;
    std::vector<std::string> sourceWarnings() const;  // at most three

    // What falls due soon, late items first; the unpaid bills; the recurring bills that could be cut.
    std::vector<MoneyUpcoming> upcoming() const;
    std::vector<MoneyBill> unpaidBills() const;
    std::vector<MoneyRecurring::Bill> couldCut() const;

    // The accounts by class in their shown order, and the use of all open cards' limits.
    std::vector<MoneyAccount> cards() const;
    std::vector<MoneyAccount> cashAccounts() const;
    std::vector<MoneyAccount> loans() const;
    MoneyUtilization cardUtilization() const;

    static MoneySnapshot read(const platform::json::Obj& o);
};

struct MoneyReply {
    MoneySnapshot snapshot;
    std::string receivedAt;  // as the hub writes it

    static MoneyReply read(const platform::json::Obj& o);
};

}  // namespace velto::kit
