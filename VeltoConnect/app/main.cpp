// velto-connect: one copy per place, the delegate's asks, the central model, its menu-bar item in the
// desktop's tray and its three windows on the main loop. "--picture FILE" writes the window the launch opened as PNG (and its tree as text beside it)
// once the first read of the connect folder is applied, then ends.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/AppActivation.h"
#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/EndingSignals.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Termination.h"
#include "Platform/foundation/WordsLocale.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/screen/DesktopScale.h"
#include "Platform/ui/screen/Window.h"
#include "Platform/ui/screen/WindowHost.h"
#include "Platform/workspace/DesktopSpaces.h"
#include "VeltoKit/chat/BotLooks.h"
#include "VeltoConnect/log/AppLog.h"
#include "VeltoConnect/app/ConnectApp.h"
#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/app/ConnectModel.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/app/MenuBarItem.h"
#include "VeltoConnect/app/MenuBarLabel.h"
#include "VeltoConnect/app/OneCopy.h"
#include "VeltoConnect/app/TrayHandOff.h"
#include "VeltoConnect/providers/ProviderLogo.h"

namespace {

using namespace velto;
using namespace velto::connect;
namespace fs = std::filesystem;

// How long a ready update may take to go in at quit: copying and checking the bundle takes a few
// seconds, far longer than an ending signal gives a loop to end.
constexpr platform::Duration quitInstallLimit{30};

struct Options {
    std::vector<std::string> arguments;
    std::optional<fs::path> picture;
};

Options readOptions(int argc, char** argv) {
    Options out;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--picture" && i + 1 < argc) out.picture = fs::absolute(argv[++i]);
        else out.arguments.push_back(std::move(argument));
    }
    return out;
}

// The asks a later copy hands to the first: the command line's, then its addresses'.
std::vector<std::string> askWords(const std::vector<std::string>& arguments) {
    std::vector<std::string> out;
    for (ConnectAsk ask : launchAsks(arguments)) out.emplace_back(askName(ask));
    for (const auto& argument : arguments)
        if (auto ask = askOfURL(argument)) out.emplace_back(askName(*ask));
    return out;
}

// The tree beside the picture: "panel.png" gives "panel.txt".
fs::path dumpPath(fs::path picture) {
    fs::path out = picture;
    out.replace_extension(".txt");
    if (out == picture) out += ".tree";
    return out;
}

// The window a picture shows: the one the launch left open, in the list's order.
std::optional<std::string> shownWindow(const ui::screen::WindowHost& host) {
    for (auto id : LaunchWindows::ids)
        if (host.isOpen(std::string(id))) return std::string(id);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    platform::useWordsLocale();
    const Options options = readOptions(argc, argv);
    const platform::Environment environment = platform::processEnvironment();

    // Made first, so that the place's watch on it goes before it does.
    platform::MainLoop loop;
    // Caught from before the place is taken, so that ending a copy that holds it always removes its socket;
    // heard on the loop, and ended by the watch when the loop doesn't end in time.
    std::function<void()> ending;
    platform::EndingSignals endings(loop, {.onEnding = [&ending] {
                                               if (ending) ending();
                                           }});
    // One copy per place; a test run doesn't keep others out.
    std::optional<OneCopy> place;
    if (!testRun(environment)) {
        auto start = OneCopy::start(environment, platform::mainBundlePath(), askWords(options.arguments));
        if (start.quit) return 0;
        if (start.place) {
            place.emplace(std::move(*start.place));
            endings.setLastWords(place->lastWords());
        }
    }
    // A copy that can show nothing keeps no place from one that can: it ends, as X programs do.
    if (auto problem = options.picture ? std::nullopt : ui::screen::displayProblem()) {
        appLog().error("Couldn't show the panel: %{public}s So this process of the app quit.", problem->c_str());
        return 1;
    }

    platform::SystemClock clock(loop);
    // The bots' looks change on other threads; the views read them here.
    kit::BotLooks::tellOn(loop);
    platform::BackgroundPool pool(loop);
    ui::screen::WindowHost host(loop, clock);
    // Windows and the icons follow the desktop's scale as it stands at launch.
    const float scale = ui::screen::desktopScale(environment);
    host.setScale(scale);
    host.setIcon(windowIcon(scale));
    int status = 0;
    // The three windows carry the placement: with the bot-desktop switch on, each stays hidden and blind to
    // the mouse until it is on the bot desktop.
    platform::LocalDesktopSpaces spaces;
    ConnectDesktop desktop(loop, clock, spaces, ConnectDesktop::testDesktopIn(environment));
    auto placement = [&desktop](const std::shared_ptr<platform::DesktopWindow>& window) { desktop.shown(window); };

    ending = [&host] { host.stop(); };

    ConnectAppDelegate delegate(options.arguments, clock);
    for (const auto& argument : options.arguments) delegate.openURL(argument);
    if (place)
        place->listen(loop, clock, pool,
                      {.onAsks = [&delegate](std::vector<std::string> words) { delegate.handOver(words); },
                       .onHandedOver = [&host] { host.stop(); }});
    delegate.willFinishLaunching(options.arguments);

    const fs::path bundle = platform::mainBundlePath();
    ConnectModel model(ConnectEnvironment::ofProcess(loop, clock, pool, platform::resourcesPath(bundle)));
    ConnectScenes scenes(model, ImageBook::shared());
    scenes.quit = [&host] { host.stop(); };
    scenes.redraw = [&host] { host.setNeedsDraw(); };
    scenes.screenHeight = [scale] { return ui::screen::workAreaHeight(scale); };
    scenes.panelOpen = [&host] { return host.isOpen("panel") || host.isOpen(MenuBarItem::panelId); };
    model.onChange([&host] { host.setNeedsDraw(); });
    model.home().onChange([&host] { host.setNeedsDraw(); });
    model.kept().onChange([&host] { host.setNeedsDraw(); });
    model.environment().workspace.onQuit = [&host] { host.stop(); };

    bool labelSeen = false;
    auto takePicture = [&] {
        auto id = shownWindow(host);
        auto tree = id ? host.picture(*id, *options.picture) : platform::Error{"No window is open to picture."};
        if (!tree) {
            std::cerr << tree.error().message << "\n";
            status = 1;
        } else if (auto dumped = platform::writeFileAtomically(dumpPath(*options.picture), ui::dump(tree.value())); !dumped) {
            std::cerr << dumped.error().message << "\n";
            status = 1;
        } else {
            std::cout << options.picture->string() << std::endl;
        }
        host.stop();
    };

    // Without a tray host the panel window stands in for the menu-bar item, from the start and whenever
    // the host goes.
    auto openPanelWindow = [&] {
        if (host.isOpen("panel") || host.open("panel")) return true;
        appLog().error("Couldn't show the panel: %{public}s", host.problem().value_or(""));
        return false;
    };
    // Each time the label appears, its task and the delegate's kept asks; the panel's words follow the
    // clock while a panel shows.
    TrayHandOff handOff(clock, options.arguments,
                        {.openWindow = [&openPanelWindow] { openPanelWindow(); },
                         .labelAppeared =
                             [&] {
                                 labelTask(
                                     model, [&host](const std::string& id) { host.open(id); },
                                     [&host](const std::string& id) { host.close(id); });
                                 delegate.labelAppeared(model);
                             },
                         .panelShown = [&scenes] { scenes.panelShown(); },
                         .panelClosed = [&scenes] { scenes.panelClosed(); }});
    // The rest of the start waits for the first frame on screen (or the tray item, where no window opens
    // at launch); a picture run ends with its picture and never needs it.
    auto startRunning = [&loop, &model, &options] {
        if (!options.picture) loop.post([&model] { model.start(); });
    };
    auto becameActive = [&scenes] {
        scenes.becameActive();
        platform::AppActivation::shared().post();
    };

    // Made below, unless a picture is taken.
    std::optional<MenuBarItem> item;
    host.add({.id = "panel",
              .title = [&scenes] { return scenes.panelTitle(); },
              .width = ConnectScenes::panelWidth,
              .root = [&scenes] { return scenes.panel(); },
              .appeared =
                  [&] {
                      // The label's task gives the model the window actions first, so that the asks kept
                      // since launch (an address given to the first start) open their own windows when the
                      // delegate then takes the model.
                      handOff.windowShown();
                      // One panel at a time: the window takes the place of the one hanging from the item.
                      if (item) item->hide();
                      if (options.picture && !labelSeen) loop.post(takePicture);
                      labelSeen = true;
                      startRunning();
                  },
              .closed = [&handOff] { handOff.windowClosed(); },
              .becameActive = becameActive,
              .shown = placement});
    host.add({.id = "away",
              .title = [] { return std::string("Away from home"); },
              .width = ConnectScenes::awayWidth,
              .root = [&scenes] { return scenes.away(); },
              .appeared = startRunning,
              .closed = [&model] { model.windowClosed("away"); },
              .becameActive = becameActive,
              .shown = placement});
    host.add({.id = "welcome",
              .title = [&scenes] { return scenes.welcomeTitle(); },
              .width = ConnectScenes::welcomeWidth,
              .root = [&scenes] { return scenes.welcome(); },
              .appeared = startRunning,
              .closed = [&model] { model.windowClosed("welcome"); },
              .becameActive = becameActive,
              .shown = placement});

    // The menu-bar item, in the desktop's tray; a picture needs none.
    model.panelIsTheApplication = [&item] { return !item || item->tray().state() != platform::TrayState::shown; };
    if (!options.picture) {
        item.emplace(loop, clock, host);
        host.add({.id = MenuBarItem::panelId,
                  .title = [&scenes] { return scenes.panelTitle(); },
                  .width = ConnectScenes::panelWidth,
                  .root = [&scenes] { return scenes.panel(); },
                  .appeared =
                      [&] {
                          handOff.hangingShown();
                          startRunning();
                      },
                  .closed =
                      [&item, &handOff] {
                          handOff.hangingClosed();
                          if (item) item->panelClosed();
                      },
                  .becameActive = becameActive,
                  .origin = [&item](int width, int height) { return item->origin(width, height); },
                  .undecorated = true,
                  .closesWhenInactive = true,
                  .escaped =
                      [&item] {
                          if (item) item->escaped();
                      }});
        item->show(MenuBarLabel::of(model));
        model.onChange([&item, &model] { item->show(MenuBarLabel::of(model)); });
        item->tray().onStateChange([&](platform::TrayState state) {
            handOff.trayChanged(state, item->tray().trayBus());
            if (state == platform::TrayState::shown) startRunning();
        });
        item->tray().start(environment);
    } else if (!openPanelWindow()) {
        return 1;
    }
    delegate.didFinishLaunching();
    host.run();
    ending = nullptr;
    // However the application quits, this is where it ends: a ready update is put in place now, with
    // time of its own when an ending signal asked for the quit (or comes meanwhile). An install cut
    // short past it is put right at the next start.
    if (model.updates().allowQuitInstall(endings, quitInstallLimit) && place) place->installing(quitInstallLimit);
    platform::Termination::announce();
    return status;
}
