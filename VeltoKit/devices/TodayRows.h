#pragma once
// How many rows the phone's Today screen shows, and the lock-screen cards switch.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velto::kit {

enum class TodayRows { asNow = 0, five = 5, ten = 10 };
inline constexpr std::array<TodayRows, 3> allTodayRows{TodayRows::asNow, TodayRows::five, TodayRows::ten};

// The raw number, also its id: 0, 5, 10.
constexpr std::int64_t rawValue(TodayRows rows) { return static_cast<std::int64_t>(rows); }
constexpr std::optional<TodayRows> todayRowsFromRaw(std::int64_t number) {
    for (TodayRows rows : allTodayRows)
        if (rawValue(rows) == number) return rows;
    return std::nullopt;
}
// Every number but 5 and 10 reads as now.
constexpr TodayRows todayRowsFromSaved(std::int64_t number) { return todayRowsFromRaw(number).value_or(TodayRows::asNow); }
// Rows shown: 3, 5, 10.
constexpr std::int64_t count(TodayRows rows) { return rows == TodayRows::asNow ? 3 : rawValue(rows); }
constexpr std::string_view title(TodayRows rows) {
    switch (rows) {
    case TodayRows::asNow: return "As now (3)";
    case TodayRows::five: return "5";
    case TodayRows::ten: return "10";
    }
    return "As now (3)";
}

enum class CardsSwitch { on, turningOff, off };

// From the two stored flags: on wins; off only once switching off was confirmed.
constexpr CardsSwitch cardsSwitch(bool on, bool confirmedOff) {
    if (on) return CardsSwitch::on;
    return confirmedOff ? CardsSwitch::off : CardsSwitch::turningOff;
}
constexpr std::string_view words(CardsSwitch state) {
    switch (state) {
    case CardsSwitch::on: return "On";
    case CardsSwitch::turningOff: return "Turning off\u2026";
    case CardsSwitch::off: return "Off";
    }
    return "On";
}

}  // namespace velto::kit
