/*
 * Pairs login items with apps through a simplified name, and gathers and words the changes of one
 * machine's things. The DeviceApps constructor and app() both pass names through appKey, so
 * differently punctuated names meet in the map. changes compares exact names instead.
 */
#include "VeltoKit/computers/DeviceApps.h"

#include <algorithm>
#include <set>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "VeltoKit/computers/DeviceGroups.h"

namespace velto::kit {

using status::Change;
using status::Check;
using status::HubState;

std::string appKey(std::string_view name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    text.toLower(icu::Locale::getRoot());
    static const icu::UnicodeString ending(u" at login");
    if (text.endsWith(ending)) text.truncate(text.length() - ending.length());
    icu::UnicodeString kept;
    bool keptLast = false;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        const auto mask = U_GET_GC_MASK(c);
        // A mark goes with the letter or number it sits on.
        if ((mask & (U_GC_L_MASK | U_GC_N_MASK)) || (keptLast && (mask & U_GC_M_MASK))) {
            kept.append(c);
            keptLast = true;
        } else {
            keptLast = false;
        }
        // A character outside the basic plane takes two UTF-16 units. Stepping by one would meet
        // it again at its second unit and keep it twice.
        i += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

DeviceApps::DeviceApps(const std::vector<Check>& checks) {
    for (const auto& check : checks)
        if (check.appId && tile(check) == "tool") byName.try_emplace(appKey(check.name), check);
}

std::optional<Check> DeviceApps::app(const Check& loginItem) const {
    auto at = byName.find(appKey(loginItem.name));
    if (at == byName.end()) return std::nullopt;
    return at->second;
}

std::vector<Change> changes(const status::Status& status, std::string_view machine) {
    std::set<std::string, std::less<>> names;
    for (const auto& check : status.checks)
        if (check.machine == machine) names.insert(check.name);
    std::vector<Change> out;
    for (const auto& change : status.changes)
        if (names.count(change.name)) out.push_back(change);
    std::stable_sort(out.begin(), out.end(), [](const Change& a, const Change& b) {
        // A dated change goes before an undated one, and two undated ones count as equal, as a
        // sort's comparison must have it. The stable sort leaves equals in the snapshot's order.
        if (!a.at || !b.at) return a.at.has_value() && !b.at.has_value();
        return *a.at > *b.at;
    });
    return out;
}

std::string_view words(const Change& change) {
    switch (change.state) {
    case HubState::ok: return "Came back";
    case HubState::down: return "Went offline";
    case HubState::off: return "Off";
    case HubState::resting:
    case HubState::unknown: return "Changed";
    }
    return "Changed";
}

}  // namespace velto::kit
