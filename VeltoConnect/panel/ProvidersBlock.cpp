/*
 * Draws the foldable list of providers: a count in the header, then for each bot of the panel its
 * line, and a button for a new check at the end. The bodies build their nodes from values held in
 * the views, and a press goes out through the callbacks of ProviderActions, several of which are
 * tested before the call because they may be unset. BotLineView nests the other two parts of a
 * line: Actions picks the buttons from the step and its phase, and ConnectDetails shows the fuller
 * story and packs it for copying. What lasts between draws is kept in ViewState: whether a line's
 * details are open, and the mark that a command was copied.
 */
#include "VeltoConnect/panel/ProvidersBlock.h"

#include "Platform/foundation/Environment.h"
#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/look/Dot.h"
#include "VeltoConnect/look/FoldBlock.h"
#include "VeltoConnect/look/SwitchLine.h"
#include "VeltoConnect/panel/ConnectSetupViews.h"
#include "VeltoConnect/panel/Notes.h"
#include "VeltoConnect/providers/TestLine.h"

namespace velto::connect {

namespace {

// For texts that may wrap: they take the width on offer and stay at the leading edge.
const ui::Frame wrapping{.maxWidth = ui::infinity, .alignment = ui::Align::leading};

ui::Insets inset(float leading, float bottom = 0) { return ui::Insets{.top = 0, .leading = leading, .bottom = bottom, .trailing = 0}; }

// True when nothing has gone wrong so far. A missing phase counts as quiet too, so Actions has to
// test for it before calling this, or a step not yet begun would lose its start button.
bool quietPhase(const std::optional<StepPhase>& phase) {
    return !phase || phase->is(StepPhase::Kind::running) || phase->is(StepPhase::Kind::signingIn) ||
           phase->is(StepPhase::Kind::confirming);
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

// The subtree's override wins even when it says false; the process environment is read only when
// no override is given.
bool detailsOpenAtFirst(const ui::ViewState& state) {
    if (auto given = state.environment().get(detailsOpenOverride)) return *given;
    return switchOn(platform::processEnvironment(), "VELTO_DETAILS_OPEN");
}

// A reason given by the home replaces both sentences. Only the exact word "separate" gives the
// first one; any other mode, an empty one included, reads as Linked.
std::string homeWords(const ConnectState::Home& home) {
    if (home.why) return *home.why;
    if (home.mode == "separate") return "Separate: its own skills, rules and sign-in inside Velto. Change it in Settings.";
    return "Linked: this computer's normal folders, with Velto added on top. Change it in Settings.";
}

// The button gives way to the spinner while a check runs, so a second check can't be asked for
// from here.
ui::Node RecheckButton::body() const {
    if (checking)
        return ui::HStack({ui::Progress().controlSize(ui::ControlSize::mini),
                           ui::Text("Checking…").font(ui::Font::subheadline).colour(ui::Colour::secondary)})
            .spacing(5);
    return ui::view(QuietButton{"Check again", action, std::string("Re-check Providers")});
}

// The order of the tests matters. Skipped comes first, so a skipped line offers only "Set up",
// even with a step and a failed phase. A line without a step then ends with no buttons, which is
// what lets the later branches dereference the step. With a step, no phase gives its own label, a
// quiet phase leaves only the skip, and any other phase gives "Try again".
ui::Node Actions::body() const {
    const auto& a = actions;
    // The handlers run after this body has returned, so they take copies of the id and the
    // callbacks instead of pointing into the view.
    const std::string id = line.id;
    auto skipButton = [&] {
        return ui::view(SmallButton{"Skip for now", false, [skip = a.skip, id] {
                                        if (skip) skip(id);
                                    }});
    };
    std::vector<ui::Node> buttons;
    float bottom = 4;
    if (line.skipped) {
        buttons.push_back(ui::view(SmallButton{"Set up", false, [unskip = a.unskip, id] {
                                                   if (unskip) unskip(id);
                                               }}));
    } else if (!line.step) {
        return ui::Empty();
    } else if (!line.phase) {
        const SetupStep step = *line.step;
        buttons.push_back(ui::view(SmallButton{step.label, true, [run = a.runStep, open = openDetails, step, id] {
                                                   // A copyOnly step isn't run from here: the press
                                                   // opens the details, where the command stands with
                                                   // its copy button.
                                                   if (step.kind == SetupStep::Kind::copyOnly) {
                                                       if (open) open();
                                                   } else if (run) {
                                                       run(step, id);
                                                   }
                                               }}));
        buttons.push_back(skipButton());
    } else if (quietPhase(line.phase)) {
        buttons.push_back(skipButton());
        bottom = 0;
    } else {
        buttons.push_back(ui::view(SmallButton{"Try again", true, [run = a.runStep, step = *line.step, id] {
                                                   if (run) run(step, id);
                                               }}));
        buttons.push_back(skipButton());
    }
    return ui::HStack(std::move(buttons)).spacing(6).padding(ui::Insets{.top = 0, .leading = 16, .bottom = bottom, .trailing = 0});
}

// Picks one headline, then gathers everything known into the detail. Advice comes first, then the
// test's word, and last the plain status: a line named "Codex" with the word "Ready", no advice
// and no test gives "Codex: Ready".
kit::PlainProblem ConnectDetails::problem() const {
    kit::PlainProblem p;
    if (auto advice = line.advice()) p.words = *advice;
    else if (line.test) p.words = testWord(line.name, line.test->status);
    else p.words = line.name + ": " + line.word;
    std::vector<std::string> lines;
    // The step is included for a skipped line as well, although body() hides the command then.
    if (line.step) lines.push_back(line.step->title + ": " + line.step->command);
    if (line.phase && line.phase->is(StepPhase::Kind::failed)) lines.push_back(stepFailureText(*line.phase, line.step));
    if (line.detail) lines.push_back(*line.detail);
    if (line.home) lines.push_back(homeWords(*line.home));
    if (line.test)
        for (const auto& t : TestLine::lines(*line.test))
            if (t.detail) lines.push_back(*t.detail);
    // With nothing gathered, the detail is left as PlainProblem starts it rather than being set to
    // an empty text.
    if (!lines.empty()) {
        std::string detail;
        for (const auto& l : lines) detail += (detail.empty() ? "" : "\n") + l;
        p.detail = detail;
    }
    return p;
}

// Parts appear only when the line has them, but the button that copies problem() is added in every
// case, so the box is never empty.
ui::Node ConnectDetails::body() const {
    std::vector<ui::Node> parts;
    if (line.step && !line.skipped) {
        parts.push_back(ui::view(DetailsText{line.step->command}));
        parts.push_back(ui::view(CopyButton{line.step->command, line.name}));
    }
    if (line.phase && line.phase->is(StepPhase::Kind::failed))
        parts.push_back(ui::view(DetailsText{stepFailureText(*line.phase, line.step)}));
    if (line.home) parts.push_back(ui::Text(homeWords(*line.home)).font(ui::Font::subheadline).colour(ui::Colour::secondary).frame(wrapping));
    if (line.test) parts.push_back(ui::view(TestList{*line.test, line.name}));
    parts.push_back(ui::view(CopyForAIButton{problem(), line.name}));
    return ui::VStack(std::move(parts))
        .spacing(6)
        .alignment(ui::Align::leading)
        .padding(10)
        .frame(wrapping)
        .background(ui::RoundedRectangle(10).fill(ui::Colour::quaternaryFill).opacity(0.6))
        .padding(inset(16, 4));
}

ui::Node BotLineView::body(ui::ViewState& state) const {
    // Until the first press nothing is stored and the default is asked for on every draw; after
    // that the stored value wins, even when it is false.
    const bool details = state.get<bool>("details").value_or(detailsOpenAtFirst(state));
    const bool ready = line.status == BotStatus::ready;
    const std::string id = line.id;
    const std::string name = line.name;

    // The dot goes faint only for a bot that is ready but switched off. One that isn't ready keeps
    // its own tone even when off, so its state still shows.
    ui::Node lead =
        ui::HStack({ui::view(Dot{line.isOn || !ready ? line.tone : Tone::faint, 8}),
                    SwitchLine::nameOverWord(
                        ui::Text(name).lineLimit(1).colour(ready && line.isOn ? ui::Colour::primary : ui::Colour::secondary),
                        ui::Text(line.word).font(ui::Font::subheadline).colour(ui::Colour::secondary).lineLimit(1))})
            .spacing(8)
            .accessibilityCombine();
    std::vector<ui::Node> beside;
    // The details button needs something to show, and a line marked unused doesn't get one.
    if (!line.unused && (line.home || line.test || line.step || line.detail))
        beside.push_back(ui::Button(ui::Symbol(details ? "info.circle.fill" : "info.circle").colour(ui::Colour::secondary),
                                 [state, details] { state.set("details", !details); })
                          .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::borderless))
                          .help(details ? "Hide details" : "Details")
                          .accessibility(details ? "Hide " + name + " details" : name + " details"));
    auto switchNamed = [&](std::string label, std::function<void(bool)> flip) {
        return SwitchLine::smallSwitch(std::move(label), line.isOn, std::move(flip));
    };
    std::optional<ui::Node> toggle;
    // existingOnly is tested before ready, so such a line has its switch whatever its status. A
    // line that is neither has no switch.
    if (line.existingOnly)
        toggle = switchNamed("Use my " + name, [a = actions, id](bool on) {
            // Turning on picks the computer's copy first and shares it second. Turning off only
            // ends the sharing and leaves the pick as it was.
            if (on && a.useComputersCopy) a.useComputersCopy(id);
            if (a.setShared) a.setShared(id, on);
        });
    else if (ready)
        toggle = switchNamed("Share " + name, [set = actions.setShared, id](bool on) {
            if (set) set(id, on);
        });

    std::vector<ui::Node> parts{ui::view(SwitchLine{std::move(lead), std::move(beside), std::move(toggle)})};
    if (auto advice = line.advice())
        parts.push_back(ui::Text(*advice)
                            .font(ui::Font::subheadline)
                            .colour(quietPhase(line.phase) ? ui::Colour::secondary : Ink::attention)
                            .frame(wrapping)
                            .padding(inset(16)));
    // An empty node means no sign-in is under way; it is dropped here, before padding is put
    // around it.
    if (actions.signInCard) {
        ui::Node card = actions.signInCard(line);
        if (!card.isEmpty()) parts.push_back(std::move(card).padding(inset(16, 4)));
    }
    // Sets true instead of flipping, so a copyOnly step pressed while the details are open doesn't
    // close them.
    parts.push_back(ui::view(Actions{line, actions, [state] { state.set("details", true); }}));
    // The test's word stands under the line only while the details are closed, since the open box
    // lists the test itself. A line that needs sign-in leaves it out.
    if (details)
        parts.push_back(ui::view(ConnectDetails{line}));
    else if (line.test && (line.test->status == "warn" || line.test->status == "fail") && line.status != BotStatus::needsSignIn)
        parts.push_back(ui::Text(testWord(name, line.test->status))
                            .font(ui::Font::subheadline, ui::Weight::medium)
                            .colour(Ink::attention)
                            .padding(inset(16)));
    return ui::VStack(std::move(parts))
        .spacing(4)
        .alignment(ui::Align::leading)
        .padding(ui::Insets{.top = 2, .leading = 0, .bottom = 2, .trailing = 0});
}

// True for an empty list. Skipped and unused lines aren't excepted: any status other than ready
// makes this false.
bool BotsBlock::allReady() const {
    for (const auto& line : panel.bots)
        if (line.status != BotStatus::ready) return false;
    return true;
}

// A check on any line hides the count. Otherwise, with two of three bots ready, it gives "2 of 3
// signed in" in the attention tone; three of three, or "0 of 0" for an empty list, is faint.
std::pair<std::string, Tone> BotsBlock::summary() const {
    if (panel.anyChecking()) return {"Checking…", Tone::faint};
    std::size_t ready = 0;
    for (const auto& line : panel.bots) ready += line.status == BotStatus::ready;
    return {std::to_string(ready) + " of " + std::to_string(panel.bots.size()) + " signed in",
            ready == panel.bots.size() ? Tone::faint : Tone::attention};
}

// The content is handed over as a function, so it captures the panel, the callbacks and the failed
// step by value and doesn't lean on this view still being there.
ui::Node BotsBlock::body() const {
    auto [words, tone] = summary();
    return ui::view(FoldBlock{"Providers", words, tone, !allReady(), [panel = panel, actions = actions, failed = failedStep, failedBot = failedBot] {
                                  std::vector<ui::Node> items;
                                  if (!panel.running.empty())
                                      items.push_back(ui::Text("Working now: " + joined(panel.running))
                                                          .font(ui::Font::subheadline)
                                                          .colour(ui::Colour::secondary)
                                                          .frame(wrapping)
                                                          .accessibility("Running now: " + joined(panel.running)));
                                  std::vector<ui::Node> lines;
                                  // Remembers whether the failure found its line. If failedBot
                                  // matches none of them, the message goes below the list instead
                                  // of being lost.
                                  bool failedSaid = false;
                                  for (const auto& line : panel.bots) {
                                      lines.push_back(ui::view(BotLineView{line, actions}).identity(line.id));
                                      if (failed && line.id == failedBot) {
                                          lines.push_back(ui::view(TerminalFailedLine{failed}).identity("failed"));
                                          failedSaid = true;
                                      }
                                  }
                                  items.push_back(ui::VStack(std::move(lines)).spacing(2).alignment(ui::Align::leading));
                                  if (failed && !failedSaid) items.push_back(ui::view(TerminalFailedLine{failed}));
                                  items.push_back(ui::view(RecheckButton{panel.anyChecking(), actions.askRecheck}));
                                  return items;
                              }});
}

// Draws nothing without a step, so a caller can add this view without testing first. The copied
// mark lives in this view's state and changes both the button's label and the row under it.
ui::Node TerminalFailedLine::body(ui::ViewState& state) const {
    if (!failedStep) return ui::Empty();
    const bool copied = CopiedMark::on(state);
    ui::Node row = ui::HStack({ui::Text("Couldn't open Terminal").font(ui::Font::callout).colour(Ink::attention), ui::Spacer(6),
                               ui::view(SmallButton{copied ? "Copied" : "Copy command", false,
                                                    [state, command = failedStep->command] { CopiedMark::copy(state, command); },
                                                    copied ? std::optional<std::string>("Copied") : std::nullopt})})
                       .spacing(8);
    auto inside = CopiedMark::insideOnly(state, CopiedMark::board(state));
    if (!inside) return row;
    return ui::VStack({std::move(row), std::move(*inside)}).spacing(4).alignment(ui::Align::leading);
}

}  // namespace velto::connect
