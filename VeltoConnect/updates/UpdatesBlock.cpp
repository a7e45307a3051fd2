/*
 * Draws the update section from what the updater reports at the moment of drawing, and turns
 * presses into updater calls. A drawing seeds the address field, then stacks the status, the last
 * install's words, the way back and, when open, the settings. Typed text waits in the view state
 * until Return, "Check now" or "Done" hands it to the updater, while the open and asking flags
 * live in the shared ConnectUpdates model. Buttons that install or check carry a copy of the block
 * and a shared handle to the updater, because they run after the drawing that made them has
 * returned. The model itself is a plain pointer and must outlive them.
 */
#include "VeltoConnect/updates/UpdatesBlock.h"

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/home/BackupBlock.h"
#include "VeltoConnect/look/Block.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoKit/updater/AppUpdates.h"

namespace velto::connect {

using kit::AppUpdater;

namespace {

// The unbounded width makes the text fill the row, so short lines start at the leading edge
// instead of floating in the middle.
ui::Node callout(std::string text, ui::Colour colour) {
    return ui::Text(std::move(text)).font(ui::Font::callout).colour(colour).frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

// The symbol, the words and the button of an update on offer.
ui::Node offerRow(std::string words, ui::Node button) {
    return ui::HStack({ui::view(SymbolCircle{"arrow.down", Tone::live, true, 26}), ui::Text(std::move(words)),
                       ui::Spacer(8), std::move(button)})
        .spacing(10);
}

// The tasks hold the updater by their own parameter, never by a capture of a lambda that goes first.
asio::awaitable<void> installing(std::shared_ptr<AppUpdater> updater) { co_await updater->install(); }
asio::awaitable<void> checkForUpdate(std::shared_ptr<AppUpdater> updater) { co_await updater->checkNow(); }

}  // namespace

// The task is detached, so it runs on when the panel is redrawn or closed. With no loop the
// coroutine is dropped before its first step, and the press does nothing.
void UpdatesBlock::startTask(asio::awaitable<void> work) const {
    if (!loop) return;
    platform::spawn(*loop, std::move(work)).detach();
}

// A separate flag records the seeding because an empty field is a real answer: it turns checks
// off. Seeding whenever "typed" was empty would put the old address back at the next drawing after
// the user cleared it.
void UpdatesBlock::seedAddress(const ui::ViewState& state) const {
    if (state.get<bool>("seeded").value_or(false)) return;
    state.set("typed", updates->updater().url());
    state.set("seeded", true);
}

// An absent "typed" reads as empty, so calling this before seedAddress would clear a stored
// address. Only the copy is trimmed: " abc " reaches the updater as "abc" while the field keeps
// its spaces.
void UpdatesBlock::applyAddress(const ui::ViewState& state) const {
    std::string t(platform::trimWhitespace(state.get<std::string>("typed").value_or("")));
    if (t != updates->updater().url()) updates->updater().setUrl(std::move(t));
}

// One state wins, in this order: an install under way, an offer left to the alert, an update ready
// to go in, an update merely available, then the plain status line. The order matters because
// several can hold at once.
ui::Node UpdatesBlock::status() const {
    AppUpdater& updater = updates->updater();
    // The hook is an optional std::function, and calling an empty one would throw, so an unset
    // hook counts as no reason to wait.
    const auto reason = updater.waitReason ? updater.waitReason() : std::nullopt;
    std::vector<ui::Node> items;
    // The update-check alert above asks about the offer itself.
    const bool alertAsks = updates->heldForAlert() && (updater.readyOffer() || updater.offer());
    // Tested first so that no install button is on show while an install runs, even if the updater
    // still holds the offer.
    if (updater.phase().kind == kit::UpdaterPhase::Kind::installing) {
        items.push_back(ui::HStack({ui::Progress().controlSize(ui::ControlSize::small), callout(updater.phase().line, Ink::quiet)})
                            .spacing(9));
    } else if (alertAsks) {
        // Just the status line here, so the panel doesn't show two buttons for the same offer.
        items.push_back(callout(updater.statusLine(), Ink::quiet));
    } else if (auto ready = updater.readyOffer()) {
        // The task gets its own share of the updater, which keeps it alive until the install
        // coroutine ends. A ready update installs on one press, with no question in between, and
        // its button is disabled while there is a reason to wait.
        auto handle = updates->updaterHandle();
        items.push_back(offerRow("Update ready: " + ready->version,
                                 ui::view(SmallButton{"Restart to Update", true,
                                                      [block = *this, handle] {
                                                          block.startTask(installing(handle));
                                                      }})
                                     .disabled(reason.has_value())));
        if (!ready->notes.empty()) items.push_back(callout(ready->notes, Ink::quiet));
        items.push_back(callout(ConnectUpdates::restartWords(*home), Ink::quiet));
        if (reason) items.push_back(callout(*reason, Ink::attention));
    } else if (auto offer = updater.offer()) {
        ConnectUpdates* model = updates;
        const bool asking = model->asking();
        // The first press only sets the model's asking flag. The next drawing then shows "Cancel"
        // here and the confirming button below, and nothing is installed until that second button
        // is pressed.
        ui::Node button = asking ? ui::view(SmallButton{"Cancel", false, [model] { model->setAsking(false); }})
                                 : ui::view(SmallButton{"Install", true, [model] { model->setAsking(true); }});
        items.push_back(offerRow("Update available: " + offer->version, std::move(button)));
        if (!offer->notes.empty()) items.push_back(callout(offer->notes, Ink::quiet));
        if (asking) {
            items.push_back(callout(ConnectUpdates::restartWords(*home), Ink::quiet));
            auto handle = model->updaterHandle();
            items.push_back(ui::view(SmallButton{"Install and restart Connect", true, [block = *this, model, handle] {
                                                     // The question is closed before the install starts,
                                                     // so if the offer is still there afterwards it shows
                                                     // a plain "Install" again, not a confirmation left
                                                     // open.
                                                     model->setAsking(false);
                                                     block.startTask(installing(handle));
                                                 }}));
        }
        if (reason) items.push_back(callout(*reason, Ink::attention));
    } else {
        const bool failed = updater.outcome().kind == kit::UpdateOutcome::Kind::failed;
        items.push_back(callout(updater.statusLine(), failed ? Ink::attention : Ink::quiet));
    }
    return ui::VStack(std::move(items)).spacing(6).alignment(ui::Align::leading);
}

// When the last check that worked was, unless the status line above already says as much; never "Not
// checked yet" under a check that failed.
ui::Node UpdatesBlock::lastChecked(const AppUpdater& updater) const {
    if (!updater.lastCheck()) {
        if (updater.outcome().kind == kit::UpdateOutcome::Kind::failed) return callout("No check has worked yet", Ink::quiet);
        const std::string words = kit::AppUpdates::lastCheckedWords(std::nullopt, now);
        if (updater.statusLine() == words) return ui::Empty();
        return callout(words, Ink::quiet);
    }
    const std::string words = kit::AppUpdates::lastCheckedWords(updater.lastCheck(), now);
    // The two are compared as whole strings, both worded for about the same moment, so the line is
    // left out only when it would repeat the status exactly.
    if (updater.statusLine() == words) return ui::Empty();
    return callout(words, Ink::quiet);
}

// The picker writes to the updater as soon as a choice is made, but the address field writes only
// to the view state, so a half-typed address is not taken up at each keystroke.
ui::Node UpdatesBlock::settings(const ui::ViewState& state) const {
    AppUpdater& updater = updates->updater();
    auto handle = updates->updaterHandle();
    std::vector<ui::PickerOption> options;
    // Each tag is the number of hours in decimal, so a choice of 6 hours would have the tag "6".
    // The current setting is matched in the same form, and the chosen tag goes back through
    // std::stoll, which throws on text that isn't a number.
    for (const auto& [hours, title] : kit::AppUpdates::everyHoursChoices()) options.push_back({std::to_string(hours), title});
    ui::Node picker = ui::Picker("Check", std::move(options), std::to_string(updater.everyHours()),
                                 [handle](const std::string& tag) { handle->setEveryHours(std::stoll(tag)); })
                          .labelsHidden();
    const bool checking = updater.phase().kind == kit::UpdaterPhase::Kind::checking;
    // It takes the typed address first, so what it would check is what is typed, saved or not.
    const bool nothingTyped = platform::trimWhitespace(state.get<std::string>("typed").value_or("")).empty();
    ui::Node checkNow = ui::view(SmallButton{checking ? "Checking…" : "Check now", false, [block = *this, state, handle] {
                                                 // The order counts. The hold notes where the block
                                                 // stands, so it comes before anything that could
                                                 // change the updater's news and move the block. The
                                                 // address follows, so that the check started last
                                                 // uses it.
                                                 block.updates->holdForOwnCheck();
                                                 block.applyAddress(state);
                                                 block.startTask(checkForUpdate(handle));
                                             }})
                            .disabled(nothingTyped || updater.busy());
    ui::Node field = ui::TextField(std::string(addressPrompt), state.get<std::string>("typed").value_or(""),
                                   [state](const std::string& text) { state.set("typed", text); })
                         .onSubmit([block = *this, state] { block.applyAddress(state); })
                         .accessibility("Update address");
    return ui::VStack({ui::Text("Update address").font(ui::Font::callout, ui::Weight::medium), std::move(field),
                       callout("Where releases are published. Empty turns update checks off.", Ink::quiet),
                       ui::HStack({ui::Text("Check").font(ui::Font::callout, ui::Weight::medium), ui::Spacer(), std::move(picker)}),
                       ui::HStack({ui::Text("Velto Connect version " + version.value_or("unknown"))
                                       .font(ui::Font::callout)
                                       .colour(Ink::quiet)
                                       .selectable(),
                                   ui::Spacer(), std::move(checkNow)}),
                       lastChecked(updater)})
        .spacing(6)
        .alignment(ui::Align::leading);
}

ui::Node UpdatesBlock::body(ui::ViewState& state) const {
    // This must come before settings reads "typed", or the field would open empty on its first
    // drawing.
    seedAddress(state);
    AppUpdater& updater = updates->updater();
    std::vector<ui::Node> content{status()};
    if (const auto& message = updater.installMessage()) {
        std::vector<ui::Node> said{callout(*message, updater.installFailed() ? Ink::attention : Ink::quiet)};
        // The words say what to do; the detail says why (no free space, a refused signature).
        if (const auto& detail = updater.installDetail(); detail && !detail->empty()) said.push_back(callout(*detail, Ink::quiet));
        content.push_back(ui::VStack(std::move(said)).spacing(2).alignment(ui::Align::leading));
    }
    // The row's flag is true while either the set-up or the updater is busy, since going back
    // would touch the same installation they are working on.
    if (backupsApply)
        content.push_back(ui::view(GoBackRow{kept, (home && home->busy()) || updater.busy(), goBack}));
    if (updates->showSettings()) content.push_back(settings(state));

    ConnectUpdates* model = updates;
    const bool open = model->showSettings();
    // "Done" takes the typed address as Return does.
    ui::Node toggle = ui::view(SmallButton{open ? "Done" : "Settings", false,
                                           [block = *this, state, model, open] {
                                               // `open` is the value from the drawing, so a press
                                               // does what the button's label said. The address is
                                               // applied on closing only; opening leaves the
                                               // updater's address alone.
                                               if (open) block.applyAddress(state);
                                               model->setShowSettings(!open);
                                           },
                                           std::string(open ? "Done with update settings" : "Update settings")});
    // The settings open in place, often at the bottom of a full scroll area: opening them brings them into view.
    return ui::view(Block{"Updates", std::move(toggle), ui::VStack(std::move(content)).spacing(8).alignment(ui::Align::leading)})
        .opens(open);
}

}  // namespace velto::connect
