/*
 * Maps each chat grouping to its stored word and back, with newest as the fallback for unusable
 * settings.
 */
#include "VeltoKit/devices/PhoneChatGrouping.h"

namespace velto::kit {

std::string_view rawValue(PhoneChatGrouping grouping) {
    switch (grouping) {
    case PhoneChatGrouping::newest: return "newest";
    case PhoneChatGrouping::project: return "project";
    case PhoneChatGrouping::bot: return "bot";
    case PhoneChatGrouping::day: return "day";
    }
    return "newest";
}

std::optional<PhoneChatGrouping> phoneChatGroupingFromRaw(std::string_view text) {
    // Searches through rawValue(), so the words are spelled once; a grouping left out of the array
    // would never be read back.
    for (PhoneChatGrouping g : allPhoneChatGroupings)
        if (rawValue(g) == text) return g;
    return std::nullopt;
}

PhoneChatGrouping phoneChatGroupingFromSaved(std::optional<std::string_view> text) {
    if (!text) return PhoneChatGrouping::newest;
    return phoneChatGroupingFromRaw(*text).value_or(PhoneChatGrouping::newest);
}

}  // namespace velto::kit
