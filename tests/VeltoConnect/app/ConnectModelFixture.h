#pragma once
// A central model over a temp home and connect folder, a manual clock, a recording workspace and an
// in-process clipboard. Tests set the environment before `make()`.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/workspace/Clipboard.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/agents/AgentRegistration.h"
#include "VeltoConnect/app/ConnectModel.h"
#include "tests/support/TempDir.h"

namespace velto::test {

struct ConnectModelFixture : ::testing::Test {
    velto::test::TempDir temp;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    platform::BackgroundPool pool{loop, 2};
    std::vector<std::vector<std::string>> started;
    // Programs are looked for only in the test's own, empty folder: a machine's opener or terminal is
    // never found, and a test that wants one puts a script there.
    platform::Workspace workspace{platform::Environment{{"PATH", (temp / "bin").string()}},
                                  [this](const std::string& program, const std::vector<std::string>& arguments, platform::Workspace::Ended) {
                                      std::vector<std::string> call{program};
                                      call.insert(call.end(), arguments.begin(), arguments.end());
                                      started.push_back(std::move(call));
                                      return true;
                                  }};
    platform::Clipboard clipboard;
    platform::Environment environment{{"HOME", (temp / "home").string()}, {"PATH", "/usr/bin:/bin"}};
    connect::SignInHosts hosts{"sign.test", "console.sign.test", "auth.codex.test"};
    // The script of a terminal step; none unless a test gives one.
    std::function<std::string(const connect::SetupStep&, const std::filesystem::path&)> terminalScript;
    // The agents' registration; none unless a test gives one.
    std::shared_ptr<connect::AgentRegistration> agents;
    // How the model reads the connect folder.
    std::function<connect::ConnectFileBytes(const std::filesystem::path&, const connect::ConnectFileBytes&)> readFolder =
        connect::ConnectFileBytes::read;
    // The set-up tool in the bundle; none unless a test gives one.
    std::optional<std::filesystem::path> setupTool;
    std::unique_ptr<connect::ConnectModel> model;

    std::filesystem::path folder() const { return temp / "connect"; }

    // Started, as the application does once its first frame is drawn, unless told otherwise.
    connect::ConnectModel& make(bool start = true) {
        std::filesystem::create_directories(temp / "home");
        connect::ConnectEnvironment env{loop,     clock,          pool,          workspace, clipboard,
                               environment, folder(), temp / "steps", temp / "home", setupTool,
                               environment.contains("VELTO_BOT_DESKTOP"), hosts, terminalScript, agents};
        env.readFolder = readFolder;
        model = std::make_unique<connect::ConnectModel>(std::move(env));
        if (start) model->start();
        return *model;
    }

    void settle() { loop.runUntil([] { return false; }, std::chrono::milliseconds(50)); }

    // Runs looks until `done` holds (a safety limit of 10 s).
    bool lookUntil(const std::function<bool()>& done) {
        return loop.runUntil([&] {
            if (done()) return true;
            return false;
        }, std::chrono::seconds(10));
    }

    ~ConnectModelFixture() override {
        model.reset();
        loop.runUntilIdle();
    }
};

}  // namespace velto::test
