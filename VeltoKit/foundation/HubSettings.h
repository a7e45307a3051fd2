#pragma once
// The hub's settings as it describes them to its clients; only ever read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Json.h"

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

    // Fails only without a text scope and key; every other key falls back on its own.
    static HubSetting read(const platform::json::Obj& o);
    bool operator==(const HubSetting&) const = default;
};

struct HubSettings {
    std::vector<HubSettingGroup> groups;
    std::vector<HubSetting> settings;
    int64_t seq = 0;

    static HubSettings read(const platform::json::Obj& o);
    bool operator==(const HubSettings&) const = default;
};

}  // namespace velto::kit
