/*
 * Builds the set-up views from what a `HomeSetup` reports: whether a run is on, how the last one
 * ended and what is installed. The views keep no copy of that; each body asks again, and the
 * buttons call back into the same object to start or check. `WelcomeView` chooses one set of
 * actions and takes its title and line from `welcomeWords`, while `SetupChoices` and `ResultLine`
 * supply the smaller parts. The cases are tried in order, so an earlier one hides those after it.
 */
#include "VeltoConnect/home/WelcomeView.h"

#include "VeltoConnect/home/ConnectKept.h"
#include "VeltoConnect/home/MainApp.h"
#include "VeltoConnect/look/AppIcon.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

using std::string;

namespace {

// The frame takes the full width on offer and places the text inside it, so short texts line up
// with long ones.
ui::Node aligned(ui::Node text, bool centered) {
    return std::move(text)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = centered ? ui::Align::center : ui::Align::leading});
}

// The action keeps the bare pointer, so `home` must outlive the button.
ui::Node checkButton(HomeSetup* home) {
    return ui::view(SmallButton{"Check this computer", false, [home] { home->check(); }});
}

// A small spinner and the run's latest words, or its title before any.
ui::Node runningLine(const HomeSetup& home) {
    return ui::HStack({ui::Progress().controlSize(ui::ControlSize::small),
                       ui::Text(home.progress() ? *home.progress() : home.busy().value_or(""))
                           .colour(ui::Colour::secondary)})
        .spacing(8);
}

}  // namespace

// Empty until there is a result, so callers can add this line without testing for one.
ui::Node ResultLine::body() const {
    if (!home->result()) return ui::Empty();
    // "Already running" would be false while the jobs are down, so that one text is swapped for
    // `alreadySetUp`. The whole text must match: other results are shown as they came, and a
    // failure is not reworded.
    const bool untrue = jobsDown && !home->failed() && *home->result() == HomeSetup::alreadyRunning;
    std::vector<ui::Node> items{aligned(ui::Text(untrue ? string(HomeSetup::alreadySetUp) : *home->result())
                                            .colour(home->failed() ? Ink::attention : Ink::quiet)
                                            .alignment(centered ? ui::Align::center : ui::Align::leading),
                                        centered)};
    // A check is offered only when there is something to check: an install, or a choice already
    // made. With `HomeInstall::none` and no choice, a failure shows its words alone. During a run
    // the button is left out.
    if (home->failed() && !home->busy() && (home->installed() != HomeInstall::none || home->choice()))
        items.push_back(checkButton(home));
    return ui::VStack(std::move(items)).spacing(8).alignment(centered ? ui::Align::center : ui::Align::leading);
}

ui::Node MoveToApplications::body(ui::ViewState& state) const {
    // Copied out so that the actions hold the workspace pointer and not `this`, which need not
    // live until a press.
    platform::Workspace* ws = workspace;
    const string shown = ConnectKept::shortPath(folder.string(), home);
    auto show = [ws, folder = folder](std::function<void(bool)> told) {
        // The home folder's Applications is made on first need; there is nothing to show before that.
        std::error_code ec;
        // With an error code this doesn't throw, and a folder that is already there is left as it
        // is. A failure isn't reported here; the answer to the open below decides what the user
        // sees.
        std::filesystem::create_directories(folder, ec);
        ws->open(folder, std::move(told));
    };
    // Under the row of buttons rather than under its own, which would push Quit aside.
    ui::Node notShown = Opening::failed(state)
                            ? aligned(ui::Text("Couldn't show " + shown + ". Open it in your file manager.")
                                          .font(ui::Font::callout)
                                          .colour(Ink::attention),
                                      centered)
                            : ui::Empty();
    // The Show button's press and the failure line above use the same view state, which is how a
    // failed open reaches the text under the row.
    return ui::VStack({aligned(ui::Text("Move Velto Connect to Applications first. From here, the desktop won't start "
                                        "it at login. Quit, drag it into " + shown + ", then open it again.")
                                   .colour(ui::Colour::secondary)
                                   .alignment(centered ? ui::Align::center : ui::Align::leading),
                               centered),
                       ui::HStack({ui::view(SmallButton{"Show Applications", true, Opening::press(state, std::move(show))}),
                                   ui::view(SmallButton{"Quit", false, [ws] { ws->quit(); }})})
                           .spacing(8),
                       std::move(notShown)})
        .spacing(10)
        .alignment(centered ? ui::Align::center : ui::Align::leading);
}

ui::Node SetupChoices::body() const {
    std::vector<ui::Node> items;
    // The notice to move gives way to a run that is already on, so its progress stays visible.
    if (home->mustMove() && !home->busy()) {
        items.push_back(ui::view(MoveToApplications{centered, workspace, home->applicationsFolder(), home->root().string()}));
    } else if (home->busy()) {
        items.push_back(runningLine(*home));
    } else {
        HomeSetup* h = home;
        // An unfinished start is only a notice; the buttons below it still go by what is
        // installed.
        if (home->unfinished())
            items.push_back(aligned(ui::Text("Starting didn't finish. Start again.").colour(Ink::attention), centered));
        // The two buttons have different tests. With nothing installed both show; with an install
        // other than the hub only the second does, so this computer can still become a hub; with
        // the hub neither does.
        if (home->installed() == HomeInstall::none)
            items.push_back(ui::view(MainButton{"Add this computer", [h] { h->start(HomeChoice::join); }})
                                .frame(ui::Frame{.maxWidth = centered ? 240.f : ui::infinity}));
        if (home->installed() != HomeInstall::hub)
            items.push_back(ui::view(QuietButton{"Set up a new Velto here", [h] { h->start(HomeChoice::start); }}));
        items.push_back(ui::view(ResultLine{home, centered}));
    }
    return ui::VStack(std::move(items)).spacing(10).alignment(centered ? ui::Align::center : ui::Align::leading);
}

ui::Node SetupResultBlock::body() const {
    // A result counts here only when no choice goes with it. Not busy with a result and no choice,
    // the block shows; not busy with a result and the choice `join`, it stays empty.
    if (!home->busy() && !(!home->choice() && home->result())) return ui::Empty();
    return ui::VStack({home->busy() ? runningLine(*home) : ui::Empty(), ui::view(ResultLine{home, false, jobsDown})})
        .spacing(8)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

ui::Node HostingBlock::body() const {
    // `jobsDown` isn't passed, because it only changes the words of a result that didn't fail.
    return home->failed() ? ui::view(ResultLine{home, false}) : ui::Empty();
}

namespace {

// The page's title and the line under it, by where this computer stands.
std::pair<string, string> welcomeWords(const HomeSetup& home, bool tray, bool jobsDown) {
    // Begins with a space because it is added straight after a finished sentence.
    const string stays = tray ? " Velto Connect stays in the tray." : "";
    // The line is left empty because the actions carry the words here: the notice to move, or what
    // went wrong.
    if (home.mustMove() || home.failed()) return {"Add this computer to your Velto", ""};
    if (home.busy())
        return {home.choice() == HomeChoice::start ? "Set up a new Velto here" : "Add this computer to your Velto",
                "This takes a minute or two."};
    if (home.canSetUp()) return {"Add this computer to your Velto", "It shows up in Devices in the Velto app."};
    // Must be tested before the plain hub case, whose line says that Velto is running.
    if (home.installed() == HomeInstall::hub && jobsDown)
        return {"Velto is set up here", "It's set up on this computer."};
    if (home.installed() == HomeInstall::hub)
        return {"Your Velto is ready", "It's running on this computer." + stays};
    // Nothing here and nothing to set it up with: nothing is added, and the panel says why in these words.
    if (home.installed() == HomeInstall::none) return {"Velto isn't set up here", string(HomeSetup::noTool)};
    // What remains is an install other than the hub, with no set-up to offer.
    return {"This computer is added", "It shows up in Devices in the Velto app." + stays};
}

// A block of words from the page's leading edge: blocks of different widths, each centred, would start at
// different edges one under the other.
ui::Node pageText(ui::Node text) {
    return std::move(text).frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

}  // namespace

// Comes from the same function and facts as the heading in `body()`, so the window and the page
// agree.
string WelcomeView::title() const { return welcomeWords(*home, tray, jobsTrouble.has_value()).first; }

ui::Node WelcomeView::body() const {
    auto [title, line] = welcomeWords(*home, tray, jobsTrouble.has_value());
    ui::Node actions = ui::Empty();
    // A run is included so that its running line shows even when `canSetUp()` is false.
    if (home->canSetUp() || home->busy() || home->mustMove()) {
        actions = ui::view(SetupChoices{home, true, workspace});
    } else if (home->failed() && home->result()) {
        // Reached only when no set-up can be offered, so the failure's words stand without the
        // choices. Without a launcher the check button is left out too.
        actions = ui::VStack({pageText(ui::Text(*home->result()).colour(Ink::attention)),
                              home->launcher() ? checkButton(home) : ui::Empty()})
                      .spacing(10)
                      .alignment(ui::Align::center);
    } else if (home->installed() == HomeInstall::none) {
        // Its line already says what to do.
    } else if (home->installed() == HomeInstall::hub && jobsTrouble) {
        // Opening an app whose hub can't run only meets a hub that doesn't answer.
        actions = pageText(ui::Text(*jobsTrouble).colour(Ink::attention));
    } else if (!mainAppURL(*workspace)) {
        // The app is looked up each time the body is built, so one installed meanwhile is found at
        // the next build.
        actions = pageText(ui::Text("The Velto app isn't on this computer yet. It's in the same download as Velto Connect.")
                               .colour(Ink::attention));
    } else {
        // Copied because the press and its answer come later, when this struct may be gone.
        platform::Workspace* ws = workspace;
        auto close = dismiss;
        actions = ui::view(OpeningButton{"Open Velto",
                                         [ws, close](std::function<void(bool)> told) {
                                             openMainApp(*ws, [close, told = std::move(told)](bool opened) {
                                                 // The button hears the answer before the window
                                                 // closes, while the view that keeps its state is
                                                 // still there.
                                                 told(opened);
                                                 // The window stays to say so when the app didn't open.
                                                 if (opened && close) close();
                                             });
                                         },
                                         "Couldn't open the Velto app. Open it from your desktop's applications."})
                      .frame(ui::Frame{.maxWidth = 240});
    }
    // An empty line becomes an empty node and not an empty text, so pages without one hold no
    // blank row of words.
    return ui::VStack({ui::view(AppIcon{72}),
                       ui::Text(title).font(ui::Font::title, ui::Weight::semibold).accessibilityHeading(),
                       line.empty() ? ui::Empty() : pageText(ui::Text(line).colour(ui::Colour::secondary)),
                       std::move(actions)})
        .spacing(14)
        .alignment(ui::Align::center)
        .padding(24)
        .frame(ui::Frame{.width = 360});
}

}  // namespace velto::connect
