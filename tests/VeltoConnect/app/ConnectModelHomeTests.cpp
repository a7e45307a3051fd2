// The central model's home set-up and backups on a fake set-up tool: a hub set up here closes the set-up
// windows, and showing the panel reads the backup facts again where backups apply.

#include <gtest/gtest.h>

#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;

struct ConnectModelHomeTest : test::ConnectModelFixture {
    // A set-up tool that notes each command it runs in "tool/calls". "join" installs the helper and ends
    // with `joinStatus`; "status" answers one version; "backup" holds until "tool/go" exists.
    std::filesystem::path tool(int joinStatus = 0) {
        const std::string dir = (temp / "tool").string();
        return temp.write("tool/velto-setup",
                          "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in join|status|backup) cmd=$a;; esac; done\n"
                          "echo \"$cmd\" >> '" + dir + "/calls'\n"
                          "case \"$cmd\" in\n"
                          "join) mkdir -p \"$HOME/.velto/helper\" && : > \"$HOME/.velto/helper/chat-helper.mjs\"\n"
                          "  echo '{\"done\":true}'; exit " + std::to_string(joinStatus) + ";;\n"
                          "status) echo '{\"done\":true,\"version\":\"2.0\"}';;\n"
                          "backup) while [ ! -e '" + dir + "/go' ]; do sleep 0.02; done; echo '{\"done\":true}';;\n"
                          "esac\n",
                          true);
    }
    std::string calls() const { return temp.read("tool/calls"); }
};

TEST_F(ConnectModelHomeTest, AFinishedSetUpThatInstalledSomethingClosesTheSetUpWindows) {
    struct Case {
        int status;
        bool actions;
        bool noTray;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, true, false, {}},
        {0, false, false, {}},
        {0, true, false, {"close welcome", "close panel", "close away"}},
        // The panel window is all there is of the application: it shows, never closes.
        {0, true, true, {"close welcome", "open panel", "close away"}},
        {1, true, true, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(temp / "home/.velto");
        setupTool = tool(c.status);
        auto& m = make();
        std::vector<std::string> calls;
        if (c.actions) {
            m.closeScene = [&](const std::string& id) { calls.push_back("close " + id); };
            m.openScene = [&](const std::string& id) { calls.push_back("open " + id); };
        }
        m.panelIsTheApplication = [&] { return c.noTray; };
        m.home().start(HomeChoice::join);
        ASSERT_TRUE(loop.runUntil([&] { return !m.home().busy(); }, 20s));
        loop.runUntilIdle();
        EXPECT_EQ(m.home().installed(), HomeInstall::helper);
        EXPECT_EQ(calls, c.calls) << "status " << c.status << (c.noTray ? ", no tray" : "");
        model.reset();
    }
}

TEST_F(ConnectModelHomeTest, ShowingThePanelReadsTheBackupFactsOnlyWhereBackupsApplyAndNoneIsMade) {
    setupTool = tool();
    auto& m = make();
    m.panelAppeared();
    settle();
    EXPECT_EQ(calls(), "") << "no hub here: no backups";
    model.reset();

    temp.write("home/.velto/app/hub.mjs", "");
    auto& here = make();
    ASSERT_TRUE(here.backupsApply());
    here.panelAppeared();
    ASSERT_TRUE(loop.runUntil([&] { return here.kept().facts().version == "2.0"; }, 20s));
    EXPECT_EQ(calls(), "status\n");

    here.backUp();
    ASSERT_TRUE(here.kept().doing());
    ASSERT_TRUE(loop.runUntil([&] { return calls() == "status\nbackup\n"; }, 20s));
    temp.write("connect/state.json", "{");
    here.panelAppeared();
    ASSERT_TRUE(loop.runUntil([&] { return here.reading().isUnreadable(); }, 20s)) << "it still looks";
    settle();
    EXPECT_EQ(calls(), "status\nbackup\n") << "not while a backup is made";
    temp.write("tool/go", "");
    ASSERT_TRUE(loop.runUntil([&] { return !here.kept().doing() && calls() == "status\nbackup\nstatus\n"; }, 20s));
}

}  // namespace
}  // namespace velto::connect
