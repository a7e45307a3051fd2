/*
 * Draws the away-from-home settings from two sources: the person's picks, kept in the view state,
 * and the set-up the model holds. On a draw, body() first takes a new status into the picks, then
 * builds the way, its checks and the buttons from one copy of them. The callbacks that act on a
 * pick keep copies of the pane and the state and read the picks afresh when pressed, before they
 * start a run on AwaySetup. Whatever changes the picks has to save them, since picks() hands out a
 * copy.
 */
#include "VeltoConnect/away/AwayPane.h"

#include <memory>

#include "VeltoConnect/away/AwayModel.h"
#include "VeltoConnect/away/AwayRows.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/CappedScroll.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/look/Dot.h"
#include "VeltoKit/setup/Away.h"
#include "Platform/foundation/Utf8.h"

namespace velto::connect {

using kit::setup::Away;
using kit::setup::AwayCheckState;
using kit::setup::AwayKind;
using kit::setup::AwayStatus;
using kit::setup::AwayStepRow;
using std::optional;
using std::string;

namespace {

// The pane's own order of the ways.
const std::vector<AwayKind> wayOrder{AwayKind::tailscale, AwayKind::cloudflare, AwayKind::custom, AwayKind::off};
// The way's rows keep their place whatever the choice makes them hold.
const ui::Frame wholeRow{.maxWidth = ui::infinity, .alignment = ui::Align::leading};

string footer(AwayKind kind) {
    switch (kind.value) {
    case AwayKind::off: return "Phones reach Velto only on your home Wi-Fi.";
    case AwayKind::tailscale: return "Free and private. Other ways: My own web address, Home Wi-Fi only.";
    case AwayKind::cloudflare: return "Cloudflare, with a domain you own. Its sign-in opens in the browser.";
    case AwayKind::custom: return "An https address you set up some other way. Velto only checks that it answers.";
    }
    return "";
}

// A row with no state yet gets a small spinner, which is not the same as a state of unknown: that
// one is an answer and gets a faint dot. The word beside the mark comes from stateWord in both
// cases.
ui::Node stateMark(const AwayStepRow& row) {
    ui::Node mark = ui::Empty();
    if (!row.state) {
        mark = ui::Progress().progressStyle(ui::ProgressStyle::circular).controlSize(ui::ControlSize::mini);
    } else {
        Tone tone = Tone::faint;
        switch (row.state->value) {
        case AwayCheckState::yes: tone = Tone::good; break;
        case AwayCheckState::no: tone = Tone::attention; break;
        case AwayCheckState::waiting: tone = Tone::live; break;
        case AwayCheckState::unknown: tone = Tone::faint; break;
        }
        mark = Dot{tone, 7}.body();
    }
    return ui::HStack({std::move(mark), ui::Text(stateWord(row)).colour(ui::Colour::secondary)}).spacing(5);
}

ui::Node labelled(ui::Node square, std::vector<ui::Node> lines, ui::Node value) {
    return ui::HStack({std::move(square), ui::VStack(std::move(lines)).alignment(ui::Align::leading).spacing(1),
                       ui::Spacer(), std::move(value)})
        .spacing(10);
}

}  // namespace

// Before anything is saved this gives default picks, so the first draw needs no set-up of its own.
AwayPane::Picks AwayPane::picks(const ui::ViewState& state) { return state.get<Picks>("picks").value_or(Picks{}); }
void AwayPane::save(const ui::ViewState& state, const Picks& picks) { state.set("picks", picks); }
bool AwayPane::copied(const ui::ViewState& state) { return CopiedMark::on(state); }

// The ids are those of the step rows. One not listed falls through to a plain circle, so a new
// step still draws.
string AwayPane::symbol(const string& id) {
    if (id == "installed") return "desktopcomputer";
    if (id == "signedIn") return "person.crop.circle";
    if (id == "https") return "lock.fill";
    if (id == "serving") return "arrow.left.arrow.right";
    if (id == "answersHere") return "checkmark";
    if (id == "phoneAway") return "iphone";
    return "circle";
}

ui::Colour AwayPane::tint(const string& id) {
    if (id == "installed") return ui::Colour::gray;
    if (id == "answersHere") return ui::Colour::green;
    if (id == "phoneAway") return ui::Colour::blue;
    return ui::Colour::indigo;
}

// Takes the most telling rows there are for the picked way: those AwaySetup holds for it, then
// those worked out from the status, then the starting rows. With Tailscale set up and Cloudflare
// picked, neither of the first two matches, so Cloudflare's starting rows show. An empty kind()
// never equals the pick. The order matters for off as well: it gives an empty list only when the
// two sources before it have nothing for it.
std::vector<AwayStepRow> AwayPane::shownRows(const Picks& p) const {
    const AwaySetup& away = model->away();
    if (away.kind() == p.choice && !away.rows().empty()) return away.rows();
    if (away.status() && away.status()->kind == p.choice) return Away::rows(*away.status());
    if (p.choice == AwayKind::off) return {};
    return Away::startingRows(p.choice);
}

// Tells whether the pick differs from what is set now. Both the main button's title and the "Now:
// " before the summary depend on it.
bool AwayPane::changed(const Picks& p) const {
    const auto& status = model->away().status();
    // No status counts as off: a pick of Tailscale is then a change, and a pick of off is not.
    const AwayKind set = status ? status->kind : AwayKind::off;
    if (set != p.choice) return true;
    if (p.choice != AwayKind::custom) return false;
    // Both sides are optional, so two absent addresses count as the same and one absent address as
    // a change.
    optional<string> typed = Away::typed(p.address);
    optional<string> stored = status ? status->address : std::nullopt;
    return typed != stored;
}

string AwayPane::mainTitle(const Picks& p) const {
    if (p.choice == AwayKind::off) return "Turn Off";
    const auto& status = model->away().status();
    // This needs the picked way to be the one set and known to work. A custom address that has
    // been edited counts as changed, so its button goes back to "Save".
    if (!changed(p) && status && status->working == AwayCheckState::yes) return "Set Up Again";
    return p.choice == AwayKind::custom ? "Save" : "Set Up";
}

// The one test for both the main button and Return in a text field. act() doesn't repeat it, so a
// new caller of act() has to ask here first.
bool AwayPane::canAct(const Picks& p) const {
    const AwaySetup& away = model->away();
    if (!away.launcher() || away.running()) return false;
    switch (p.choice.value) {
    // Off needs a known status other than off: while the status is still missing there is nothing
    // to turn off, and the button stays disabled.
    case AwayKind::off: return away.status() && away.status()->kind != AwayKind::off;
    case AwayKind::tailscale: return true;
    case AwayKind::cloudflare: return !platform::trimBlanks(p.hostname).empty();
    // problem() gives the reason an address won't do; no reason means it can be saved.
    case AwayKind::custom: return !Away::problem(AwayKind::custom, p.address);
    }
    return false;
}

// Starts the run for the picked way, except for off, which changes nothing yet: it raises the
// question, and turnOff() does the work once the person agrees.
void AwayPane::act(const ui::ViewState& state) const {
    Picks p = picks(state);
    AwaySetup& away = model->away();
    switch (p.choice.value) {
    case AwayKind::off:
        p.askOff = true;
        save(state, p);
        return;
    case AwayKind::custom: away.run(AwayKind::custom, "", Away::typed(p.address).value_or(p.address), 0); return;
    case AwayKind::tailscale:
    case AwayKind::cloudflare: away.run(p.choice, p.hostname, "", 0); return;
    }
}

// Runs from the question's own button. The question is put away before the run starts, so the row
// of buttons is back in its place while the run goes on.
void AwayPane::turnOff(const ui::ViewState& state) const {
    Picks p = picks(state);
    p.askOff = false;
    save(state, p);
    model->away().run(AwayKind::off, "", "", 0);
}

// Lets the pane follow what is set until the person picks a way; from then on a new status leaves
// the picks alone. With no status the picks also stay as they are.
void AwayPane::takeStatus(const ui::ViewState& state) const {
    Picks p = picks(state);
    const auto& status = model->away().status();
    if (p.picked || !status) return;
    p.choice = status->kind;
    if (status->kind == AwayKind::custom && status->address) p.address = *status->address;
    // The hostname field gets the same form of the address that the Address row displays, not the
    // stored text.
    if (status->kind == AwayKind::cloudflare && status->address) p.hostname = Away::shown(*status->address);
    save(state, p);
}

void AwayPane::pick(const ui::ViewState& state, AwayKind kind) const {
    Picks p = picks(state);
    p.choice = kind;
    // Set even when the same way is chosen again, and nothing in the pane clears it, so one choice
    // from the menu ends the following of the status in takeStatus().
    p.picked = true;
    save(state, p);
}

// Handles a row's button: opens the row's link if it has one, then runs again the way AwaySetup
// last had, not the one in the picks. When AwaySetup has no way, opening the link is all that
// happens.
void AwayPane::answer(const ui::ViewState& state, const AwayStepRow& row) const {
    if (row.open) model->services().workspace.openURL(row.open->text());
    AwaySetup& away = model->away();
    if (away.kind()) away.run(*away.kind(), picks(state).hostname, "", 180);
}

void AwayPane::copy(const ui::ViewState& state, const string& address) const {
    model->services().clipboard.setText(address);
    // On the window's clock, whose ending wait draws the window again.
    platform::Clock* clock = state.environment().get(viewClock);
    // The view environment may hold no clock; the services' clock then times the mark.
    CopiedMark::copied(state, clock ? *clock : model->services().clock);
}

// Builds the sections under the picker, leaving out those with nothing to say: the checks with the
// address, the phone code for Tailscale, and the outcome of a run. The list can be empty, for
// instance with off picked, no status and no result.
std::vector<ui::Node> AwayPane::checkSections(const ui::ViewState& state, const Picks& p) const {
    const AwaySetup& away = model->away();
    std::vector<ui::Node> sections;

    std::vector<ui::Node> checks;
    for (const AwayStepRow& row : shownRows(p)) {
        std::vector<ui::Node> lines{ui::Text(row.title)};
        // An https row drops its detail only on a yes. A missing state doesn't equal yes, so the
        // detail stays readable while the check is under way as well as after a no.
        const bool hideDetail = row.id == "https" && row.state == AwayCheckState::yes;
        if (!row.detail.empty() && !hideDetail)
            lines.push_back(ui::Text(row.detail).font(ui::Font::caption).colour(ui::Colour::secondary));
        // The callback keeps its own copy of the row, because the list from shownRows() is gone
        // when this loop ends. Disabling the button during a run keeps answer() from starting
        // another on top of it.
        if (auto title = row.needButton(p.choice))
            lines.push_back(ui::view(SmallButton{string(*title), false, [pane = *this, state, row] { pane.answer(state, row); }})
                                .disabled(away.running()));
        checks.push_back(labelled(AwaySquare{symbol(row.id), tint(row.id), 20}.body(), std::move(lines), stateMark(row))
                             .identity(row.id));
    }
    const auto& status = away.status();
    // The address belongs to the way that is set, so it disappears while another way is picked
    // rather than standing under the wrong checks.
    if (status && status->address && status->kind == p.choice) {
        // Copied out of the status because the Copy callback outlives this draw, and the status
        // may have been replaced by the time it is pressed.
        const string stored = *status->address;
        std::vector<ui::Node> lines{ui::Text("Address"), ui::Text(Away::shown(stored))
                                                             .font(ui::Font::caption.withDesign(ui::Design::monospaced))
                                                             .colour(ui::Colour::secondary)
                                                             .selectable()};
        if (auto inside = CopiedMark::insideOnly(state, model->services().clipboard)) lines.push_back(std::move(*inside));
        checks.push_back(labelled(AwaySquare{"link", ui::Colour::indigo, 20}.body(), std::move(lines),
                                  ui::Button(ui::Label(copied(state) ? "Copied" : "Copy", "doc.on.doc"),
                                             [pane = *this, state, stored] { pane.copy(state, stored); })
                                      .controlSize(ui::ControlSize::small)
                                      .accessibility(copied(state) ? "Copied" : "Copy"))
                             .identity("address"));
    }
    // Skipped when there are neither rows nor an address, so that no empty box is drawn.
    if (!checks.empty()) sections.push_back(ui::Section("", std::move(checks)));

    if (p.choice == AwayKind::tailscale)
        sections.push_back(ui::Section(
            "", {ui::HStack({ui::view(TailscalePhoneCode{64}),
                             ui::VStack({ui::Text("Tailscale for iPhone"),
                                         ui::Text("Scan with the phone's camera, sign in with the same account, then open "
                                                  "Velto off Wi-Fi.")
                                             .font(ui::Font::caption)
                                             .colour(ui::Colour::secondary)})
                                 .alignment(ui::Align::leading)
                                 .spacing(2)})
                     .alignment(ui::Align::center)
                     .spacing(12)}));

    // The outcome shows only under the way it belongs to: picking another way hides it, and
    // picking the first again brings it back as long as AwaySetup still holds it.
    if (away.result() && away.kind() == p.choice)
        sections.push_back(ui::Section("", {ui::Text(*away.result())
                                                .font(ui::Font::callout)
                                                .colour(away.worked() ? ui::Colour::secondary : ui::Colour::orange)
                                                .frame(wholeRow)}));
    return sections;
}

// The wording follows the status: only a set-up marked as managed is promised to be taken back.
// Without a status the second message is used, which makes no such promise.
ui::Node AwayPane::question(const ui::ViewState& state) const {
    const auto& status = model->away().status();
    string message = status && status->managed
                         ? "Velto takes back what it set up on this computer, and phones reach it only at home. You can set it "
                           "up again here."
                         : "Phones reach it only at home. What was set up outside Velto stays as it is.";
    // Reads the picks when pressed, not when drawn, so that cancelling clears the question and
    // keeps whatever else has changed since.
    auto dismiss = [state] {
        Picks p = picks(state);
        p.askOff = false;
        save(state, p);
    };
    return ui::VStack({ui::Text("Use Velto on home Wi-Fi only?").font(ui::Font::headline).accessibilityHeading(),
                       ui::Text(message).font(ui::Font::callout).colour(ui::Colour::secondary),
                       ui::HStack({ui::Spacer(), ui::Button("Cancel", dismiss).role(ui::ButtonRole::cancel),
                                   ui::Button("Home Wi-Fi Only", [pane = *this, state] { pane.turnOff(state); })
                                       .role(ui::ButtonRole::destructive)})
                           .spacing(8)})
        .alignment(ui::Align::leading)
        .spacing(8)
        .padding(12)
        .background(ui::RoundedRectangle(10).fill(ui::Colour::quaternaryFill));
}

// The order of steps matters: the status is taken into the picks before they are read, and the
// title, the checks and the buttons all use that one reading, so they agree within a draw.
ui::Node AwayPane::body(ui::ViewState& state) const {
    AwaySetup& away = model->away();
    // Opening the window always asks afresh; later, the pick follows each new status.
    if (!state.get<bool>("shown")) {
        // Without this mark a fresh look would start on each draw.
        state.set("shown", true);
        away.look(true);
        state.set("seen", away.status());
        // Uses the status known already, if there is one. What the look finds is taken up by the
        // branch below, on a later draw.
        takeStatus(state);
    } else if (auto seen = state.get<optional<AwayStatus>>("seen"); !seen || *seen != away.status()) {
        // The kept value is an optional inside an optional: the outer one empty means nothing was
        // kept yet, the inner one empty means there was no status then. Comparing them makes a
        // status that appears, changes or goes away count once, and spares draws where it stayed
        // the same.
        state.set("seen", away.status());
        takeStatus(state);
    }
    const Picks p = picks(state);

    // Every state says what it is: no tool to ask, an answer, a look under way, a look that failed.
    // While another way or address is picked, the status is what is set now, not what the pick would make.
    string subline = !away.canSetUp()   ? string(AwayPane::noTool)
                     : away.status()    ? (changed(p) ? "Now: " : "") + away.status()->summary()
                     : away.looking()   ? "Checking…"
                     : away.lookProblem() ? *away.lookProblem()
                                          : "Not checked";
    ui::Node header = ui::HStack({AwaySquare{"globe", ui::Colour::indigo, 32}.body(),
                                  ui::VStack({ui::Text("Away from home")
                                                  .font(ui::Font::title3, ui::Weight::semibold)
                                                  .accessibilityHeading(),
                                              ui::Text(subline).font(ui::Font::subheadline).colour(ui::Colour::secondary)})
                                      .alignment(ui::Align::leading)
                                      .spacing(2)})
                          .spacing(10);

    std::vector<ui::PickerOption> options;
    for (AwayKind kind : wayOrder) options.push_back({string(kind.rawValue()), string(kind.title())});
    std::vector<ui::Node> way{ui::Picker("Use", std::move(options), string(p.choice.rawValue()),
                                         [pane = *this, state](const string& tag) {
                                             // The menu hands back the tag it was given, the raw
                                             // value of a way. A tag that matches none of them
                                             // changes nothing.
                                             for (AwayKind kind : wayOrder)
                                                 if (kind.rawValue() == tag) pane.pick(state, kind);
                                         })
                                  .pickerStyle(ui::PickerStyle::menu)
                                  .frame(wholeRow)};
    // One builder serves both text fields; the member pointer says which string of the picks the
    // field writes to.
    auto field = [pane = *this, state](const char* label, const char* example, string text, string Picks::*member) {
        return ui::TextField(example, std::move(text),
                             [state, member](const string& typed) {
                                 // Starts from the picks as they are at this keystroke. Writing
                                 // back those of the draw would undo anything saved since.
                                 Picks now = picks(state);
                                 now.*member = typed;
                                 save(state, now);
                             })
            // Return is the main button's, and does nothing while that is disabled.
            .onSubmit([pane, state] {
                // Tested on the picks of this moment, which are also the ones act() reads, so the
                // text just typed is both checked and used.
                if (pane.canAct(picks(state))) pane.act(state);
            })
            .accessibility(label);
    };
    if (p.choice == AwayKind::cloudflare) way.push_back(field("Web address", "velto.example.com", p.hostname, &Picks::hostname));
    if (p.choice == AwayKind::custom) {
        way.push_back(field("Address", "https://velto.example.com", p.address, &Picks::address));
        // The grey "Save" says why, once something is typed.
        if (!platform::trimBlanks(p.address).empty())
            if (auto why = Away::problem(AwayKind::custom, p.address))
                way.push_back(ui::Text(*why).font(ui::Font::caption).colour(ui::Colour::orange).frame(wholeRow));
    }
    way.push_back(ui::Text(footer(p.choice)).font(ui::Font::caption).colour(ui::Colour::secondary).frame(wholeRow));

    std::vector<ui::Node> sections{ui::Section("", std::move(way))};
    for (auto& s : checkSections(state, p)) sections.push_back(std::move(s));

    // A look and a run both block "Check Again" and show the spinner. The main button goes by
    // canAct(), which heeds only a run, so a set-up can be started while a look is still going.
    const bool busy = away.looking() || away.running();
    std::vector<ui::Node> buttons{
        ui::Button(ui::Label("Check Again", "arrow.clockwise"), [m = model] { m->away().look(true); })
            .accessibility("Check Again")
            .disabled(busy)};
    if (busy) buttons.push_back(ui::Progress().progressStyle(ui::ProgressStyle::circular).controlSize(ui::ControlSize::small));
    buttons.push_back(ui::Spacer());
    buttons.push_back(ui::view(MainButton{mainTitle(p), [pane = *this, state] { pane.act(state); }, false})
                          .disabled(!canAct(p)));

    // The question and the buttons share one place, the one not shown hidden: the window keeps its height
    // as the question comes and goes, so the desktop never moves it up to fit and leaves it there.
    ui::Node bottom = ui::ZStack({question(state).hidden(!p.askOff), ui::HStack(std::move(buttons)).spacing(8).hidden(p.askOff)})
                          .alignment(ui::Align::bottom);
    // The form scrolls past its cap; under it, the window is only as tall as what it shows.
    ui::Node form = ui::view(CappedScroll{formCap, [list = ui::List(std::move(sections))] { return list; }});
    // Only the width is fixed; the height is left to the contents.
    return ui::VStack({std::move(header), std::move(form), std::move(bottom)})
        .alignment(ui::Align::leading)
        .spacing(12)
        .padding(16)
        .frame(ui::Frame{.width = 480});
}

}  // namespace velto::connect
