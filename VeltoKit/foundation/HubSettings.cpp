/*
 * Decodes the hub's settings and works out what to show for them: labels, the number a step or a
 * typed text leads to, and the rows a group or a search yields. Values stay text; stepped and
 * clamped parse one, calculate, and give text back. The label and number methods use the fields
 * that HubSetting::read has filled with fallbacks. Among the lookups, setting() points into the
 * settings vector, while rows() and owners() return copies.
 */
#include "VeltoKit/foundation/HubSettings.h"

#include <algorithm>
#include <charconv>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

using platform::json::Obj;

HubSettingChoice HubSettingChoice::read(const Obj& o) {
    return {o.required<std::string>("value"), o.required<std::string>("label")};
}

HubSettingGroup HubSettingGroup::read(const Obj& o) {
    return {o.required<std::string>("id"), o.required<std::string>("title"), o.required<std::string>("footer")};
}

HubSetting::Owner HubSetting::Owner::read(const Obj& o) {
    return {o.required<std::string>("id"), o.required<std::string>("name"), o.optional<std::string>("chatId")};
}

HubSetting::Condition HubSetting::Condition::read(const Obj& o) {
    return {o.required<std::string>("key"), o.required<std::string>("is")};
}

HubSetting HubSetting::read(const Obj& o) {
    HubSetting s;
    s.scope = o.required<std::string>("scope");
    s.key = o.required<std::string>("key");
    s.group = o.lenient<std::string>("group", "");
    s.kind = HubSettingKind::fromRaw(o.lenient<std::string>("type", ""));
    // The key has to be read before this, as it stands in for a missing title. In the same way
    // label and defaultLabel below fall back on the value and the default read ahead of them.
    s.title = o.lenient<std::string>("title", s.key);
    s.help = o.lenient<std::string>("help", "");
    s.symbol = o.lenient<std::string>("symbol", "gearshape");
    s.choices = o.lenientList<HubSettingChoice>("choices");
    s.defaultValue = o.lenient<std::string>("default", "");
    // An empty value still counts as known. Without a value, valueKnown stays false, which makes
    // number() and flag() answer none instead of reading the empty text.
    if (auto v = o.lenient<std::string>("value")) {
        s.value = *v;
        s.valueKnown = true;
        s.label = o.lenient<std::string>("label", s.value);
    } else {
        s.label = "Unknown";
    }
    s.defaultLabel = o.lenient<std::string>("defaultLabel", s.defaultValue);
    s.changed = o.lenient<bool>("changed", false);
    s.stored = o.lenient<std::string>("stored");
    s.unknown = o.lenient<bool>("unknown", false);
    s.seq = o.lenient<int64_t>("seq", 0);
    s.owner = o.lenient<Owner>("owner");
    s.when = o.lenient<Condition>("when");
    s.min = o.lenient<int64_t>("min");
    s.max = o.lenient<int64_t>("max");
    // A step of 0 or less becomes 1. clamped divides by the step, so a zero must not get past this
    // point.
    s.step = std::max<int64_t>(1, o.lenient<int64_t>("step", 1));
    s.unit = o.lenient<std::string>("unit");
    s.advanced = o.lenient<bool>("advanced", false);
    s.prose = o.lenient<bool>("prose", false);
    s.textMax = o.lenient<int64_t>("textMax");
    return s;
}

HubSettings HubSettings::read(const Obj& o) {
    return {o.lenientList<HubSettingGroup>("groups"), o.lenientList<HubSetting>("settings"), o.lenient<int64_t>("seq", 0)};
}

}  // namespace velto::kit

namespace velto::kit {

namespace {

// An optional sign and decimal digits only, within 64 bits.
std::optional<int64_t> numberText(std::string_view text) { return platform::readInteger(text); }

// The 128-bit integer is a GNU extension, and __extension__ keeps pedantic builds from warning
// about it.
__extension__ using Wide = __int128;

// The upper bound is applied last, so crossed bounds give highest: between(5, 10, 3) is 3.
int64_t between(int64_t x, int64_t lowest, int64_t highest) { return std::min(std::max(x, lowest), highest); }

// rangeWords, stepped and clamped check this first, which is what lets them dereference min and
// max.
bool isBoundedNumber(const HubSetting& s) { return s.kind.kind() == HubSettingKind::Case::number && s.min && s.max; }

}  // namespace

bool HubSetting::canChange() const {
    if (kind.kind() == HubSettingKind::Case::unknown) return false;
    if (kind.kind() == HubSettingKind::Case::number) return min && max;
    return true;
}

int64_t HubSetting::longestText() const { return textMax.value_or(100); }

std::optional<std::string> HubSetting::rangeWords() const {
    if (!isBoundedNumber(*this)) return std::nullopt;
    std::string words = std::to_string(*min) + " to " + std::to_string(*max);
    if (unit) words += " " + *unit;
    return words;
}

std::string HubSetting::labelFor(std::string_view v) const {
    // The hub's own labels come first, compared as exact text, so "01" doesn't take the label of
    // "1". When the value isn't known it is empty, and an empty v then gives "Unknown".
    if (v == value) return label;
    if (v == defaultValue) return defaultLabel;
    switch (kind.kind()) {
        case HubSettingKind::Case::number: {
            if (!unit) return std::string(v);
            std::string shown = *unit;
            // Only the exact text "1" drops the final s: with the unit "minutes", "1" gives "1
            // minute" and "5" gives "5 minutes".
            if (v == "1" && shown.ends_with('s')) shown.pop_back();
            return std::string(v) + " " + shown;
        }
        case HubSettingKind::Case::boolean: return v == "true" ? "On" : "Off";
        default:
            // Text, times and unknown kinds come here as well as choices; a value that no choice
            // lists is shown as it stands.
            for (const auto& choice : choices)
                if (choice.value == v) return choice.label;
            return std::string(v);
    }
}

std::optional<std::string> HubSetting::stepped(std::string_view v, int64_t steps) const {
    if (!isBoundedNumber(*this)) return std::nullopt;
    auto start = numberText(v);
    if (!start) return std::nullopt;
    // Worked in 128 bits, where no sum of two 64-bit products can overflow; the bounds then hold the
    // true sum.
    Wide x = Wide(*start) + Wide(steps) * Wide(step);
    // Bounding comes before narrowing, so the cast gets a number that fits 64 bits. From "10", -3
    // steps of 5 make -5, which a min of 0 raises to "0". The start isn't moved onto the grid
    // first, unlike in clamped.
    return std::to_string(static_cast<int64_t>(std::min<Wide>(std::max<Wide>(x, *min), *max)));
}

std::optional<std::string> HubSetting::clamped(std::string_view v) const {
    if (!isBoundedNumber(*this)) return std::nullopt;
    auto typed = numberText(platform::trimBlanks(v));
    if (!typed) return std::nullopt;
    // Bounds first, then the grid, because the division below drops the remainder. With min 5, max
    // 60 and step 10, "38" is 33 above min, keeps 30 of it and gives "35". "99" is cut to 60 and
    // then gives "55", so max itself is reached only when it lies on the grid.
    int64_t x = between(*typed, *min, *max);
    // Worked in 128 bits: x - min reaches past 64 bits for far-apart bounds.
    Wide offset = (Wide(x) - Wide(*min)) / Wide(step) * Wide(step);
    return std::to_string(static_cast<int64_t>(Wide(*min) + offset));
}

namespace {

// Shared by matches and groupMatches. The finder is passed in ready-made, so that a search over
// many settings builds it once.
bool settingFound(const HubSetting& s, const platform::CaseInsensitiveFinder& finder, std::string_view groupTitle) {
    for (std::string_view field : {std::string_view(s.title), std::string_view(s.help),
                                   s.owner ? std::string_view(s.owner->name) : std::string_view(), groupTitle})
        if (finder.foundIn(field)) return true;
    return false;
}

}  // namespace

bool HubSetting::matches(std::string_view query, std::string_view groupTitle, const char* locale) const {
    auto q = platform::trimBlanks(query);
    if (q.empty()) return true;
    return settingFound(*this, platform::CaseInsensitiveFinder(q, locale, true), groupTitle);
}

// The pointer leads into the settings vector, so it must not outlive this object or a change to
// that vector. It is null when nothing matches.
const HubSetting* HubSettings::setting(std::string_view key, std::string_view scope) const {
    for (const auto& s : settings)
        if (s.key == key && s.scope == scope) return &s;
    return nullptr;
}

std::optional<int64_t> HubSettings::number(std::string_view key, std::string_view scope) const {
    const HubSetting* s = setting(key, scope);
    // None stands for a missing setting, a value that isn't known, or, from the next line, text
    // that isn't a whole number.
    if (!s || !s->valueKnown) return std::nullopt;
    return numberText(s->value);
}

std::optional<bool> HubSettings::flag(std::string_view key, std::string_view scope) const {
    const HubSetting* s = setting(key, scope);
    if (!s || !s->valueKnown) return std::nullopt;
    return s->value == "true";
}

bool HubSettings::startRightAway() const { return flag(startRightAwayKey, "hub").value_or(false); }

std::vector<HubSetting> HubSettings::rows(std::string_view group, const ValueOf& value) const {
    std::vector<HubSetting> out;
    for (const auto& s : settings) {
        if (s.group != group) continue;
        if (s.when) {
            // The other setting is looked up in this row's own scope, and a row whose condition
            // names an absent setting is left out. The compared value comes from the caller's
            // function, not from other->value, so it may differ from what the hub sent. That
            // function is called only here, and an empty one would throw.
            const HubSetting* other = setting(s.when->key, s.scope);
            if (!other || value(*other) != s.when->is) continue;
        }
        out.push_back(s);
    }
    return out;
}

bool HubSettings::groupMatches(std::string_view group, std::string_view query, const char* locale) const {
    // Stays empty for a group id that isn't listed; the group's settings can still match by their
    // own fields.
    std::string_view title;
    for (const auto& g : groups)
        if (g.id == group) {
            title = g.title;
            break;
        }
    auto q = platform::trimBlanks(query);
    // Built once for the whole loop. With a blank query it is never asked, since q.empty() is
    // tested before settingFound.
    const platform::CaseInsensitiveFinder finder(q, locale, true);
    for (const auto& s : settings)
        if (s.group == group && (q.empty() || settingFound(s, finder, title))) return true;
    return false;
}

std::vector<HubSettings::OwnerRows> HubSettings::owners(std::string_view group) const {
    std::vector<OwnerRows> out;
    for (const auto& s : settings) {
        if (s.group != group || !s.owner) continue;
        // Owners are the same only when id, name and chatId all agree, so one id under two names
        // makes two entries. Settings owned by A, B and A give A with two rows, then B with one.
        auto entry = std::find_if(out.begin(), out.end(), [&](const OwnerRows& o) { return o.owner == *s.owner; });
        if (entry == out.end())
            out.push_back({*s.owner, {s}});
        else
            entry->rows.push_back(s);
    }
    return out;
}

int64_t HubSettings::changedCount() const {
    // Relies on the hub's changed flag instead of comparing values with defaults, and counts
    // across all groups, including rows that a condition would hide.
    return std::count_if(settings.begin(), settings.end(), [](const HubSetting& s) { return s.changed; });
}

HubSettingChange HubSettingChange::read(const Obj& o) {
    // The values are matched to the members by position, so this order must follow the struct's;
    // swapping the two labels would still compile. Unlike a setting, a change has no fallbacks,
    // and one unreadable field fails the whole entry.
    return {o.required<std::string>("id"),          o.required<int64_t>("seq"),
            o.required<std::string>("scope"),       o.required<std::string>("key"),
            o.required<std::string>("title"),       o.required<std::string>("beforeLabel"),
            o.required<std::string>("afterLabel"),  o.required<std::string>("by"),
            o.required<std::string>("source"),      o.required<platform::Date>("at"),
            o.required<bool>("canUndo")};
}

HubSettingHistory HubSettingHistory::read(const Obj& o) { return {o.lenientList<HubSettingChange>("changes")}; }

}  // namespace velto::kit
