#pragma once
// How the apps look: following the system, always light or always dark; saved under "appearance".

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

class AppearanceChoice {
public:
    enum Value { system, light, dark };
    constexpr AppearanceChoice(Value v) : value_(v) {}

    static constexpr std::string_view defaultsKey = "appearance";
    static constexpr std::array<Value, 3> allCases{system, light, dark};

    // Exact words only.
    static std::optional<AppearanceChoice> fromRaw(std::string_view raw);
    // What the defaults hold: "light" and "dark" as they are, anything else (none included) the system's.
    static AppearanceChoice fromSaved(const std::optional<std::string>& saved);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // On a Mac.
    std::string_view title() const;
    // On a phone.
    std::string_view phoneTitle() const;

    constexpr Value value() const { return value_; }
    bool operator==(const AppearanceChoice&) const = default;

private:
    Value value_;
};

}  // namespace velto::kit
