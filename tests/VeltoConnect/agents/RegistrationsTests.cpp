// The registration runs: one at a time in call order, the loop's pace, and the answer kept.

#include <gtest/gtest.h>

#include "VeltoConnect/agents/Registrations.h"

namespace velto::connect {
namespace {

using platform::Duration;

// Drives Registrations on a manual clock with a fake registration that takes one second and logs
// its start and end. A test calls make() first, since regs is null until then, queues runs or
// starts the loop, and moves the clock; the counters then tell how many answers came and how many
// changes were announced. The last two tests check jobsNowWork and jobsTrouble from tables,
// without the fixture.
struct RegistrationsTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    std::vector<std::string> calls;
    AgentStates answer{{ConnectAgent::helper, AgentState::on}, {ConnectAgent::runner, AgentState::needsApproval}};
    int answers = 0;
    int changes = 0;
    std::unique_ptr<Registrations> regs;

    void make(bool registers = true) {
        Registrations::Hooks hooks;
        if (registers)
            hooks.registerAgents = [this]() -> asio::awaitable<AgentStates> {
                // A finished run leaves two entries, so with "start 0" and "end 0" logged, 2 / 2
                // numbers the next run 1. The numbering relies on runs not overlapping; an overlap
                // would show as a wrong sequence in calls.
                const int n = static_cast<int>(calls.size() / 2);
                calls.push_back("start " + std::to_string(n));
                co_await clock.sleep(Duration(1));
                calls.push_back("end " + std::to_string(n));
                co_return answer;
            };
        hooks.answered = [this](const AgentStates&) { ++answers; };
        regs = std::make_unique<Registrations>(loop, clock, std::move(hooks));
        regs->onChange([this] { ++changes; });
    }
    ~RegistrationsTest() override {
        // regs goes first and the loop then runs dry, so work still queued there ends while the
        // members that the hooks reach through this are alive.
        regs.reset();
        loop.runUntilIdle();
    }
};

TEST_F(RegistrationsTest, RunsGoOneAtATimeInCallOrder) {
    make();
    for (int i = 0; i < 3; ++i) regs->registerSoon();
    loop.runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0"}));
    for (int i = 0; i < 3; ++i) clock.advance(Duration(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "end 0", "start 1", "end 1", "start 2", "end 2"}));
    EXPECT_EQ(regs->agents(), answer);
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(changes, 1) << "the same answer again announces nothing";
}

TEST_F(RegistrationsTest, TheLoopRegistersAtOnceThenEvery300Seconds) {
    make();
    regs->keepRegistering();
    loop.runUntilIdle();
    clock.advance(Duration(1));
    EXPECT_EQ(answers, 1);
    // The clock now stands at 300.5 s with one answer in. The next step takes it to 302 s: the 1 s
    // first run, the 300 s pause and the 1 s second run.
    clock.advance(Duration(299.5));
    EXPECT_EQ(answers, 1);
    clock.advance(Duration(1.5));
    EXPECT_EQ(answers, 2);
    regs.reset();
    clock.advance(Duration(900));
    EXPECT_EQ(answers, 2) << "gone with its owner";
}

TEST_F(RegistrationsTest, WithoutRegistrationRunsStillPassTheirTurn) {
    // Without the hook a run has nothing to call, but it must still hand on its turn, or the
    // awaited call below would stay stuck behind the two queued runs.
    make(false);
    regs->registerSoon();
    regs->registerSoon();
    loop.runUntilIdle();
    EXPECT_TRUE(regs->agents().empty());
    EXPECT_EQ(answers, 0);
    bool ran = false;
    auto last = [](Registrations& r, bool& done) -> asio::awaitable<void> {
        co_await r.registerAgents();
        done = true;
    };
    platform::spawn(loop, last(*regs, ran)).detach();
    loop.runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST(JobsNowWork, OnlyEveryAgentOnAfterTheWelcomeCountsAndOnlyOnce) {
    const AgentStates bothOn{{ConnectAgent::helper, AgentState::on}, {ConnectAgent::runner, AgentState::on}};
    const AgentStates waiting{{ConnectAgent::helper, AgentState::on}, {ConnectAgent::runner, AgentState::needsApproval}};
    struct Case {
        bool welcomed, worked;
        AgentStates answer;
        bool now;
    };
    // The columns are welcomed, worked before, the answer and the expected result. In the last
    // case the answer is empty: no agent is off, yet that doesn't count as working.
    const Case cases[] = {{true, false, bothOn, true},    {true, false, waiting, false}, {false, false, bothOn, false},
                          {true, true, bothOn, false},    {true, false, {}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(jobsNowWork(c.welcomed, c.worked, c.answer), c.now) << c.welcomed << c.worked << c.answer.size();
}

TEST(JobsTrouble, TheFirstAgentInTroubleGivesTheWords) {
    const std::string approval = "Velto Connect's background jobs are off: systemd has them masked. Unmask them with systemctl --user unmask.";
    const std::string failed = "Couldn't start Velto Connect's background jobs. Check them with systemctl --user status.";
    using S = AgentState;
    // Position decides, not the kind of trouble: needsApproval before failed gives the approval
    // words, and the two swapped give the failed words. An agent that is merely off is no trouble.
    const std::pair<AgentStates, std::optional<std::string>> cases[] = {
        {{}, std::nullopt},
        {{{ConnectAgent::helper, S::on}, {ConnectAgent::runner, S::off}}, std::nullopt},
        {{{ConnectAgent::helper, S::on}, {ConnectAgent::runner, S::failed}}, failed},
        {{{ConnectAgent::helper, S::needsApproval}, {ConnectAgent::runner, S::failed}}, approval},
        {{{ConnectAgent::helper, S::failed}, {ConnectAgent::runner, S::needsApproval}}, failed},
        // No user systemd: the cause, and no systemctl advice that would fail the same way.
        {{{ConnectAgent::helper, S::noServiceManager}, {ConnectAgent::runner, S::noServiceManager}},
         "This desktop has no user systemd, so Velto can't run in the background."},
        {{{ConnectAgent::helper, S::on}, {ConnectAgent::runner, S::noServiceManager}},
         "This desktop has no user systemd, so Velto can't run in the background."},
    };
    for (const auto& [agents, words] : cases) EXPECT_EQ(jobsTrouble(agents), words);
}

}  // namespace
}  // namespace velto::connect
