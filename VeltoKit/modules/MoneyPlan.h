/*
 * Plain value records for the plan side of the money snapshot, each with a static read that builds
 * it from a JSON object. Optional fields keep "not given" apart from an empty text, an empty list
 * or zero. Dates stay as the text that came in; nothing here parses or checks them. Several
 * records have an id made from their own fields, which tells rows apart only as long as those
 * fields differ.
 */
#pragma once
// The money snapshot's records of what the user means to do with money: the plan, the strategy, the
// order in which to pay what is due, the order in which to pay debts off, goals, deadlines and credit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

// The read function fills this struct by position, so moving or inserting a field here means
// changing that function too.
struct MoneyPlan {
    struct Step {
        std::optional<std::string> when;
        std::string title;
        std::string detail;

        static Step read(const platform::json::Obj& o);
    };

    std::string goal;
    std::string updated;
    std::vector<Step> payday;
    std::vector<Step> milestones;
    // An absent list and an empty one are different values here, so test for presence before going
    // through it.
    std::optional<std::vector<std::string>> avoid;

    static MoneyPlan read(const platform::json::Obj& o);
};

struct MoneyStrategy {
    std::string asOf;
    std::string horizonEnd;
    std::string status;
    std::string summary;
    std::optional<std::string> recommended;

    static MoneyStrategy read(const platform::json::Obj& o);
};

// Read forgivingly by the snapshot; its steps leniently.
struct MoneyPayOrder {
    struct Seen {
        std::string date;
        double amount = 0;
        std::string source;

        static Seen read(const platform::json::Obj& o);
    };
    struct Step {
        std::int64_t number = 0;  // also its identity
        std::string what;
        std::optional<double> amount;
        std::optional<std::string> amountIs;
        std::optional<std::string> by;
        std::optional<std::string> byIs;
        std::optional<std::int64_t> daysUntil;
        std::optional<std::string> from;
        std::optional<std::string> note;
        std::string status;  // "paid" marks a paid step
        std::optional<Seen> seen;

        // An exact match: "Paid" or an empty status counts as unpaid, and neither the seen record
        // nor the amount plays a part.
        bool isPaid() const { return status == "paid"; }
        static Step read(const platform::json::Obj& o);
    };

    std::string asOf;
    std::optional<std::string> before;
    std::vector<Step> steps;

    static MoneyPayOrder read(const platform::json::Obj& o);
};

struct MoneyPayoff {
    struct Step {
        std::string accountId;
        std::string name;
        std::optional<std::string> institution;
        std::optional<std::string> mask;
        double balance = 0;
        std::optional<double> apr;
        std::optional<double> toTarget;
        std::optional<std::string> reason;
        // Reading does not sort by this, so the list stands as it was received whatever the ranks
        // say.
        std::int64_t rank = 0;

        // A reference into this step, valid only while the step lives and its accountId is left
        // alone; copy it to keep it longer.
        const std::string& id() const { return accountId; }
        static Step read(const platform::json::Obj& o);
    };

    std::string method;
    std::vector<Step> order;

    static MoneyPayoff read(const platform::json::Obj& o);
};

struct MoneyGoal {
    std::string goal;
    std::optional<std::string> target;  // text, not a number
    std::optional<std::string> by;

    // The goal's text is its identity, so two goals with the same wording share an id even when
    // their targets differ.
    const std::string& id() const { return goal; }
    static MoneyGoal read(const platform::json::Obj& o);
};

// The id is built anew at each call and belongs to the caller. "2026-04-15" and "Taxes" give
// "2026-04-15-Taxes", so the same item due on two dates has two ids.
struct MoneyDeadline {
    std::string date;
    std::string what;

    // The date, "-" and what is due.
    std::string id() const { return date + "-" + what; }
    static MoneyDeadline read(const platform::json::Obj& o);
};

struct MoneyCredit {
    struct Score {
        struct Reading {
            std::string date;
            std::int64_t score = 0;

            static Reading read(const platform::json::Obj& o);
        };

        std::string bureau;
        std::int64_t score = 0;
        std::string date;
        bool estimated = false;
        std::optional<std::vector<Reading>> history;

        // One score per bureau is assumed: a second one from the same bureau would have the same
        // id, even with another date.
        const std::string& id() const { return bureau; }
        static Score read(const platform::json::Obj& o);
    };
    struct Move {
        std::string kind;
        std::string title;
        std::string detail;

        static Move read(const platform::json::Obj& o);
    };
    struct Advice {
        std::string headline;
        std::vector<Move> moves;

        static Advice read(const platform::json::Obj& o);
    };

    std::vector<Score> scores;
    Advice advice;

    static MoneyCredit read(const platform::json::Obj& o);
};

}  // namespace velto::kit
