#pragma once
// The hub's set-up checklist and the rules a client shows it by: counts, the next step, badge, card,
// each step's word, button and link, and two corrections from what only this client knows.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/approvals/Permissions.h"

namespace velto::kit::setup {

// A word the kit doesn't know reads as unknown, so a newer hub never makes the list unreadable.
struct SetupState {
    enum Value { done, notYet, unknown };
    Value value = unknown;
    constexpr SetupState(Value v = unknown) : value(v) {}

    std::string_view rawValue() const;
    // Exactly "done", "not-yet" or "unknown".
    static std::optional<SetupState> fromRaw(std::string_view text);
    static SetupState read(const platform::json::Val& v);
    bool operator==(const SetupState&) const = default;
};

struct SetupPlace {
    std::string screen;
    std::optional<std::string> section;

    static SetupPlace read(const platform::json::Obj& o);
    bool operator==(const SetupPlace&) const = default;
};

struct SetupStep {
    std::string id;
    std::string title;
    SetupState state;
    std::string label;
    std::string detail;
    std::string next;
    std::optional<SetupPlace> open;
    bool available = true;
    bool optional = false;

    static SetupStep read(const platform::json::Obj& o);
    bool operator==(const SetupStep&) const = default;
};

struct SetupChecklist {
    std::vector<SetupStep> steps;
    std::optional<std::string> nextStep;

    static SetupChecklist read(const platform::json::Obj& o);
    bool operator==(const SetupChecklist&) const = default;
};

struct FirstRun {
    static constexpr std::string_view hiddenKey = "firstRun.hidden";
    static const std::string& connectAway();

    struct Progress {
        int done = 0;
        int total = 0;
        bool operator==(const Progress&) const = default;
    };

    static std::vector<SetupStep> needed(const SetupChecklist& checklist);
    static std::vector<SetupStep> left(const SetupChecklist& checklist);
    static Progress progress(const SetupChecklist& checklist);
    static std::string summary(const SetupChecklist& checklist);
    static std::optional<std::string> badge(const std::optional<SetupChecklist>& checklist);
    static bool showsSidebarRow(const std::optional<SetupChecklist>& checklist);
    static bool showsCard(const std::optional<SetupChecklist>& checklist, bool hidden);
    static std::optional<SetupStep> next(const SetupChecklist& checklist);

    // A hub that says the bot step is done while this client knows of no bot.
    static SetupChecklist requiringBot(SetupChecklist checklist, std::optional<bool> hasBot);
    // The alerts step filled in from this Mac's notification permission, made optional.
    static SetupChecklist knowingAlerts(SetupChecklist checklist, std::optional<PermissionStatus> status);

    static std::optional<PermissionKind> permission(const SetupStep& step);
    static std::string word(const SetupStep& step);
    static bool hasButton(const SetupStep& step, std::optional<PermissionStatus> status);
    static std::string buttonTitle(const SetupStep& step, std::optional<PermissionStatus> status);
    static std::optional<std::string> link(const SetupStep& step);
    // The section itself when it is one of the settings groups' slugs.
    static std::optional<std::string> settingsGroup(std::string_view section);
};

}  // namespace velto::kit::setup
