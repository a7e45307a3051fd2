#pragma once
// The state of away-from-home access as the set-up tool and the hub report it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit::setup {

// The way the hub is reached from away; any text but the four is custom.
struct AwayKind {
    enum Value { off, tailscale, cloudflare, custom };
    Value value = off;
    constexpr AwayKind(Value v = off) : value(v) {}

    static const std::array<AwayKind, 4> allCases;
    static AwayKind fromText(std::string_view text);
    std::string_view rawValue() const;
    std::string_view title() const;
    std::string_view shortTitle() const;
    std::string_view line() const;
    std::string_view symbol() const;

    static AwayKind read(const platform::json::Val& v);
    bool operator==(const AwayKind&) const = default;
};

// The answer of one check; unknown texts are unknown.
struct AwayCheckState {
    enum Value { yes, no, waiting, unknown };
    Value value = unknown;
    constexpr AwayCheckState(Value v = unknown) : value(v) {}

    static std::optional<AwayCheckState> exactly(std::string_view text);
    std::string_view rawValue() const;
    std::string_view word() const;

    static AwayCheckState read(const platform::json::Val& v);
    bool operator==(const AwayCheckState&) const = default;
};

// Where the away address comes from; unknown texts are none.
struct AwaySource {
    enum Value { setting, settingsFile, none };
    Value value = none;
    constexpr AwaySource(Value v = none) : value(v) {}

    std::string_view rawValue() const;
    static AwaySource read(const platform::json::Val& v);
    bool operator==(const AwaySource&) const = default;
};

struct AwayCheck {
    static constexpr std::string_view phoneAway = "phoneAway";
    static constexpr std::string_view answersHere = "answersHere";

    std::string id;
    std::string title;
    AwayCheckState state;
    std::string detail;
    std::optional<platform::Date> at;

    static AwayCheck read(const platform::json::Obj& o);
    bool operator==(const AwayCheck&) const = default;
};

struct AwayPhone {
    std::string device;
    platform::Date at;
    bool homeFailed = false;

    static AwayPhone read(const platform::json::Obj& o);
    bool operator==(const AwayPhone&) const = default;
};

struct AwayStatus {
    AwayKind kind;
    std::optional<std::string> address;
    AwaySource source;
    bool managed = false;
    AwayCheckState working;
    std::vector<AwayCheck> checks;
    std::optional<AwayPhone> phone;
    std::optional<platform::Date> checkedAt;

    std::string summary() const;
    std::optional<std::string> shownAddress() const;
    std::optional<AwayCheck> phoneCheck() const;
    bool needsFix() const { return kind != AwayKind::off && working == AwayCheckState::no; }

    // Field by field: whatever is missing or unreadable takes its default; only a non-object fails.
    static AwayStatus read(const platform::json::Obj& o);
    bool operator==(const AwayStatus&) const = default;
};

}  // namespace velto::kit::setup
