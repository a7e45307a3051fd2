#pragma once
// Records the money words make of a snapshot; they have no wire form.

#include <cstdint>
#include <optional>
#include <string>

#include "VeltoKit/modules/MoneyNames.h"
#include "VeltoKit/modules/MoneyText.h"

namespace velto::kit {

// One item of the upcoming list: a card bill ("card-") or a recurring bill ("bill-").
struct MoneyUpcoming {
    std::string id;
    std::string name;
    MoneyBrand brand = MoneyBrand::generic;
    std::string kind;  // "card", or the recurring bill's own kind
    std::string date;
    std::optional<std::int64_t> daysUntil;
    std::optional<double> amount;
    std::string note;
    MoneyTone tone = MoneyTone::quiet;
    bool late = false;

    bool operator==(const MoneyUpcoming&) const = default;
};

// The use of the credit limits across the open cards.
struct MoneyUtilization {
    double used = 0;
    double limit = 0;
    double available = 0;
    std::optional<std::int64_t> percent;

    bool operator==(const MoneyUtilization&) const = default;
};

}  // namespace velto::kit
