/*
 * Turns a start tab into its stored word and its label, and a stored word back into a tab, through
 * one table indexed by the enum's value. Matching is exact; the saved-setting reader falls back to
 * `last` where the raw reader gives none.
 */
#include "VeltoKit/devices/PhoneStartTab.h"

namespace velto::kit {

namespace {

struct TabWords {
    std::string_view raw, title;
};

// Rows must stand in the enum's order, since the value is the index: `inbox` is 2 and reads the
// third row.
constexpr std::array<TabWords, 7> tabWords{{{"last", "Where I left off"},
                                            {"chats", "Chats"},
                                            {"inbox", "Inbox"},
                                            {"tasks", "Tasks"},
                                            {"projects", "Projects"},
                                            {"computers", "Computers"},
                                            {"money", "Money"}}};

}  // namespace

std::string_view rawValue(PhoneStartTab tab) { return tabWords[static_cast<std::size_t>(tab)].raw; }
std::string_view title(PhoneStartTab tab) { return tabWords[static_cast<std::size_t>(tab)].title; }

std::optional<PhoneStartTab> phoneStartTabFromRaw(std::string_view text) {
    for (PhoneStartTab tab : allPhoneStartTabs)
        if (rawValue(tab) == text) return tab;
    return std::nullopt;
}

PhoneStartTab phoneStartTabFromSaved(std::optional<std::string_view> text) {
    if (!text) return PhoneStartTab::last;
    return phoneStartTabFromRaw(*text).value_or(PhoneStartTab::last);
}

}  // namespace velto::kit
