/*
 * Builds the one screen the first run shows at a time. body() goes by step: the away step and the
 * scan return early with a screen made by a callback or with the set-up choices, while the
 * remaining steps fill one shared frame of title, line, content, caption and two buttons. For the
 * step that adds this computer, pairState() first settles which of its states holds, from the home
 * set-up, the panel's health and the news in the connect folder. Nothing is remembered between
 * draws, and moving on happens only through the stepForward and notNow callbacks.
 */
#include "VeltoConnect/panel/FirstRunBody.h"

#include "VeltoConnect/agents/Registrations.h"
#include "VeltoConnect/home/JoinCodeBlock.h"
#include "VeltoConnect/home/WelcomeView.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/panel/CodeBlock.h"

namespace velto::connect {

namespace {

// Calling an unset std::function throws, so a screen that nobody supplied draws as an empty node
// instead.
ui::Node made(const std::function<ui::Node()>& make) { return make ? make() : ui::Empty(); }

// The words beside the spinner of the asking state. Online never gets that far, because
// pairState() answers hubHere or added first; a panel from Panel::make() has its code set while
// waiting, and so takes the code block instead.
std::string statusWord(Health health) {
    switch (health) {
        case Health::connecting: return "Connecting";
        case Health::removed: return "Removed";
        case Health::notRunning: return "Not running";
        case Health::notSetUp: return "Not set up";
        case Health::notChecked: return "Not checked";
        case Health::online:
        case Health::waiting: break;
    }
    return "";
}

}  // namespace

// The order of the tests decides. A hub installed here wins even over an online health, and online
// wins over a choice to join, so a computer that is already connected isn't asked for a code
// again. Without a home, both home tests are skipped.
PairState FirstRunBody::pairState() const {
    if (home && home->installed() == HomeInstall::hub) return PairState::hubHere;
    if (panel.health == Health::online) return PairState::added;
    if (home && home->choice() == HomeChoice::join) return PairState::typeCode;
    // Looked up on each call, so a hub that becomes known changes the answer at the next draw.
    // News with an empty hub counts as no news: with no home and a waiting health, a named hub
    // gives asking and an empty one gives typeCode.
    auto news = JoinNews::inFolder(folder);
    return news && !news->hub.empty() ? PairState::asking : PairState::typeCode;
}

// One of the three is enough: busy() keeps the choices up even when canSetUp() says no. Without a
// home this is false, and the scan falls back to the providers screen.
bool FirstRunBody::showsSetupChoices() const {
    return step == FirstRunStep::scan && home && (home->canSetUp() || home->busy() || home->mustMove());
}

ui::Node FirstRunBody::body() const {
    if (step == FirstRunStep::away) return made(awayStep);
    if (step == FirstRunStep::scan) {
        if (!showsSetupChoices()) return made(providersScreen);
        return ui::VStack({ui::view(SetupChoices{home, false}),
                           ui::Text(launch.desktop.userSystemd
                                        ? std::string("Velto starts at login as a service of your own systemd. The desktop asks nothing.")
                                        : std::string(noUserSystemd))
                               .font(ui::Font::caption)
                               .colour(ui::Colour::secondary)})
            .spacing(8)
            .alignment(ui::Align::leading);
    }

    // What a branch below doesn't set stays as it is here: the launch step has no caption, and the
    // added state keeps empty content and "Continue".
    std::string title, line, mainTitle = "Continue";
    std::optional<std::string> caption;
    ui::Node content = ui::Empty();
    if (step == FirstRunStep::launch) {
        title = "Launch at login";
        line = "Velto Connect is already set to start when you log in, from your desktop's autostart folder. "
               "This switch turns that off.";
        content = ui::view(launch);
        mainTitle = "Done";
    } else {
        const PairState state = pairState();
        caption = "The desktop asks nothing here.";
        switch (state) {
            case PairState::hubHere:
                title = "Your Velto is running";
                line = "It runs on this computer, and other computers on this network find it by themselves.";
                content = ui::view(HostingBlock{home});
                // Its jobs never started, so it isn't running after all: say so, and why.
                if (launch.jobsTrouble) {
                    // Replaces the title and line set just above, while the hosting block stays
                    // and gets the trouble under it. The new stack is built whole before it is
                    // assigned, so content can be moved into its own replacement.
                    title = "Your Velto isn't running";
                    line = "It's set up on this computer, but its background jobs didn't start.";
                    content = ui::VStack({std::move(content), ui::Text(*launch.jobsTrouble).font(ui::Font::callout).colour(Ink::attention)})
                                  .spacing(6)
                                  .alignment(ui::Align::leading);
                    // The trouble is what this step has to say; "asks nothing" would read as all being well.
                    caption.reset();
                }
                break;
            case PairState::typeCode:
                title = "Add to your Velto";
                line = "Type the code Velto shows for this computer.";
                content = made(joinCode);
                caption = "Velto Connect finds your Velto on this network through the Avahi daemon. The desktop asks "
                          "nothing.";
                // Only the words change: the button still calls stepForward, so adding this
                // computer never holds up the first run.
                mainTitle = "Continue without adding";
                break;
            case PairState::asking:
                title = "Add to your Velto";
                line = panel.code ? "One step left to add this computer." : "Waiting for a code…";
                // The code is tested before the health. Panel::make() sets it whenever the health
                // is waiting, even if the pairing has run out and both its fields are none, so the
                // code block has to cope with an empty code.
                if (panel.code)
                    content = ui::view(CodeBlock{*panel.code});
                else if (panel.health == Health::notRunning)
                    // No code comes from a stopped hub: its sentence, not a spinner that waits for good.
                    content = ui::Text(panel.line).font(ui::Font::callout).colour(Ink::attention);
                else
                    content = ui::HStack({ui::Progress().controlSize(ui::ControlSize::small), ui::Text(statusWord(panel.health))})
                                  .spacing(8)
                                  .accessibilityCombine();
                mainTitle = "Continue without adding";
                break;
            case PairState::added:
                title = "Added to your Velto";
                line = "This computer is in your Velto and connected.";
                break;
        }
    }

    std::vector<ui::Node> items{ui::VStack({ui::Text(title).font(ui::Font::headline),
                                            ui::Text(line).font(ui::Font::callout).colour(ui::Colour::secondary)})
                                    .spacing(2)
                                    .alignment(ui::Align::leading),
                                std::move(content)};
    if (caption) items.push_back(ui::Text(*caption).font(ui::Font::caption).colour(ui::Colour::secondary));
    items.push_back(ui::HStack({ui::view(QuietButton{"Not now", notNow}), ui::Spacer(),
                                ui::Button(mainTitle, stepForward)
                                    .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::glassProminent))
                                    .controlSize(ui::ControlSize::large)})
                        .spacing(8)
                        .padding(ui::Edge::top, 2));
    return ui::VStack(std::move(items)).spacing(10).alignment(ui::Align::leading);
}

}  // namespace velto::connect
