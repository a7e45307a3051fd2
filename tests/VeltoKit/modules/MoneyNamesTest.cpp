/*
 * Checks the text shown for money: names and brands of accounts, tidied transaction names, emoji,
 * tones, amounts, days and moments. Most tests are tables of input and expected output, run
 * through functions that keep no state between calls. The exception is the last test, which
 * changes ICU's default locale and zone for the whole process and has to put them back.
 */
#include "VeltoKit/modules/MoneyNames.h"

#include <cstdint>
#include <limits>
#include <memory>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "VeltoKit/modules/MoneyText.h"

namespace velto::kit {
namespace {

using Inst = std::optional<std::string>;

TEST(MoneyNames, BrandsAndFriendlyNames) {
    struct Case {
        std::string name;
        Inst institution;
        MoneyBrand brand;
        std::string friendly;
    };
    // The name is searched for a brand first, then the institution. Matches are on whole words, so
    // "Pineapple" holds no brand and that row takes its institution's. A name that only says what
    // kind of account it is, like "CHECKING", gets the institution in front. A trailing "Card" or
    // "Account" mostly goes, masked digits go too, and "****4321" leaves nothing, so it becomes
    // "Account". Names in capitals are recased, with small words kept low after the first: "Bank
    // of the Harbor".
    std::vector<Case> cases{
        {"APPLE CARD", "Harbor Bank", MoneyBrand::apple, "Apple Card"},
        {"Pineapple Rewards", std::nullopt, MoneyBrand::generic, "Pineapple Rewards"},
        {"Pineapple Rewards", "Chase", MoneyBrand::chase, "Pineapple Rewards"},
        {"Lowes Rewards", std::nullopt, MoneyBrand::lowes, "Lowes Rewards"},
        {"Lowe's Store Card", std::nullopt, MoneyBrand::lowes, "Lowe's Store"},
        {"LOWE'S", std::nullopt, MoneyBrand::lowes, "Lowe's"},
        {"Store Card", "Lowe's", MoneyBrand::generic, "Store"},
        {"PayPal Mastercard", std::nullopt, MoneyBrand::paypalBlack, "PayPal Mastercard"},
        {"PayPal", std::nullopt, MoneyBrand::paypal, "PayPal balance"},
        {"CHECKING", "Chase", MoneyBrand::chase, "Chase checking"},
        {"Savings", "Suffolk", MoneyBrand::suffolk, "Suffolk Credit Union savings"},
        {"Suffolk Savings Account", std::nullopt, MoneyBrand::suffolk, "Suffolk savings"},
        {"Credit", "The Home Depot", MoneyBrand::homedepot, "Home Depot credit"},
        {"Project Card", "Home Depot", MoneyBrand::homedepot, "Home Depot"},
        {"CREDIT CARD", "Discover", MoneyBrand::discover, "Discover"},
        {"Discover it\u00AE Debit", std::nullopt, MoneyBrand::discover, "Discover debit"},
        {"****4321", std::nullopt, MoneyBrand::generic, "Account"},
        {"\u2022\u2022 12 \u00B7 34 (Manual)", "Chime", MoneyBrand::chime, "Chime"},
        {"FIRST HARBOR BANK ADV PLUS", std::nullopt, MoneyBrand::generic, "First Harbor Bank Adv Plus"},
        {"BANK OF THE HARBOR", std::nullopt, MoneyBrand::generic, "Bank of the Harbor"},
        {"THE  BANK\u2122  Account", std::nullopt, MoneyBrand::generic, "The Bank"},
        {"Harbor  Checking  Account", std::nullopt, MoneyBrand::generic, "Harbor Checking"},
        {"THE BANK", std::nullopt, MoneyBrand::generic, "The Bank"},
        {"Amex Gold", std::nullopt, MoneyBrand::amex, "Amex Gold"},
        {"Gold", "American Express", MoneyBrand::amex, "Gold"},
        {"Quicken Loan", "ROCKET", MoneyBrand::rocket, "Quicken Loan"},
        {"Venture", "Capital One", MoneyBrand::capitalone, "Venture"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moneyBrand(c.name, c.institution), c.brand) << c.name;
        EXPECT_EQ(MoneyNames::friendly(c.name, c.institution), c.friendly) << c.name;
    }
    // Only absent digits leave the dots out. Empty digits still give the three dots with nothing
    // after them.
    EXPECT_EQ(MoneyNames::shortName("Chase Rewards", "Chase", "4321"), "Chase Rewards \u00B7\u00B7\u00B74321");
    EXPECT_EQ(MoneyNames::shortName("Chase Rewards", "Chase", std::nullopt), "Chase Rewards");
    EXPECT_EQ(MoneyNames::shortName("Chase Rewards", "Chase", ""), "Chase Rewards \u00B7\u00B7\u00B7");

    // Raw words match by exact case and are separate from the labels meant for display.
    EXPECT_FALSE(moneyBrandFromRaw("Chase"));
    EXPECT_EQ(moneyBrandFromRaw("paypalBlack"), MoneyBrand::paypalBlack);
    EXPECT_EQ(label(MoneyBrand::paypalBlack), "PayPal");
    EXPECT_EQ(label(MoneyBrand::homedepot), "The Home Depot");
    EXPECT_EQ(rawValue(MoneyBrand::capitalone), "capitalone");
}

TEST(MoneyNames, TidyAndEmoji) {
    // References, masked digits and dates are cut out, blanks are collapsed, and text in capitals
    // is recased, beyond ASCII too. "CORNER MKTPLACE REF# 9912 03/14" loses its reference and its
    // date, which leaves "Corner Mktplace". In "12/31 4422" only the date goes, as a bare number
    // is no reference. If nothing is left, as with "   ", the input comes back untouched.
    std::vector<std::pair<std::string, std::string>> tidy{
        {"   ", "   "},
        {"CORNER MKTPLACE REF# 9912 03/14", "Corner Mktplace"},
        {"Corner Cafe", "Corner Cafe"},
        {"SHOP ...4321 PPD ID: X7-Q", "Shop"},
        {"Web Id:AB12 Gas Stop", "Gas Stop"},
        {"  Corner   Cafe\t", "Corner Cafe"},
        {"REF: AB12", "REF: AB12"},  // nothing left: the input itself
        {"12/31 4422", "4422"},
        {"\u00C9COLE CAF\u00C9", "\u00C9cole Caf\u00E9"},
    };
    for (const auto& [in, out] : tidy) EXPECT_EQ(MoneyNames::tidy(in), out) << in;

    // Categories match whatever their case, and the receipt emoji stands in for those that are
    // empty or unknown.
    std::vector<std::pair<std::string, std::string>> emoji{
        {"  Food & Drink ", "\U0001F354"}, {"travel", "\u2708\uFE0F"}, {"SHOPPING", "\U0001F6CD\uFE0F"},
        {"", "\U0001F9FE"},                {"Rent", "\U0001F9FE"},     {"loan payment", "\U0001F3E6"},
        // Trimmed of blanks, Unicode's too, but not of line breaks.
        {"\u00a0\tTravel\u3000", "\u2708\uFE0F"}, {"travel\n", "\U0001F9FE"},
    };
    for (const auto& [in, out] : emoji) EXPECT_EQ(MoneyNames::emoji(in), out) << in;
}

TEST(MoneyNames, LargeNamesFinish) {
    // A megabyte of text, so that matching which recurses or backtracks for each character would
    // show up as a crash or a stall.
    std::string huge = "REF " + std::string(1 << 20, 'x');
    EXPECT_EQ(MoneyNames::tidy(huge), huge);  // the reference takes everything: the input comes back
    std::string words;
    while (words.size() < (1u << 20)) words += "CORNER  MKT 03/14 ";
    std::string tidied = MoneyNames::tidy(words);
    // Each repeat loses its date and its double blank and becomes "Corner Mkt ", 11 characters
    // long. The first 16 therefore end five letters into the second repeat.
    EXPECT_EQ(tidied.substr(0, 16), "Corner Mkt Corne");
    EXPECT_FALSE(MoneyNames::friendly(std::string(1 << 20, '*'), std::nullopt).empty());
}

TEST(MoneyText, TonesAndAmounts) {
    // Status words match by exact case, so "Overdue" is as unknown as the empty word, and both are
    // quiet. The bands below follow the same rule, with an absent band quiet as well.
    std::vector<std::pair<std::string, MoneyTone>> dues{{"Overdue", MoneyTone::quiet}, {"overdue", MoneyTone::act},
                                                        {"urgent", MoneyTone::act},    {"verify", MoneyTone::look},
                                                        {"soon", MoneyTone::look},     {"ok", MoneyTone::fine},
                                                        {"", MoneyTone::quiet}};
    for (const auto& [status, tone] : dues) EXPECT_EQ(moneyToneOfDue(status), tone) << status;
    std::vector<std::pair<std::optional<std::string>, MoneyTone>> bands{
        {std::nullopt, MoneyTone::quiet}, {"over", MoneyTone::act},  {"critical", MoneyTone::act},
        {"high", MoneyTone::look},        {"moderate", MoneyTone::calm}, {"good", MoneyTone::fine},
        {"Good", MoneyTone::quiet}};
    for (const auto& [band, tone] : bands) EXPECT_EQ(moneyToneOfBand(band), tone) << band.value_or("none");

    // Halves round to the even neighbour: 0.5 goes down to 0, 1.5 up to 2, and 2.5 down to 2. The
    // minus sign stands before the dollar sign.
    std::vector<std::pair<double, std::string>> whole{{0.5, "$0"}, {1.5, "$2"}, {2.5, "$2"}, {1234.56, "$1,235"},
                                                      {-1234.5, "-$1,234"}};
    for (const auto& [amount, text] : whole) EXPECT_EQ(MoneyText::whole(amount), text) << amount;
    // The double nearest to 2.675 lies slightly below it, yet $2.68 is expected: rounding has to
    // start from the shortest decimal form, where it is a tie that goes to the even 8. By the same
    // rule 0.125 goes down to $0.12.
    std::vector<std::pair<double, std::string>> exact{{-12.3, "-$12.30"}, {2.675, "$2.68"}, {1234.5, "$1,234.50"},
                                                      {0.125, "$0.12"},   {1e6, "$1,000,000.00"}};
    for (const auto& [amount, text] : exact) EXPECT_EQ(MoneyText::exact(amount), text) << amount;
}

TEST(MoneyText, Days) {
    struct Case {
        std::optional<std::string> date;
        std::string shortDay;
        std::string weekdayDay;
    };
    // The day is taken as written and the offset isn't applied: 23:30 at -08:00 is already March 6
    // in UTC but stays Mar 5. The date must be in year-month-day form with two-digit months and
    // must exist, so February 30 gives a dash while February 29 of the leap year 2024 is fine.
    std::vector<Case> cases{
        {"2026-03-05T23:30:00-08:00", "Mar 5", "Thu, Mar 5"},
        {"2026-03-05", "Mar 5", "Thu, Mar 5"},
        {"03/05/2026", "\u2014", "\u2014"},
        {"2026-02-30", "\u2014", "\u2014"},
        {"2024-02-29", "Feb 29", "Thu, Feb 29"},
        {"2026-3-05", "\u2014", "\u2014"},
        {"", "\u2014", "\u2014"},
        {std::nullopt, "\u2014", "\u2014"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoneyText::shortDay(c.date), c.shortDay) << c.date.value_or("none");
        EXPECT_EQ(MoneyText::weekdayDay(c.date), c.weekdayDay) << c.date.value_or("none");
    }
    EXPECT_EQ(MoneyText::month("2026-03"), "Mar");
    // A month that can't be read comes back as it was given, where an unreadable day gives a dash.
    EXPECT_EQ(MoneyText::month("March"), "March");
    EXPECT_EQ(MoneyText::month("2026-13"), "2026-13");

    // "Today" needs the two strings to be equal, which is why "soon" matches "soon" but a today
    // with a time added gives "Wed, Mar 4" for the same date. "Yesterday" compares calendar days,
    // so the time doesn't matter there and February 28 comes right before March 1.
    std::vector<std::tuple<std::string, std::string, std::string>> headings{
        {"2026-03-04", "2026-03-05", "Yesterday"},
        {"2026-03-04", "2026-03-05T08:00", "Yesterday"},
        {"2026-03-04", "2026-03-04T08:00", "Wed, Mar 4"},
        {"2026-03-04", "2026-03-04", "Today"},
        {"soon", "soon", "Today"},
        {"2026-02-28", "2026-03-01", "Yesterday"},
        {"2026-03-03", "2026-03-05", "Tue, Mar 3"},
        {"x", "2026-03-05", "\u2014"},
    };
    for (const auto& [day, today, text] : headings) EXPECT_EQ(MoneyText::dayHeading(day, today), text) << day << today;

    // The smallest 64-bit value has no positive counterpart in its own type. Its distance has to
    // be worked out without negating it as a signed number, which would overflow.
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> distances{
        {std::nullopt, "no date"}, {-1, "yesterday"}, {0, "today"}, {1, "tomorrow"}, {2, "in 2 days"},
        {-2, "2 days ago"},       {std::numeric_limits<std::int64_t>::min(), "9223372036854775808 days ago"}};
    for (const auto& [days, text] : distances) EXPECT_EQ(MoneyText::relativeDays(days), text);
}

TEST(MoneyText, Moments) {
    // Passing the locale and zone in makes the expected text independent of the machine. New York
    // is still five hours behind UTC on March 5, so 15:04 becomes 10:04 AM.
    icu::Locale enUS("en_US");
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    std::unique_ptr<icu::TimeZone> newYork(icu::TimeZone::createTimeZone("America/New_York"));
    EXPECT_EQ(MoneyText::moment("2026-03-05T15:04:00.250Z", enUS, *utc), "Thu, Mar 5, 3:04 PM");
    EXPECT_EQ(MoneyText::moment("2026-03-05T15:04:00Z", enUS, *utc), "Thu, Mar 5, 3:04 PM");
    EXPECT_EQ(MoneyText::moment("2026-03-05T15:04:00Z", enUS, *newYork), "Thu, Mar 5, 10:04 AM");
    // Text that isn't a full timestamp comes back unchanged, and so does a date without a time.
    EXPECT_EQ(MoneyText::moment("soon", enUS, *utc), "soon");
    EXPECT_EQ(MoneyText::moment("2026-03-05", enUS, *utc), "2026-03-05");

    // Without a locale and zone: the user's, put back for the tests after this one.
    icu::Locale before = icu::Locale::getDefault();
    // createDefault returns a copy that the caller owns, so it still holds the old zone after the
    // default is replaced.
    std::unique_ptr<icu::TimeZone> zoneBefore(icu::TimeZone::createDefault());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(enUS, status);
    icu::TimeZone::setDefault(*newYork);
    // These are EXPECTs, so a mismatch doesn't leave the test before the old defaults are
    // restored. Switching the zone between the two calls shows that it is looked up on each call
    // and not remembered.
    EXPECT_EQ(MoneyText::moment("2026-03-05T15:04:00Z"), "Thu, Mar 5, 10:04 AM");
    icu::TimeZone::setDefault(*utc);
    EXPECT_EQ(MoneyText::moment("2026-03-05T15:04:00Z"), "Thu, Mar 5, 3:04 PM");
    icu::TimeZone::setDefault(*zoneBefore);
    icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace velto::kit
