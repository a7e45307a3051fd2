#pragma once
// Up to the next payday: what is owed that autopay won't pay, and what each bank account will hold once
// the debits due before then have gone out.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct MoneyCashToPayday {
    struct Owed {
        std::string name;
        std::optional<double> amount;
        std::string status;  // "returned" marks a payment that came back

        static Owed read(const platform::json::Obj& o);
    };
    struct Bank {
        struct Debit {
            std::string name;

            static Debit read(const platform::json::Obj& o);
        };

        std::string accountId;
        std::optional<std::string> institution;
        std::optional<std::string> mask;
        double afterDebits = 0;
        std::vector<Debit> debitsBeforePayday;

        const std::string& id() const { return accountId; }
        static Bank read(const platform::json::Obj& o);
    };

    std::string through;  // the next payday
    std::vector<Owed> owedNotOnAutopay;
    std::vector<Bank> banks;

    static MoneyCashToPayday read(const platform::json::Obj& o);
};

}  // namespace velto::kit
