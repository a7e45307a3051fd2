#pragma once
// The money snapshot's records of money that moves: spending by category, months of income and
// expenses, recent transactions, and payments that need action, leave, are scheduled or lost autopay.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct MoneySpend {
    struct Category {
        std::string category;
        double amount = 0;
        double share = 0;

        const std::string& id() const { return category; }
        static Category read(const platform::json::Obj& o);
    };

    double income = 0;
    double expenses = 0;
    double net = 0;
    std::vector<Category> byCategory;
    std::vector<std::string> hiddenCategories;

    static MoneySpend read(const platform::json::Obj& o);
};

// One month, "YYYY-MM".
struct MoneyTrend {
    std::string month;
    double income = 0;
    double expenses = 0;

    const std::string& id() const { return month; }
    static MoneyTrend read(const platform::json::Obj& o);
};

struct MoneyTransaction {
    std::string id;
    std::string date;
    std::string name;
    double amount = 0;
    std::string direction;
    std::string category;
    std::string account;
    std::string accountId;
    bool pending = false;

    static MoneyTransaction read(const platform::json::Obj& o);
};

struct MoneyInMotion {
    // A payment waiting for the user.
    struct Need {
        std::string payee;
        std::optional<double> amount;
        std::string since;
        std::optional<std::string> deadline;

        const std::string& id() const { return payee; }
        static Need read(const platform::json::Obj& o);
    };
    // Money about to leave.
    struct Leaving {
        std::string payee;
        double amount = 0;
        std::string date;

        // Payee, date and amount ("Rent-2026-03-01-1200.0").
        std::string id() const;
        static Leaving read(const platform::json::Obj& o);
    };
    struct Upcoming {
        std::string payee;
        std::optional<double> amount;
        std::string date;

        // As a leaving payment's, with 0 for no amount.
        std::string id() const;
        static Upcoming read(const platform::json::Obj& o);
    };
    // A payee whose autopay was turned off.
    struct Stopped {
        std::string payee;
        std::string since;

        const std::string& id() const { return payee; }
        static Stopped read(const platform::json::Obj& o);
    };

    std::vector<Need> needsAction;
    std::vector<Leaving> comingOut;
    std::vector<Upcoming> scheduled;
    std::vector<Stopped> autopayOff;
    std::map<std::string, std::string> sources;

    static MoneyInMotion read(const platform::json::Obj& o);
};

}  // namespace velto::kit
