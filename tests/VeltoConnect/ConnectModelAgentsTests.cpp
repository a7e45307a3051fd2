// The central model with its agents on a fake systemctl: the registration runs it starts, and what their
// answers leave in "app.json".

#include <gtest/gtest.h>

#include "tests/VeltoConnect/AgentsFixture.h"
#include "tests/VeltoConnect/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using Reply = velto::test::FakeSystemctl::Reply;

// Starts each test with both agents' units written and reported as enabled, so a registration run
// finds every job on. A test that wants something else changes the answers, the agents or the
// environment before it calls make().
struct ConnectModelAgentsTest : test::ConnectModelFixture {
    test::AgentsHere here;

    ConnectModelAgentsTest() {
        agents = std::make_shared<AgentRegistration>(here.setup());
        for (const char* unit : {test::helperUnit, test::runnerUnit}) {
            here.writeUnit(unit);
            here.systemctl.answer(test::isEnabled(unit), Reply{0, "enabled\n"});
        }
    }
};

TEST_F(ConnectModelAgentsTest, TheFirstRegistrationAfterTheWelcomeWithEveryJobOnNotesThatTheJobsWork) {
    temp.write("connect/app.json", R"({"welcomed":true,"jobsWorked":false})");
    auto& m = make();
    // The list of agent states stays empty until the first registration run has answered, so a
    // filled list is the sign that it has finished.
    ASSERT_TRUE(loop.runUntil([&] { return !m.agents().empty(); }));
    EXPECT_EQ(m.agents(), (AgentStates{{ConnectAgent::helper, AgentState::on}, {ConnectAgent::runner, AgentState::on}}));
    EXPECT_TRUE(m.notes().jobsWorked);
    // The note must reach the file as well as the model, or the next start would read the old
    // false again.
    EXPECT_NE(temp.read("connect/app.json").find(R"("jobsWorked":true)"), std::string::npos);
}

TEST_F(ConnectModelAgentsTest, ACopyOutsideTheApplicationsFolderMustMoveFirst) {
    EXPECT_FALSE(make().loginNeedsApplications());
    EXPECT_FALSE(model->home().mustMove());
    // The first model is let go before the agents are replaced, so the next make() works with the
    // copy in Downloads.
    model.reset();
    const auto moved = here.home() / "Downloads/Velto Connect.app";
    std::filesystem::create_directories(moved);
    // The whole bundle is copied, so the two copies differ only in where they lie and the answer
    // can't come from a missing file.
    std::filesystem::copy(here.bundle(), moved, std::filesystem::copy_options::recursive);
    agents = std::make_shared<AgentRegistration>(here.setup(moved));
    EXPECT_TRUE(make().loginNeedsApplications());
    EXPECT_TRUE(model->home().mustMove());
}

TEST_F(ConnectModelAgentsTest, TheLoginItemIsTakenOnceOnACopyThatMayRegister) {
    const auto entry = temp / "home/.config/autostart/com.kestrelby.velto.connect.desktop";
    auto& m = make();
    ASSERT_TRUE(loop.runUntil([&] { return m.notes().loginTaken; }));
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(m.login().launch(), LaunchAtLogin::on);
    EXPECT_NE(temp.read("connect/app.json").find(R"("loginTaken":true)"), std::string::npos);

    model.reset();
    // Removing the autostart entry stands for the user switching the login item off. The
    // "loginTaken" note is still in app.json, and it is what keeps the second model from writing
    // the entry again.
    std::filesystem::remove(entry);
    auto& again = make();
    ASSERT_TRUE(loop.runUntil([&] { return again.login().launch() == LaunchAtLogin::off; }));
    // Reading the state as off isn't enough, as an entry could still be written afterwards. This
    // lets the remaining work finish before the file is looked for.
    settle();
    EXPECT_FALSE(std::filesystem::exists(entry)) << "the user's choice stands";
}

TEST_F(ConnectModelAgentsTest, ACopyOutsideTheApplicationsFolderLeavesTheLoginItemAlone) {
    const auto moved = here.home() / "Downloads/Velto Connect.app";
    std::filesystem::create_directories(moved);
    std::filesystem::copy(here.bundle(), moved, std::filesystem::copy_options::recursive);
    agents = std::make_shared<AgentRegistration>(here.setup(moved));
    auto& m = make();
    ASSERT_TRUE(loop.runUntil([&] { return m.login().launch() == LaunchAtLogin::off; }));
    settle();
    // The note stays unset too, so this copy hasn't used up the one time the login item is taken.
    EXPECT_FALSE(m.notes().loginTaken);
    EXPECT_FALSE(std::filesystem::exists(temp / "home/.config/autostart"));
}

TEST_F(ConnectModelAgentsTest, AJobWaitingForApprovalIsTroubleAndShowingThePanelRegistersAgain) {
    // Replaces the fixture's "enabled" for the runner only; the helper stays on, so one waiting
    // job is enough for trouble.
    here.systemctl.answer(test::isEnabled(test::runnerUnit), Reply{0, "masked\n"});
    auto& m = make();
    ASSERT_TRUE(loop.runUntil([&] { return !m.agents().empty(); }));
    EXPECT_EQ(m.jobsTrouble(),
              "Velto Connect's background jobs are off. Turn it on in System Settings, General, Login Items.")
        << "a runner the user masked waits for approval";
    // Forgets the calls of the first registration, so any call seen after this comes from showing
    // the panel.
    here.systemctl.forgetCalls();
    m.panelAppeared();
    ASSERT_TRUE(loop.runUntil([&] { return !here.systemctl.calls().empty(); }));
}

TEST_F(ConnectModelAgentsTest, OnTheTestDesktopNothingIsRegisteredOrRepaired) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    auto& m = make();
    settle();
    // Moves the clock on as well as settling, so that work waiting for a time, such as a repair,
    // would have its chance to show up.
    clock.advance(platform::Duration(300));
    settle();
    EXPECT_TRUE(m.agents().empty());
    EXPECT_FALSE(m.repairs().healing());
    // The units and answers are all in place, so the empty list of calls shows that systemctl
    // wasn't even asked for a status.
    EXPECT_TRUE(here.systemctl.calls().empty());
}

}  // namespace
}  // namespace velto::connect
