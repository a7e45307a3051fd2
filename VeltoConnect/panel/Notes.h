#pragma once
// The panel's notes on the application's own state (where it runs from, the background jobs, another
// copy, the last repair, a failed save), the note row they are drawn with, and the details folds of the
// background jobs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/agents/DesktopCan.h"
#include "VeltoConnect/agents/HealPlan.h"
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

// The spoken labels of a details button, open and closed.
struct DetailsWords {
    std::string open;
    std::string closed;
};
// The words of the background jobs' folds.
const DetailsWords& jobDetailsWords();

// Opens the login items: the desktop's autostart folder stands in for that page of the settings. `told`
// hears whether the desktop opened it.
void openLoginItems(platform::Workspace& workspace = platform::Workspace::shared(), platform::Workspace::Opened told = {});

// A plain button over its label that opens the login items and, when nothing could, says so under it.
struct LoginItemsButton {
    static constexpr std::string_view viewName = "LoginItemsButton";
    ui::Node label;
    std::string spoken;
    platform::Workspace* workspace = &platform::Workspace::shared();
    ui::Node body(ui::ViewState& state) const;
};

struct NoteRow {
    static constexpr std::string_view viewName = "NoteRow";
    std::string symbol;
    Tone tone = Tone::attention;
    std::string text;
    // The row opens something outside the panel.
    bool opens = false;
    ui::Node body() const;
};

struct DetailsText {
    static constexpr std::string_view viewName = "DetailsText";
    std::string text;
    ui::Node body() const;
};

// "Details" with a right chevron while closed, "Hide details" with a down chevron while open.
struct DetailsButton {
    static constexpr std::string_view viewName = "DetailsButton";
    bool open = false;
    std::function<void(bool)> setOpen;
    DetailsWords accessibility;
    ui::Node body() const;
};

struct HealNoteView {
    static constexpr std::string_view viewName = "HealNoteView";
    HealNote note;
    ui::Node body(ui::ViewState& state) const;
};

struct CopyNoticeView {
    static constexpr std::string_view viewName = "CopyNoticeView";
    CopyNotice notice;
    std::function<void()> useThisCopy;
    ui::Node body(ui::ViewState& state) const;
};

// What the notes are made from, as the central model holds it.
struct NotesFacts {
    bool loginNeedsApplications = false;
    // The home set-up shows its own words about moving the application.
    bool mustMove = false;
    std::optional<std::string> jobsTrouble;
    std::optional<CopyNotice> copyNotice;
    std::optional<HealNote> healNote;
    bool saveFailed = false;
    DesktopCan desktop = {};
};

struct Notes {
    NotesFacts facts;
    // The use-this-copy action of the copy notice.
    std::function<void()> useThisCopy;
    platform::Workspace* workspace = &platform::Workspace::shared();

    // Up to five items, for the caller's stack.
    std::vector<ui::Node> items() const;
};

}  // namespace velto::connect
