#pragma once
// The hub's settings as it describes them to its clients; only ever read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

class HubSettingKind {
public:
    enum class Case { boolean, choice, number, text, time, unknown };
    static HubSettingKind fromRaw(std::string_view text) {
        if (text == "bool") return {Case::boolean, {}};
        if (text == "choice") return {Case::choice, {}};
        if (text == "number") return {Case::number, {}};
        if (text == "text") return {Case::text, {}};
        if (text == "time") return {Case::time, {}};
        return {Case::unknown, std::string(text)};
    }
    Case kind() const { return case_; }
    const std::string& unknownText() const { return text_; }
    bool operator==(const HubSettingKind&) const = default;

private:
    HubSettingKind(Case c, std::string t) : case_(c), text_(std::move(t)) {}
    Case case_;
    std::string text_;
};

struct HubSettingChoice {
    std::string value;
    std::string label;

    static HubSettingChoice read(const platform::json::Obj& o);
    bool operator==(const HubSettingChoice&) const = default;
};

struct HubSettingGroup {
    std::string id;
    std::string title;
    std::string footer;

    static HubSettingGroup read(const platform::json::Obj& o);
    bool operator==(const HubSettingGroup&) const = default;
};

struct HubSetting {
    struct Owner {
        std::string id;
        std::string name;
        std::optional<std::string> chatId;
        static Owner read(const platform::json::Obj& o);
        bool operator==(const Owner&) const = default;
    };
    struct Condition {
        std::string key;
        std::string is;
        static Condition read(const platform::json::Obj& o);
        bool operator==(const Condition&) const = default;
    };

    std::string scope;
    std::string key;
    std::string group;
    HubSettingKind kind = HubSettingKind::fromRaw("");
    std::string title;
    std::string help;
    std::string symbol = "gearshape";
    std::vector<HubSettingChoice> choices;
    std::string defaultValue;
    std::string value;
    bool valueKnown = false;
    std::string label;
    std::string defaultLabel;
    bool changed = false;
    std::optional<std::string> stored;
    bool unknown = false;
    int64_t seq = 0;
    std::optional<Owner> owner;
    std::optional<Condition> when;
    std::optional<int64_t> min;
    std::optional<int64_t> max;
    int64_t step = 1;
    std::optional<std::string> unit;
    bool advanced = false;
    bool prose = false;
    std::optional<int64_t> textMax;

    // The scope, a space and the key.
    std::string id() const { return scope + " " + key; }

    // Whether the user may change it: never an unknown kind, nor a number without both bounds.
    bool canChange() const;
    // textMax, else 100.
    int64_t longestText() const;
    // "min to max" and the unit, for a number with both bounds.
    std::optional<std::string> rangeWords() const;
    // The words to show for a value.
    std::string labelFor(std::string_view value) const;
    // The value moved by `steps` steps, held between the bounds; none unless a bounded number.
    std::optional<std::string> stepped(std::string_view value, int64_t steps) const;
    // A typed value brought into the bounds and down onto the grid of steps from min.
    std::optional<std::string> clamped(std::string_view value) const;
    // Whether the search (blanks trimmed; empty matches) is in the title, help, owner's name or group
    // title, ignoring case and accents, in the user's locale unless one is named.
    bool matches(std::string_view query, std::string_view groupTitle, const char* locale = nullptr) const;

    // Fails only without a text scope and key; every other key falls back on its own.
    static HubSetting read(const platform::json::Obj& o);
    bool operator==(const HubSetting&) const = default;
};

struct HubSettings {
    std::vector<HubSettingGroup> groups;
    std::vector<HubSetting> settings;
    int64_t seq = 0;

    static constexpr std::string_view startRightAwayKey = "board.startRightAway";

    // The first setting with this key in this scope.
    const HubSetting* setting(std::string_view key, std::string_view scope) const;
    // A known value read as a whole number.
    std::optional<int64_t> number(std::string_view key, std::string_view scope) const;
    // A known value: true exactly for "true".
    std::optional<bool> flag(std::string_view key, std::string_view scope) const;
    bool startRightAway() const;

    using ValueOf = std::function<std::string(const HubSetting&)>;
    // The group's settings whose condition, if any, holds for the values `value` gives.
    std::vector<HubSetting> rows(std::string_view group, const ValueOf& value) const;
    // Whether any setting of the group answers the search; never for a group without settings.
    bool groupMatches(std::string_view group, std::string_view query, const char* locale = nullptr) const;

    struct OwnerRows {
        HubSetting::Owner owner;
        std::vector<HubSetting> rows;
        bool operator==(const OwnerRows&) const = default;
    };
    // The group's owned settings under their owners, owners in the order of their first setting.
    std::vector<OwnerRows> owners(std::string_view group) const;
    int64_t changedCount() const;

    static HubSettings read(const platform::json::Obj& o);
    bool operator==(const HubSettings&) const = default;
};

// One recorded change, as the hub's history lists it.
struct HubSettingChange {
    std::string id;
    int64_t seq = 0;
    std::string scope;
    std::string key;
    std::string title;
    std::string beforeLabel;
    std::string afterLabel;
    std::string by;
    std::string source;
    platform::Date at;
    bool canUndo = false;

    // "before → after".
    std::string words() const { return beforeLabel + " \u2192 " + afterLabel; }

    static HubSettingChange read(const platform::json::Obj& o);
    bool operator==(const HubSettingChange&) const = default;
};

struct HubSettingHistory {
    std::vector<HubSettingChange> changes;

    static HubSettingHistory read(const platform::json::Obj& o);
    bool operator==(const HubSettingHistory&) const = default;
};

}  // namespace velto::kit
