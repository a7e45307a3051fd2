#pragma once
// The tab the phone app opens on, as its own setting keeps it.

#include <array>
#include <optional>
#include <string_view>

namespace velto::kit {

enum class PhoneStartTab { last, chats, inbox, tasks, projects, computers, money };

inline constexpr std::array<PhoneStartTab, 7> allPhoneStartTabs{
    PhoneStartTab::last,     PhoneStartTab::chats,     PhoneStartTab::inbox, PhoneStartTab::tasks,
    PhoneStartTab::projects, PhoneStartTab::computers, PhoneStartTab::money};

// Also its id.
std::string_view rawValue(PhoneStartTab tab);
std::optional<PhoneStartTab> phoneStartTabFromRaw(std::string_view text);
// "Where I left off", "Chats", ...
std::string_view title(PhoneStartTab tab);
// Where I left off when nothing or something else is stored.
PhoneStartTab phoneStartTabFromSaved(std::optional<std::string_view> text);

}  // namespace velto::kit
