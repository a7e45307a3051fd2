#pragma once
// How the phone's chat list is grouped, as its own setting keeps it.

#include <array>
#include <optional>
#include <string_view>

namespace velto::kit {

enum class PhoneChatGrouping { newest, project, bot, day };

inline constexpr std::array<PhoneChatGrouping, 4> allPhoneChatGroupings{
    PhoneChatGrouping::newest, PhoneChatGrouping::project, PhoneChatGrouping::bot, PhoneChatGrouping::day};

// "newest", "project", "bot", "day"; also its id.
std::string_view rawValue(PhoneChatGrouping grouping);
// Exact match, else none.
std::optional<PhoneChatGrouping> phoneChatGroupingFromRaw(std::string_view text);
// The stored form read back: newest when nothing or something else is stored.
PhoneChatGrouping phoneChatGroupingFromSaved(std::optional<std::string_view> text);

}  // namespace velto::kit
