/*
 * Draws the setup step for providers and keeps its facts fresh while it is on show.
 * ProvidersScreen turns the panel's bots into rows, and the rows into cards, details and a footer.
 * ProvidersRefresh works beside it: show() takes the latest panel and starts a loop that settles
 * and looks at the providers, pauses and repeats, until hide() cancels it. Its coroutines share
 * the alive_ flag with the object, because they can resume after it is gone and must test the flag
 * before touching a member. On a bot desktop, environment variables can also run steps by
 * themselves.
 */
#include "VeltoConnect/panel/ProvidersScreen.h"

#include "VeltoConnect/panel/ProvidersBlock.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/providers/ProviderCard.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "VeltoConnect/providers/ProvidersModel.h"
#include "VeltoConnect/providers/SignInSessions.h"

namespace velto::connect {

using std::string;

// The checking and online flags are worked out once for the whole panel, so a single bot being
// checked marks every row as checking. Rows keep the order of the bots, and each bot's run is
// looked up by its id.
std::vector<ProviderRow> providerRows(const Panel& panel, const ProvidersModel& model, platform::Date now) {
    const bool checking = panel.anyChecking();
    const bool online = panel.health == Health::online;
    std::vector<ProviderRow> rows;
    for (const auto& line : panel.bots)
        rows.push_back(ProviderRow::make(line, model.providers().run(line.id), now, checking,
                                         model.providers().context(line, online, now)));
    return rows;
}

ui::Node StepHeader::body() const {
    return ui::VStack({ui::Text(title).font(ui::Font::headline).accessibilityHeading(),
                       ui::Text(line).font(ui::Font::callout).colour(ui::Colour::secondary)})
        .spacing(3)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

// Keeps no state of its own: it shows the value it was given, and a press asks the owner for the
// opposite.
ui::Node DetailsToggle::body() const {
    const bool now = open;
    auto flip = setOpen;
    return ui::Button(ui::Label(label, now ? "chevron.down" : "chevron.right").font(ui::Font::subheadline).colour(ui::Colour::secondary),
                      [flip, now] {
                          if (flip) flip(!now);
                      })
        .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::borderless))
        .controlSize(ui::ControlSize::small)
        .accessibility(label, now ? "Open" : "Closed");
}

// The model may be null here: the command is still shown, but the copy press does nothing.
ui::Node DetailsBox::body(ui::ViewState& state) const {
    std::vector<ui::Node> items;
    if (row.output)
        items.push_back(ui::Text(*row.output).font(ui::Font::caption.withDesign(ui::Design::monospaced)).colour(ui::Colour::secondary).selectable());
    if (row.command) {
        const bool copied = CopiedMark::on(state);
        ProvidersModel* m = model;
        const string command = *row.command;
        items.push_back(ui::Text("Command").font(ui::Font::subheadline, ui::Weight::semibold).colour(ui::Colour::secondary));
        items.push_back(ui::Text(command).font(ui::Font::caption.withDesign(ui::Design::monospaced)).selectable());
        // The press comes after this body has returned, so the handler holds its own copies of the
        // command and the state.
        items.push_back(ui::Button(ui::Label(copied ? "Copied" : "Copy", copied ? "checkmark" : "doc.on.doc"),
                                   [m, command, state] {
                                       if (!m) return;
                                       m->services().clipboard.setText(command);
                                       CopiedMark::copied(state, m->services().clock);
                                   })
                            .controlSize(ui::ControlSize::small)
                            .accessibility(copied ? "Copied" : "Copy command for " + row.name));
        if (m)
            if (auto inside = CopiedMark::insideOnly(state, m->services().clipboard)) items.push_back(std::move(*inside));
    }
    return ui::VStack(std::move(items))
        .spacing(6)
        .alignment(ui::Align::leading)
        .padding(10)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
        .background(ui::RoundedRectangle(10).fill(ui::Colour::quaternary.opacity(0.6f)));
}

// Needs a model, which is dereferenced straight away.
ui::Node ProvidersScreen::body(ui::ViewState& state) const {
    const auto env = model->services();
    const bool detailsAtFirst = env.botDesktop && switchOn(env.environment, "VELTO_TEST_DETAILS");
    // The environment switch only sets how the details start; once the toggle has been pressed,
    // the stored value wins.
    const bool details = state.get<bool>("details").value_or(detailsAtFirst);
    const auto rows = providerRows(panel, *model, env.clock.now());
    std::map<string, BotLine> lines;
    for (const auto& line : panel.bots) lines.emplace(line.id, line);  // the first line of an id is kept

    std::vector<ui::Node> items;
    bool failedSaid = false;
    items.push_back(ui::view(StepHeader{"Providers", "Claude, Codex and Hermes do the work. Set up the ones you use."}));
    // The trouble text is for an empty list only. As soon as there is one row, the cards are
    // drawn, even if jobsTrouble is set.
    if (rows.empty() && (panel.health == Health::notRunning || jobsTrouble)) {
        // A stopped hub, or one whose jobs never started, reports no providers, so a search would spin for
        // good: say why nothing comes, by the jobs' cause when it is known.
        const std::string& why = jobsTrouble ? *jobsTrouble : panel.line;
        items.push_back(ui::Text(why).font(ui::Font::callout).colour(Ink::attention));
    } else if (rows.empty()) {
        items.push_back(ui::HStack({ui::Progress().controlSize(ui::ControlSize::small),
                                    ui::Text("Looking for Providers on this computer…").font(ui::Font::callout).colour(ui::Colour::secondary)})
                            .spacing(6));
    } else {
        std::vector<ui::Node> cards;
        for (const auto& row : rows) {
            auto line = lines.find(row.id);
            cards.push_back(ui::view(ProviderCard{row, line != lines.end() ? std::optional(line->second) : std::nullopt,
                                                  model, images})
                                .identity(row.id));
            // A step that couldn't start says so where it was asked for.
            if (model->failedStep() && row.id == model->failedBot()) {
                cards.push_back(ui::view(TerminalFailedLine{model->failedStep()}).identity("failed"));
                failedSaid = true;
            }
        }
        items.push_back(ui::VStack(std::move(cards)).spacing(8).alignment(ui::Align::leading));
    }
    // Reached with no failure, with an empty list, or with a failed bot that has no card. The view
    // draws nothing for a missing step, so no test is needed here.
    if (!failedSaid) items.push_back(ui::view(TerminalFailedLine{model->failedStep()}));
    // The same test as for the boxes below, so the toggle is offered only when it has something to
    // open.
    const bool anyDetails = std::any_of(rows.begin(), rows.end(), [](const ProviderRow& r) { return r.command || r.output; });
    if (details)
        for (const auto& row : rows)
            if (row.command || row.output)
                items.push_back(ui::VStack({ui::Text(row.name).font(ui::Font::callout, ui::Weight::semibold),
                                            ui::view(DetailsBox{row, model})})
                                    .spacing(4)
                                    .alignment(ui::Align::leading)
                                    .identity("details-" + row.id));
    ProvidersModel* m = model;
    std::vector<ui::Node> footer;
    footer.push_back(ui::view(SmallButton{"Skip for now", false, [m] { m->stepForward(); }, "Skip Providers for now"}));
    if (anyDetails) footer.push_back(ui::view(DetailsToggle{details, [state](bool open) { state.set("details", open); }, "Details"}));
    footer.push_back(ui::Spacer(8));
    // Both "Continue" and "Skip for now" call stepForward(). Until a row is ready, the skip is the
    // only one of the two on offer.
    if (ProviderRow::anyReady(rows))
        footer.push_back(ui::Button("Continue", [m] { m->stepForward(); })
                             .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::borderedProminent))
                             .controlSize(ui::ControlSize::large));
    else
        footer.push_back(ui::Text("Set up as many as you like").font(ui::Font::subheadline).colour(ui::Colour::secondary));
    items.push_back(ui::HStack(std::move(footer)).spacing(8).alignment(ui::Align::center));
    return ui::VStack(std::move(items)).spacing(8).alignment(ui::Align::leading);
}

// The flag lives on the heap and each coroutine holds a share of it, so it can still be read after
// this object is destroyed.
ProvidersRefresh::ProvidersRefresh(ProvidersModel& model) : model_(model), alive_(std::make_shared<bool>(true)) {}

// The flag is cleared before the tasks are cancelled, so a coroutine that still resumes finds it
// false.
ProvidersRefresh::~ProvidersRefresh() {
    *alive_ = false;
    hide();
}

// Names what the running loop was started for: bots "claude" and "codex" with activations_ at 1
// give "claude,codex#1". A changed status isn't part of it and so doesn't restart the loop, while
// a new, missing or reordered bot does.
string ProvidersRefresh::keyNow() const {
    string ids;
    for (const auto& line : panel_.bots) {
        if (!ids.empty()) ids += ',';
        ids += line.id;
    }
    return ids + "#" + std::to_string(activations_);
}

// Can be called again with each new panel. The panel is stored before anything else, so a loop
// that is left running uses the new one on its next pass.
void ProvidersRefresh::show(const Panel& panel) {
    panel_ = panel;
    // The test switches start once per showing; hide() resets the flag, so the next showing starts
    // them again.
    if (!shown_) {
        shown_ = true;
        tasks_.push_back(platform::spawn(model_.services().loop, testSwitches(alive_)));
    }
    const string key = keyNow();
    // Leaves a running loop alone when the key is the same, or frequent calls would keep cutting
    // its pause short. A loop that has ended is started again even under the same key.
    if (key == key_ && loop_.valid() && !loop_.done()) return;
    key_ = key;
    loop_ = platform::spawn(model_.services().loop, passes(alive_));
}

// The raised count changes the key, so show() starts a pass now instead of waiting out the pause.
// While hidden, only the count changes.
void ProvidersRefresh::becameActive() {
    ++activations_;
    if (shown_) show(panel_);
}

// Clears the key so the next show() starts afresh. alive_ stays true, since the object may be
// shown again.
void ProvidersRefresh::hide() {
    shown_ = false;
    loop_.cancel();
    for (auto& task : tasks_) task.cancel();
    tasks_.clear();
    key_.clear();
}

asio::awaitable<void> ProvidersRefresh::passes(std::shared_ptr<bool> alive) {
    for (;;) {
        if (!*alive) co_return;
        // The ids are copied before the wait, because show() can replace panel_ while the look is
        // under way.
        std::vector<string> ids;
        for (const auto& line : panel_.bots) ids.push_back(line.id);
        model_.providers().settle(panel_.bots, panel_.health == Health::online);
        co_await model_.providers().look(std::move(ids));
        // The object may have been destroyed during the wait, so the flag is tested before passes_
        // is touched.
        if (!*alive) co_return;
        ++passes_;
        // A sleep that returns false ends the loop; after a full one, the top of the loop tests
        // the flag again.
        if (!co_await model_.services().clock.sleep(pause)) co_return;
    }
}

// VELTO_TEST_SETUP lists bot ids whose setup runs at once. VELTO_TEST_STEPS lists timed steps as
// seconds, action and bot: "2.5:signin:codex" waits 2.5 seconds and then runs "signin" for
// "codex". The waits run side by side, each counted from the start and not from the step before
// it.
asio::awaitable<void> ProvidersRefresh::testSwitches(std::shared_ptr<bool> alive) {
    // The body starts on the loop's next turn, by which time the refresh may be gone.
    if (!*alive) co_return;
    co_await model_.services().clock.sleep(platform::Duration(1));
    if (!*alive) co_return;
    const auto& env = model_.services();
    if (!env.botDesktop) co_return;
    // Empty pieces are dropped: "a,,b" gives "a" and "b", and "2::codex" gives two pieces, so it
    // fails the count of three below and is passed over.
    auto split = [](const string& text, char by) {
        std::vector<string> out;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(by, start);
            if (end == string::npos) end = text.size();
            if (end > start) out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    };
    if (auto setup = env.environment.find("VELTO_TEST_SETUP"); setup != env.environment.end())
        for (const auto& id : split(setup->second, ',')) runTestStep("setup", id);
    auto steps = env.environment.find("VELTO_TEST_STEPS");
    if (steps == env.environment.end()) co_return;
    for (const auto& item : split(steps->second, ',')) {
        auto pieces = split(item, ':');
        if (pieces.size() != 3) continue;
        double seconds = 0;
        auto [end, error] = std::from_chars(pieces[0].data(), pieces[0].data() + pieces[0].size(), seconds);
        // The whole piece must be a number: "2s" stops at the "s" and the item is passed over.
        if (error != std::errc() || end != pieces[0].data() + pieces[0].size()) continue;
        // Takes everything as parameters and captures nothing. Parameters are copied into the
        // coroutine's frame, while captures would go with the lambda at the end of this turn,
        // before the wait is over.
        auto wait = [](ProvidersRefresh* self, std::shared_ptr<bool> alive, double seconds, string action,
                       string bot) -> asio::awaitable<void> {
            co_await self->model_.services().clock.sleep(platform::Duration(seconds));
            if (*alive) self->runTestStep(action, bot);
        };
        // Kept in tasks_ so that hide() can cancel steps still waiting.
        tasks_.push_back(platform::spawn(env.loop, wait(this, alive, seconds, pieces[1], pieces[2])));
    }
}

// The bot is looked up when the step runs, so a timed step acts on the line as it is then. "setup"
// and "signin" do nothing unless that line has a step; the other actions pass the id on without
// needing a line. An unknown action is ignored.
void ProvidersRefresh::runTestStep(const string& action, const string& bot) {
    ProvidersModel* m = &model_;
    // Holds the model rather than this object, so the callback doesn't depend on how long the
    // refresh lives.
    auto recheck = [m] { m->askRecheck(); };
    ProviderSetup& providers = model_.providers();
    auto line = std::find_if(panel_.bots.begin(), panel_.bots.end(), [&](const BotLine& l) { return l.id == bot; });
    // Points into panel_, which show() replaces, so it is good for this call only.
    const BotLine* found = line != panel_.bots.end() ? &*line : nullptr;
    if (action == "own")
        providers.pick(ProviderChoice::ownCopy, bot, recheck);
    else if (action == "computer")
        providers.pick(ProviderChoice::computer, bot, recheck);
    else if (action == "getown")
        providers.askOwnCopy(bot, model_.services().clock.now(), recheck);
    else if (action == "setup" && found && found->step)
        providers.install(bot, found->step->command, model_.services().environment, recheck);
    else if (action == "signin" && found && found->step)
        model_.runStep(*found->step, bot);
    else if (action == "fix")
        providers.askTerminalFix(bot);
    else if (action == "fixno")
        providers.skipTerminalFix(bot);
    else if (action == "fixyes")
        providers.addTerminalLineSoon(bot);
}

}  // namespace velto::connect
