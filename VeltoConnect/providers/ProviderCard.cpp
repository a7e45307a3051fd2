/*
 * Draws one provider as a card and carries out its button. `body` builds the top line from logo,
 * words and a mark, then stacks the controls, steps, sign-in and terminal parts that apply beneath
 * it. The button calls `act` on a copy of the card, and `act` turns the row's stage into a call on
 * the model or its setup, handing over a recheck as callback where the work goes to the setup. The
 * view state remembers only whether the row was ready and how often it became so.
 */
#include "VeltoConnect/providers/ProviderCard.h"

#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/providers/ProviderControls.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "VeltoConnect/providers/ProvidersModel.h"
#include "VeltoConnect/providers/SignInCard.h"
#include "VeltoConnect/providers/SignInSessions.h"

namespace velto::connect {

using std::string;

// Spoken in place of the two step items, which are combined into one element; their symbols alone
// wouldn't tell that the first step is done.
std::string stepsLabel(bool getDone) {
    return getDone ? "Step 1, get it: done. Step 2: sign in." : "Step 1: get it. Step 2: sign in.";
}

void ProviderCard::act() const {
    if (!line || !model) return;
    ProvidersModel* m = model;
    // Captures the model pointer rather than the card, because the callback may outlast this call;
    // the model must still exist when it runs.
    auto recheck = [m] { m->askRecheck(); };
    ProviderSetup& providers = m->providers();
    const auto& env = m->services();
    const bool installStep = line->step && line->step->kind == SetupStep::Kind::install;
    switch (row.stage) {
        case ProviderStage::failed:
            // Another try at the own copy needs both the choice of it and a record that it failed.
            // Otherwise a missing adapter, or a step that isn't an install, leads to a mere
            // recheck. The last branch can therefore read `line->step` unchecked, since
            // `installStep` has proved it present.
            if (row.choice == ProviderChoice::ownCopy && line->own && line->own->state == ConnectState::Own::State::failed)
                providers.askOwnCopy(row.id, env.clock.now(), recheck);
            else if (line->lacks == "adapter" || !installStep)
                m->askRecheck();
            else
                providers.install(row.id, line->step->command, env.environment, recheck);
            return;
        case ProviderStage::signIn:
            // A sign-in stage without a step does nothing, not even a recheck.
            if (line->step) m->runStep(*line->step, row.id);
            return;
        case ProviderStage::start:
            // With no own-copy record, starting takes the install path whatever the choice says.
            if (row.choice == ProviderChoice::computer || !line->own) {
                // Tested before `pick`, so that no choice is passed on when there is no command to
                // run.
                if (!line->step) return;
                providers.pick(row.choice, row.id, recheck);
                providers.install(row.id, line->step->command, env.environment, recheck);
            } else {
                providers.askOwnCopy(row.id, env.clock.now(), recheck);
            }
            return;
        // The remaining stages have no work of their own to start, so the action just asks for a
        // fresh look.
        default: m->askRecheck(); return;
    }
}

namespace {

ui::Colour toneInk(Tone tone) { return tone == Tone::faint ? ui::Colour::secondary : toneColour(tone); }

ui::Node stepItem(string title, string symbol, ui::Colour colour, ui::Weight weight, ui::Colour textColour) {
    return ui::HStack({ui::Symbol(std::move(symbol)).font(ui::Font::subheadline, weight).colour(colour),
                       ui::Text(std::move(title)).font(ui::Font::subheadline).colour(textColour)})
        .spacing(4);
}

}  // namespace

ui::Node ProviderCard::body(ui::ViewState& state) const {
    const bool ready = row.stage == ProviderStage::ready;
    // A row that turns ready while shown bounces its mark once; one shown ready from the start doesn't.
    const auto wasReady = state.get<bool>("wasReady");
    int readied = state.get<int>("readied").value_or(0);
    // The old value has to be read before it is overwritten below. A row first drawn unready
    // stores false; on turning ready it finds that false, raises `readied` from 0 to 1 and stores
    // true; the next drawing finds true and leaves the count alone. The count is part of the
    // mark's identity, so a raised count makes it a new mark.
    if (wasReady && !*wasReady && ready) state.set("readied", ++readied);
    if (!wasReady || *wasReady != ready) state.set("wasReady", ready);

    ui::Node mark = ui::Empty();
    // One mark at most, in this order: ready, working, then the button. A row with none of them
    // keeps the empty node.
    if (ready) {
        // The filled disc carries its white check.
        mark = ui::Symbol("checkmark.circle.fill")
                   .font(ui::Font::title2)
                   .colour(ui::Colour::green)
                   .identity("bounce-" + std::to_string(readied))
                   .accessibility("Ready");
    } else if (isWorking(row.stage)) {
        mark = ui::Progress().controlSize(ui::ControlSize::small).accessibility("Working");
    } else if (row.action) {
        // The handler owns a copy, as `this` may be gone by the time of the click. The copy still
        // holds plain pointers, so the model has to outlive the button.
        const ProviderCard card = *this;
        // Only "Try again" outside the failed stage is toned down; in the failed stage, and for
        // other words, the button is prominent.
        const bool prominent = !(*row.action == "Try again" && row.stage != ProviderStage::failed);
        mark = ui::view(SmallButton{*row.action, prominent, [card] { card.act(); }, *row.action + ": " + row.name});
    }

    std::vector<ui::Node> words{ui::Text(row.name).font(ui::Font::body, ui::Weight::semibold),
                                ui::Text(row.line).font(ui::Font::subheadline).colour(toneInk(row.tone))};
    if (row.caption) words.push_back(ui::Text(*row.caption).font(ui::Font::subheadline).colour(ui::Colour::tertiary));
    std::vector<ui::Node> content;
    content.push_back(ui::HStack({ui::view(ProviderLogo{row.id, row.name, 30, true, images}),
                                  ui::VStack(std::move(words)).spacing(1).alignment(ui::Align::leading), ui::Spacer(6),
                                  std::move(mark)})
                          .spacing(10)
                          .alignment(ui::Align::top));

    std::vector<ui::Node> below;
    if (row.cleanChoice)
        below.push_back(ui::view(ChoiceControl{row, model}));
    else
        below.push_back(ui::view(UseRow{row, model}));
    if (row.steps) {
        const bool done = row.steps->getDone;
        std::vector<ui::Node> stepLines;
        stepLines.push_back(
            ui::HStack({done ? stepItem("Get it", "checkmark.circle.fill", ui::Colour::green, ui::Weight::regular, ui::Colour::primary)
                             : stepItem("Get it", "1.circle", ui::Colour::primary, ui::Weight::medium, ui::Colour::primary),
                        row.steps->signInNow
                            ? stepItem("Sign in", "2.circle", ui::Colour::primary, ui::Weight::medium, ui::Colour::primary)
                            : stepItem("Sign in", "2.circle", ui::Colour::tertiary, ui::Weight::regular, ui::Colour::tertiary)})
                .spacing(14)
                .accessibilityCombine()
                .accessibility(stepsLabel(done)));
        // Hidden from accessibility because the mark in the top line already says "Working".
        if (isWorking(row.stage)) stepLines.push_back(ui::Progress().progressStyle(ui::ProgressStyle::linear).controlSize(ui::ControlSize::small).accessibilityHidden());
        if (row.doing) stepLines.push_back(ui::Text(*row.doing).font(ui::Font::subheadline).colour(ui::Colour::secondary));
        if (row.quiet) stepLines.push_back(ui::Text(*row.quiet).font(ui::Font::subheadline).colour(ui::Colour::tertiary));
        below.push_back(ui::VStack(std::move(stepLines)).spacing(6).alignment(ui::Align::leading));
    }
    if (model)
        if (auto session = model->signIn().session(row.id)) {
            // The three actions hold the model pointer, not the card, so they don't depend on this
            // drawing's card.
            ProvidersModel* m = model;
            SignInActions actions{[m](const string& bot) { m->cancelSignIn(bot); },
                                  [m](const SetupStep& step, const string& bot) { m->signInInTerminal(step, bot); },
                                  [m](const string& code, const string& bot) { return m->sendSignInCode(code, bot); }};
            const auto env = model->services();
            below.push_back(ui::view(SignInCard{*session, line ? line->step : std::nullopt, std::move(actions),
                                                &env.workspace, &env.clipboard, &env.clock}));
        }
    if (row.terminal) below.push_back(ui::view(TerminalRow{row.id, row.name, *row.terminal, model}));
    // The leading 40 matches the 30 given to the logo plus the top line's spacing of 10, which
    // lines these parts up under the words. Change them together.
    for (auto& item : below)
        content.push_back(std::move(item).padding(ui::Insets{.top = 8, .leading = 40, .bottom = 0, .trailing = 0}));

    // Ready and failed are different stages, so at most one tint is set; the other stages leave
    // the glass untinted.
    std::optional<ui::Colour> tint;
    if (ready) tint = ui::Colour::green.opacity(0.12f);
    if (row.stage == ProviderStage::failed) tint = ui::Colour::red.opacity(0.12f);
    return ui::VStack(std::move(content))
        .spacing(0)
        .alignment(ui::Align::leading)
        .padding(10)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
        .background(ui::RoundedRectangle(14).glass(tint))
        .environmentValue(onGlassCard, true);
}

}  // namespace velto::connect
