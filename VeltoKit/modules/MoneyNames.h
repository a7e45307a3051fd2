#pragma once
// The names side of the money words: the bank or card issuer behind an account or bill, the friendly
// and short names of accounts, merchants' names tidied for the screen, and a category's emoji.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

enum class MoneyBrand { chase, discover, amex, paypal, paypalBlack, apple, lowes, homedepot, chime, rocket, suffolk, capitalone, generic };

// The brand of a name at an institution; generic when no rule knows it.
MoneyBrand moneyBrand(std::string_view name, const std::optional<std::string>& institution);
// Exact raw value; none for any other text.
std::optional<MoneyBrand> moneyBrandFromRaw(std::string_view raw);
std::string_view rawValue(MoneyBrand brand);
std::string_view label(MoneyBrand brand);

namespace MoneyNames {

// A bank's raw account name made friendly ("CHECKING" at Chase: "Chase checking").
std::string friendly(std::string_view name, const std::optional<std::string>& institution);
// The friendly name, then " ···" and the mask when there is one.
std::string shortName(std::string_view name, const std::optional<std::string>& institution,
                      const std::optional<std::string>& mask);
// A statement's merchant name without reference numbers, dates and masked numbers.
std::string tidy(std::string_view name);
// A spending category's emoji; "🧾" for one not known.
std::string emoji(std::string_view category);

}  // namespace MoneyNames
}  // namespace velto::kit
