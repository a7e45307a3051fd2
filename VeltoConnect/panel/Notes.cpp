/*
 * Turns facts about the application's own state into notes for the panel and answers presses on
 * them. Notes::items() picks the notes in a fixed order, and the views it uses draw their
 * sentences with NoteRow. The views with a fold keep its open flag in their view state under
 * "details", and DetailsButton asks for the change through a callback. A press on the background
 * jobs note runs from LoginItemsButton to openLoginItems(), and a failed opening shows up as a
 * line under the button at a later draw.
 */
#include "VeltoConnect/panel/Notes.h"

#include "Platform/foundation/Environment.h"
#include "VeltoConnect/home/ConnectKept.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers.
const DetailsWords& jobDetailsWords() {
    static const DetailsWords words{"Hide background job details", "Background job details"};
    return words;
}

namespace {

// Follows the XDG rule that a relative path is ignored: "/data/cfg" gives "/data/cfg/autostart",
// while "cfg", an empty value or none gives ".config/autostart" in the home folder. The empty test
// must stay ahead of front(), which is undefined on an empty string.
std::filesystem::path loginItemsFolder(const platform::Environment& env) {
    auto config = env.find("XDG_CONFIG_HOME");
    std::filesystem::path base = config != env.end() && !config->second.empty() && config->second.front() == '/'
                                     ? std::filesystem::path(config->second)
                                     : platform::homeFolder(env) / ".config";
    return base / "autostart";
}

}  // namespace

void openLoginItems(platform::Workspace& workspace, platform::Workspace::Opened told) {
    const std::filesystem::path folder = loginItemsFolder(platform::processEnvironment());
    std::error_code ec;
    // The autostart folder may not exist yet, and there would be nothing to open. The error_code
    // form keeps a failure from throwing; the open is tried either way, and `told` hears how it
    // went.
    std::filesystem::create_directories(folder, ec);
    workspace.open(folder, std::move(told));
}

ui::Node LoginItemsButton::body(ui::ViewState& state) const {
    // The press keeps its own copy of the workspace pointer, so it doesn't depend on this view
    // value still being there. The pointer is dereferenced then and must not be null.
    ui::Node button = ui::Button(label, Opening::press(state, [ws = workspace](std::function<void(bool)> told) {
                                     openLoginItems(*ws, std::move(told));
                                 }))
                          .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::plain))
                          .accessibility(spoken);
    if (!Opening::failed(state)) return button;
    const auto env = platform::processEnvironment();
    // Worked out by the same function that the press uses, so the message names the folder that
    // was tried, with the home part shortened.
    const std::string folder = ConnectKept::shortPath(loginItemsFolder(env).string(), platform::homeFolder(env).string());
    return ui::VStack({std::move(button), Opening::failure("Couldn't open " + folder + ". Open it in your file manager.")})
        .spacing(4)
        .alignment(ui::Align::leading);
}

// `opens` only draws the arrow; the row takes no press itself, and a caller that sets it has to
// wrap the row in a button, as items() does. The text's endless width pushes the arrow to the far
// edge, and the content shape lets the gaps take the press too.
ui::Node NoteRow::body() const {
    std::vector<ui::Node> items{ui::Symbol(symbol).font(ui::Font::callout).colour(toneColour(tone)).accessibilityHidden(),
                                ui::Text(text).font(ui::Font::callout).colour(Ink::text).frame(
                                    ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})};
    if (opens)
        items.push_back(ui::Symbol("arrow.up.forward").font(ui::Font::caption, ui::Weight::semibold).colour(ui::Colour::secondary));
    return ui::HStack(std::move(items)).spacing(6).alignment(ui::Align::firstTextBaseline).contentShape().accessibilityCombine();
}

ui::Node DetailsText::body() const {
    return ui::Text(text)
        .font(ui::Font::system(ui::pointSize(ui::TextStyle::subheadline), ui::Weight::regular, ui::Design::monospaced))
        .colour(ui::Colour::secondary)
        .selectable();
}

// Holds no state: it passes the opposite of the `open` it was drawn with, and the owner must store
// that and draw again. An unset setOpen makes the press do nothing.
ui::Node DetailsButton::body() const {
    ui::Node face = open ? ui::Label("Hide details", "chevron.down") : ui::Label("Details", "chevron.right");
    return ui::Button(std::move(face).font(ui::Font::subheadline).colour(ui::Colour::secondary),
                      [set = setOpen, open = open] {
                          if (set) set(!open);
                      })
        .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::borderless))
        .controlSize(ui::ControlSize::small)
        .accessibility(open ? accessibility.open : accessibility.closed);
}

ui::Node HealNoteView::body(ui::ViewState& state) const {
    // No entry yet means the fold was never touched, and it starts closed.
    const bool open = state.get<bool>("details").value_or(false);
    std::vector<ui::Node> items{ui::view(NoteRow{note.ok ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
                                                 note.ok ? Tone::good : Tone::attention, note.sentence, false}),
                                ui::view(DetailsButton{open, [state](bool on) { state.set("details", on); }, jobDetailsWords()})};
    if (open) items.push_back(ui::view(DetailsText{note.details}));
    return ui::VStack(std::move(items)).spacing(4).alignment(ui::Align::leading);
}

ui::Node CopyNoticeView::body(ui::ViewState& state) const {
    const bool open = state.get<bool>("details").value_or(false);
    std::vector<ui::Node> items{
        ui::view(NoteRow{"square.on.square", Tone::attention, notice.sentence, false}),
        ui::HStack({ui::view(SmallButton{"Use this copy", true, useThisCopy}),
                    ui::view(DetailsButton{open, [state](bool on) { state.set("details", on); }, jobDetailsWords()})})
            .spacing(8)};
    if (open) items.push_back(ui::view(DetailsText{notice.details}));
    return ui::VStack(std::move(items)).spacing(6).alignment(ui::Align::leading);
}

// Each note has a fixed name as its identity, not its place in the list, so one that comes or goes
// doesn't shift the identity of those after it.
std::vector<ui::Node> Notes::items() const {
    std::vector<ui::Node> out;
    if (facts.loginNeedsApplications && !facts.mustMove)
        out.push_back(ui::view(NoteRow{"arrow.down.app.fill", Tone::attention,
                                       "Move Velto Connect to Applications, then open it from there. Here, the desktop won't "
                                       "start it at login.",
                                       false})
                          .identity("move"));
    if (facts.jobsTrouble) {
        // The login items can't give the desktop a user systemd: then the note opens nothing.
        const bool opens = facts.desktop.userSystemd;
        ui::Node note = ui::view(NoteRow{"exclamationmark.triangle.fill", Tone::attention, *facts.jobsTrouble, opens});
        // The row becomes the button's label, and the trouble itself is what is spoken. Without a
        // user systemd the bare row is kept, so there is neither an arrow nor a press.
        if (opens) note = ui::view(LoginItemsButton{std::move(note), *facts.jobsTrouble, workspace});
        out.push_back(std::move(note).identity("jobs"));
    }
    if (facts.copyNotice) out.push_back(ui::view(CopyNoticeView{*facts.copyNotice, useThisCopy}).identity("copy"));
    // A repair that went well leaves no note here, though HealNoteView can draw either outcome.
    if (facts.healNote && !facts.healNote->ok) out.push_back(ui::view(HealNoteView{*facts.healNote}).identity("heal"));
    if (facts.saveFailed)
        out.push_back(ui::view(NoteRow{"exclamationmark.triangle.fill", Tone::attention, "Couldn't save that change", false}).identity("save"));
    return out;
}

}  // namespace velto::connect
