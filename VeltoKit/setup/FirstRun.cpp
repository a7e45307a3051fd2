/*
 * Decodes a set-up checklist and derives from it what the screens show: counts, badge, next step,
 * button words and links. The steps that aren't optional form the basis of the counts, and left
 * narrows them to those the user can act on now. The badge, the sidebar row, the card and the next
 * step all depend on left, so they vanish together. requiringBot and knowingAlerts return a
 * corrected checklist, so they have to run before anything is counted from it.
 */
#include "VeltoKit/setup/FirstRun.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/net/Url.h"
#include "VeltoKit/discovery/SettingsPane.h"

namespace velto::kit::setup {

using platform::json::Obj;

std::string_view SetupState::rawValue() const {
    switch (value) {
    case done: return "done";
    case notYet: return "not-yet";
    case unknown: return "unknown";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

std::optional<SetupState> SetupState::fromRaw(std::string_view text) {
    // Compares through rawValue, so the words are spelled in one place. The match is exact, case
    // included.
    for (auto state : {done, notYet, unknown})
        if (SetupState(state).rawValue() == text) return SetupState(state);
    return std::nullopt;
}

SetupPlace SetupPlace::read(const Obj& o) {
    return SetupPlace{o.required<std::string>("screen"), o.optional<std::string>("section")};
}

SetupStep SetupStep::read(const Obj& o) {
    return SetupStep{o.required<std::string>("id"),     o.required<std::string>("title"),
                     o.required<SetupState>("state"),   o.required<std::string>("label"),
                     o.required<std::string>("detail"), o.required<std::string>("next"),
                     o.optional<SetupPlace>("open"),    o.required<bool>("available"),
                     o.required<bool>("optional")};
}

SetupChecklist SetupChecklist::read(const Obj& o) {
    return SetupChecklist{o.required<std::vector<SetupStep>>("steps"), o.optional<std::string>("nextStep")};
}

const std::string& FirstRun::connectAway() {
    static const std::string link = "velto-connect://away";
    return link;
}

std::vector<SetupStep> FirstRun::needed(const SetupChecklist& checklist) {
    std::vector<SetupStep> out;
    std::copy_if(checklist.steps.begin(), checklist.steps.end(), std::back_inserter(out),
                 [](const SetupStep& s) { return !s.optional; });
    return out;
}

std::vector<SetupStep> FirstRun::left(const SetupChecklist& checklist) {
    auto out = needed(checklist);
    // Unknown and unavailable steps aren't left, though progress still counts them in its total.
    // With four needed steps, two done, one unknown and one open, the badge reads "2/4"; once the
    // open one is done, the badge goes away at three of four.
    std::erase_if(out, [](const SetupStep& s) { return !(s.state == SetupState::notYet && s.available); });
    return out;
}

FirstRun::Progress FirstRun::progress(const SetupChecklist& checklist) {
    // Optional steps count on neither side, so finishing one doesn't move the numbers.
    auto steps = needed(checklist);
    auto done = std::count_if(steps.begin(), steps.end(), [](const SetupStep& s) { return s.state == SetupState::done; });
    return Progress{static_cast<int>(done), static_cast<int>(steps.size())};
}

std::string FirstRun::summary(const SetupChecklist& checklist) {
    auto p = progress(checklist);
    return std::to_string(p.done) + " of " + std::to_string(p.total) + " done";
}

std::optional<std::string> FirstRun::badge(const std::optional<SetupChecklist>& checklist) {
    if (!checklist || left(*checklist).empty()) return std::nullopt;
    auto p = progress(*checklist);
    return std::to_string(p.done) + "/" + std::to_string(p.total);
}

bool FirstRun::showsSidebarRow(const std::optional<SetupChecklist>& checklist) {
    return checklist && !left(*checklist).empty();
}

bool FirstRun::showsCard(const std::optional<SetupChecklist>& checklist, bool hidden) {
    return !hidden && showsSidebarRow(checklist);
}

std::optional<SetupStep> FirstRun::next(const SetupChecklist& checklist) {
    auto steps = left(checklist);
    if (steps.empty()) return std::nullopt;
    // The checklist's own choice holds only while that step is still left. If it is done,
    // optional, unavailable or not in the list, the first step left in list order is taken.
    if (checklist.nextStep)
        for (const auto& step : steps)
            if (step.id == *checklist.nextStep) return step;
    return steps.front();
}

SetupChecklist FirstRun::requiringBot(SetupChecklist checklist, std::optional<bool> hasBot) {
    // No value means it isn't known whether a bot exists, and then the checklist stands as it
    // came.
    if (!hasBot || *hasBot) return checklist;
    // Only a step marked done is contradicted; one that is already notYet or unknown keeps its own
    // words.
    auto it = std::find_if(checklist.steps.begin(), checklist.steps.end(),
                           [](const SetupStep& s) { return s.id == "bot" && s.state == SetupState::done; });
    // The new step is built in full before it is assigned, so it can still read the old id, title
    // and place through the iterator.
    if (it == checklist.steps.end()) return checklist;
    *it = SetupStep{it->id,
                    it->title,
                    SetupState::notYet,
                    "Not yet",
                    "No bot has been made yet.",
                    "Make a bot to start chatting.",
                    it->open ? it->open : SetupPlace{"bots", std::nullopt},
                    true,
                    it->optional};
    // Fills in a missing next step only. A different step named there stays, and next still
    // prefers it while it is left.
    if (!checklist.nextStep) checklist.nextStep = "bot";
    return checklist;
}

SetupChecklist FirstRun::knowingAlerts(SetupChecklist checklist, std::optional<PermissionStatus> status) {
    if (!status) return checklist;
    // Only an unknown state is filled in from this Mac's permission; a checklist that already says
    // done or notYet wins.
    auto it = std::find_if(checklist.steps.begin(), checklist.steps.end(),
                           [](const SetupStep& s) { return s.id == "alerts" && s.state == SetupState::unknown; });
    if (it == checklist.steps.end()) return checklist;
    struct Words {
        SetupState state;
        std::string_view label, detail, next;
    };
    // The views point at string literals, so they stay valid until they are copied into the step
    // below.
    Words words;
    switch (*status) {
    case PermissionStatus::notAsked:
        words = {SetupState::notYet, "Not yet", "Velto hasn't asked this Mac to show alerts yet.",
                 "Press Allow to hear when a bot answers or needs you."};
        break;
    case PermissionStatus::allowed: words = {SetupState::done, "Done", "This Mac shows Velto alerts.", ""}; break;
    case PermissionStatus::refused:
        words = {SetupState::notYet, "Not yet", "Alerts are off for Velto on this Mac.",
                 "Press Open Settings, then switch Velto on."};
        break;
    case PermissionStatus::restricted:
        words = {SetupState::notYet, "Not yet", "This Mac doesn't let Velto show alerts.",
                 "A profile or Screen Time on this Mac is holding them off."};
        break;
    }
    it->state = words.state;
    it->label = words.label;
    it->detail = words.detail;
    it->next = words.next;
    // Takes the rewritten step out of needed, so alerts no longer affect the counts, the badge or
    // the next step, whatever the permission is.
    it->optional = true;
    return checklist;
}

std::optional<PermissionKind> FirstRun::permission(const SetupStep& step) {
    if (step.id == "alerts") return PermissionKind::notifications;
    return std::nullopt;
}

std::string FirstRun::word(const SetupStep& step) { return step.available ? step.label : "Coming"; }

bool FirstRun::hasButton(const SetupStep& step, std::optional<PermissionStatus> status) {
    if (step.state == SetupState::done || !step.available || !step.open) return false;
    // For alerts the permission decides: where Permissions has no button title for the status,
    // there is no button here either.
    if (step.id == "alerts") return Permissions::buttonTitle(PermissionKind::notifications, status).has_value();
    return true;
}

std::string FirstRun::buttonTitle(const SetupStep& step, std::optional<PermissionStatus> status) {
    if (step.id == "alerts" && (!status || *status == PermissionStatus::notAsked)) return "Allow";
    // The line above has already returned for an alerts step without a status, so there is a value
    // to read here. Allowed and restricted go on to the words for the screen.
    if (step.id == "alerts" && *status == PermissionStatus::refused) return "Open Settings";
    if (!step.open) return "Open";
    const std::string& screen = step.open->screen;
    // Has to come before the plain connect case, which would otherwise call this button "Add a
    // device". link keeps the same order.
    if (step.id == "away" && screen == "connect") return "Open Connect";
    if (screen == "bots") return "Open Bots";
    if (screen == "machines") return "Open Devices";
    if (screen == "connect") return "Add a device";
    if (screen == "settings") return "Open Settings";
    if (screen == "projects") return "Open Projects";
    if (screen == "chats") return "Start a chat";
    return "Open";
}

std::optional<std::string> FirstRun::link(const SetupStep& step) {
    if (!step.open) return std::nullopt;
    const std::string& screen = step.open->screen;
    std::string text;
    if (step.id == "away" && screen == "connect")
        text = connectAway();
    else if (screen == "bots")
        text = "velto://page/bots";
    else if (screen == "machines")
        text = "velto://page/machines";
    else if (screen == "connect")
        text = "velto://page/settings?sheet=add-computer";
    else if (screen == "settings") {
        text = "velto://page/settings";
        // A section that matches no settings group is dropped, and the link opens settings without
        // a group. What gets appended equals a known slug, so no free text from the checklist
        // enters the link.
        if (auto group = step.open->section ? settingsGroup(*step.open->section) : std::nullopt)
            text += "?group=" + *group;
    } else if (screen == "projects")
        text = "velto://page/projects";
    else if (screen == "chats")
        text = "velto://page/chat";
    else
        return std::nullopt;
    // Last check on the finished text: a link that doesn't parse is reported as none, like an
    // unfamiliar screen. buttonTitle still answers "Open" for such a screen, so callers must
    // handle a titled step without a link.
    if (!platform::Url::parse(text)) return std::nullopt;
    return text;
}

std::optional<std::string> FirstRun::settingsGroup(std::string_view section) {
    for (const auto& group : SettingsPane::groups())
        if (group.slug == section) return std::string(section);
    return std::nullopt;
}

}  // namespace velto::kit::setup

namespace velto::kit::setup {

// An unfamiliar word becomes unknown instead of failing the whole checklist; such a step counts in
// the total but is never offered as next.
SetupState SetupState::read(const platform::json::Val& v) { return fromRaw(v.stringView()).value_or(unknown); }

}  // namespace velto::kit::setup
