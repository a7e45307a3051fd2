#include "VeltoConnect/home/WelcomeView.h"

#include "VeltoConnect/home/MainApp.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

using std::string;

namespace {

ui::Node aligned(ui::Node text, bool centered) {
    return std::move(text)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = centered ? ui::Align::center : ui::Align::leading});
}

ui::Node checkButton(HomeSetup* home) {
    return ui::view(SmallButton{"Check this Mac", false, [home] { home->check(); }});
}

// A small spinner and the run's latest words, or its title before any.
ui::Node runningLine(const HomeSetup& home) {
    return ui::HStack({ui::Progress().controlSize(ui::ControlSize::small),
                       ui::Text(home.progress() ? *home.progress() : home.busy().value_or(""))
                           .colour(ui::Colour::secondary)})
        .spacing(8);
}

}  // namespace

ui::Node ResultLine::body() const {
    if (!home->result()) return ui::Empty();
    std::vector<ui::Node> items{aligned(ui::Text(*home->result())
                                            .colour(home->failed() ? Ink::attention : Ink::quiet)
                                            .alignment(centered ? ui::Align::center : ui::Align::leading),
                                        centered)};
    if (home->failed() && !home->busy() && (home->installed() != HomeInstall::none || home->choice()))
        items.push_back(checkButton(home));
    return ui::VStack(std::move(items)).spacing(8).alignment(centered ? ui::Align::center : ui::Align::leading);
}

ui::Node MoveToApplications::body() const {
    platform::Workspace* ws = workspace;
    return ui::VStack({aligned(ui::Text("Move Velto Connect to Applications first. From here, the desktop won't start "
                                        "it at login. Quit, drag it into Applications, then open it again.")
                                   .colour(ui::Colour::secondary),
                               centered),
                       ui::HStack({ui::view(OpeningButton{"Show Applications", [ws] { return ws->open("/Applications"); },
                                                          "Couldn't show Applications: xdg-open is missing or couldn't start.", false}),
                                   ui::view(SmallButton{"Quit", false, [ws] { ws->quit(); }})})
                           .spacing(8)})
        .spacing(10)
        .alignment(centered ? ui::Align::center : ui::Align::leading);
}

ui::Node SetupChoices::body() const {
    std::vector<ui::Node> items;
    if (home->mustMove() && !home->busy()) {
        items.push_back(ui::view(MoveToApplications{centered, workspace}));
    } else if (home->busy()) {
        items.push_back(runningLine(*home));
    } else {
        HomeSetup* h = home;
        if (home->unfinished())
            items.push_back(aligned(ui::Text("Starting didn't finish. Start again.").colour(Ink::attention), centered));
        if (home->installed() == HomeInstall::none)
            items.push_back(ui::view(MainButton{"Add this Mac", [h] { h->start(HomeChoice::join); }})
                                .frame(ui::Frame{.maxWidth = centered ? 240.f : ui::infinity}));
        if (home->installed() != HomeInstall::hub)
            items.push_back(ui::view(QuietButton{"Set up a new Velto here", [h] { h->start(HomeChoice::start); }}));
        items.push_back(ui::view(ResultLine{home, centered}));
    }
    return ui::VStack(std::move(items)).spacing(10).alignment(centered ? ui::Align::center : ui::Align::leading);
}

ui::Node SetupResultBlock::body() const {
    if (!home->busy() && !(!home->choice() && home->result())) return ui::Empty();
    return ui::VStack({home->busy() ? runningLine(*home) : ui::Empty(), ui::view(ResultLine{home, false})})
        .spacing(8)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

ui::Node HostingBlock::body() const {
    return home->failed() ? ui::view(ResultLine{home, false}) : ui::Empty();
}

ui::Node WelcomeView::body() const {
    string title, line;
    if (home->mustMove() || home->failed()) {
        title = "Add this Mac to your Velto";
    } else if (home->busy()) {
        title = home->choice() == HomeChoice::start ? "Set up a new Velto here" : "Add this Mac to your Velto";
        line = "This takes a minute or two.";
    } else if (home->canSetUp()) {
        title = "Add this Mac to your Velto";
        line = "It shows up in Devices in the Velto app.";
    } else if (home->installed() == HomeInstall::hub) {
        title = "Your Velto is ready";
        line = "It's running on this Mac. Velto Connect stays in your menu bar.";
    } else {
        title = "This Mac is added";
        line = "It shows up in Devices in the Velto app. Velto Connect stays in your menu bar.";
    }
    ui::Node actions = ui::Empty();
    if (home->canSetUp() || home->busy() || home->mustMove()) {
        actions = ui::view(SetupChoices{home, true, workspace});
    } else if (home->failed() && home->result()) {
        actions = ui::VStack({ui::Text(*home->result()).colour(Ink::attention).alignment(ui::Align::center),
                              home->launcher() ? checkButton(home) : ui::Empty()})
                      .spacing(10)
                      .alignment(ui::Align::center);
    } else if (!mainAppURL(*workspace)) {
        actions = ui::Text("The Velto app isn't on this Mac yet. It's in the same download as Velto Connect.")
                      .colour(Ink::attention)
                      .alignment(ui::Align::center);
    } else {
        platform::Workspace* ws = workspace;
        auto close = dismiss;
        actions = ui::view(MainButton{"Open Velto", [ws, close] {
                               openMainApp(*ws);
                               if (close) close();
                           }})
                      .frame(ui::Frame{.maxWidth = 240});
    }
    return ui::VStack({ui::RoundedRectangle(16).fill(ui::Colour::accent).frame(72, 72).accessibilityHidden(),
                       ui::Text(title).font(ui::Font::title, ui::Weight::semibold).accessibilityHeading(),
                       line.empty() ? ui::Empty() : ui::Text(line).colour(ui::Colour::secondary).alignment(ui::Align::center),
                       std::move(actions)})
        .spacing(14)
        .alignment(ui::Align::center)
        .padding(24)
        .frame(ui::Frame{.width = 360});
}

}  // namespace velto::connect
