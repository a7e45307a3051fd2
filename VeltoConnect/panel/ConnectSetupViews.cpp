/*
 * Builds the small setup views: the login switch with its notes, a provider's test results, and
 * two copy buttons. The login block and the test list are drawn purely from their fields, while
 * the copy buttons also read the copied mark from their view state, which their own press sets.
 * The login block turns a note into a button where the login items can help, and leaves it as
 * plain text otherwise.
 */
#include "VeltoConnect/panel/ConnectSetupViews.h"

#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/look/SwitchLine.h"
#include "VeltoConnect/panel/Notes.h"
#include "VeltoConnect/providers/TestLine.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::connect {

namespace {

// Takes the full width offered, with the text flush left, for the notes under the switch.
const ui::Frame wraps{.maxWidth = ui::infinity, .alignment = ui::Align::leading};

}  // namespace

ui::Node LaunchBlock::body() const {
    // The switch shows the given launch state and keeps none itself; a flip is only passed on to
    // the callback. It is disabled when the installer turned launching on or when
    // `loginNeedsApplications` is set.
    ui::Node toggle = SwitchLine::smallSwitch("Launch at login", launchSwitchOn(launch),
                                              [set = setLaunchAtLogin](bool on) {
                                                  // An unset callback makes the flip do nothing, where
                                                  // calling an empty function would throw.
                                                  if (set) set(on);
                                              })
                          .disabled(launch == LaunchAtLogin::onByInstaller || loginNeedsApplications);
    // Without a tray, what starts at login is the panel's window.
    std::vector<ui::Node> items{ui::view(SwitchLine{
        ui::Text(desktop.tray ? "Keep it in the tray after a restart" : "Open it after a restart"), {}, std::move(toggle), 8})};
    if (auto note = launchNote(launch, launchFailed, loginNeedsApplications)) {
        // Notes outside these three cases are information only and take the quiet colour.
        const bool warn = launchFailed || launch == LaunchAtLogin::needsApproval || loginNeedsApplications;
        ui::Node text = ui::Text(note->text).font(ui::Font::callout).colour(warn ? Ink::attention : Ink::quiet).frame(wraps);
        // The coloured text becomes the button's face, and the plain string goes along with it.
        // The identity sets this button apart from the jobs one, as both can be in the stack at
        // once.
        if (note->opensSettings) text = ui::view(LoginItemsButton{std::move(text), note->text, workspace}).identity("note");
        items.push_back(std::move(text));
    }
    // Independent of the launch note: both can show, with this one below.
    if (jobsTrouble) {
        ui::Node trouble = ui::Text(*jobsTrouble).colour(Ink::attention).frame(wraps);
        // The login items can't give the desktop a user systemd: then it is words only.
        if (desktop.userSystemd) trouble = ui::view(LoginItemsButton{std::move(trouble), *jobsTrouble, workspace});
        items.push_back(std::move(trouble).identity("jobs"));
    }
    return ui::VStack(std::move(items)).spacing(6).alignment(ui::Align::leading);
}

ui::Node TestList::body() const {
    // Only these two statuses colour the heading as a warning; any other, an unknown one included,
    // stays quiet.
    const bool warn = test.status == "warn" || test.status == "fail";
    std::vector<ui::Node> items{ui::Text(testWord(name, test.status))
                                    .font(ui::Font::subheadline, ui::Weight::medium)
                                    .colour(warn ? Ink::attention : Ink::quiet)};
    for (const auto& line : TestLine::lines(test)) {
        // Every level but fine gets the exclamation mark and the stronger text colour, so a new
        // level would show as trouble until it is handled here.
        const bool fine = line.level == TestLine::Level::fine;
        items.push_back(ui::HStack({ui::Symbol(fine ? "checkmark.circle.fill" : "exclamationmark.circle.fill")
                                        .font(ui::Font::subheadline)
                                        .colour(fine ? Ink::good : Ink::attention),
                                    ui::Text(line.text).font(ui::Font::subheadline).colour(fine ? Ink::quiet : Ink::text)})
                            .spacing(6));
        // The detail is an item of its own right after its line, so it can be selected apart from
        // it.
        if (line.detail)
            items.push_back(ui::Text(*line.detail)
                                .font(ui::Font::system(ui::pointSize(ui::TextStyle::caption), ui::Weight::regular, ui::Design::monospaced))
                                .colour(ui::Colour::secondary)
                                .selectable());
    }
    // Joins the heading, lines and details into one accessibility element, instead of a stop for
    // every symbol and text.
    return ui::VStack(std::move(items)).spacing(2).alignment(ui::Align::leading).accessibilityCombine();
}

// The spoken label carries the name that the visible title leaves out: for the name "Demo" it is
// "Copy command for Demo". While the mark is on, both say "Copied".
ui::Node CopyButton::body(ui::ViewState& state) const {
    const bool copied = CopiedMark::on(state);
    return ui::view(SmallButton{copied ? "Copied" : "Copy command", false,
                                [state, text = command] { CopiedMark::copy(state, text); },
                                copied ? std::string("Copied") : "Copy command for " + name});
}

// The context is gathered and the text composed at the press, not at drawing, so they reflect the
// moment of copying. The action holds its own copies of the problem and `bot`, and so doesn't
// depend on this view value still existing.
ui::Node CopyForAIButton::body(ui::ViewState& state) const {
    const bool copied = CopiedMark::on(state);
    return ui::view(SmallButton{copied ? "Copied" : "Copy for an AI", false, [state, problem = problem, bot = bot] {
                                    auto context = kit::ProblemContext::current("Velto Connect", bot, std::nullopt);
                                    CopiedMark::copy(state, kit::ProblemText::copyForAI(problem, context));
                                }});
}

}  // namespace velto::connect
