// Registering the agents as user units through a fake systemctl: the refusal rule and its words, the
// states and log lines of each road, and the calls made in order.

#include <gtest/gtest.h>

#include <map>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/log/LogCapture.h"
#include "VeltoConnect/agents/AgentRegistration.h"
#include "tests/VeltoConnect/agents/AgentsFixture.h"
#include "tests/support/RunOnLoop.h"

namespace velto::connect {
namespace {

using namespace fixture;
using platform::Environment;
using platform::LogCapture;
using platform::LogLevel;
using Reply = velto::test::FakeSystemctl::Reply;

// The labels the real job files carry. Together with the default identifier they mark a copy as
// the real one in the refusal cases.
const std::vector<std::string> defaultLabels{helperLabel, runnerLabel};

TEST(RefusalReason, TheRulesInTheirOrderWithTheirWords) {
    struct Case {
        const char* what;
        std::string bundleID;
        std::string bundlePath;
        std::vector<std::string> labels;
        bool debug;
        Environment environment;
        std::optional<std::string> reason;
    };
    const std::string id = AgentRegistration::defaultBundleID;
    // The first rule that applies gives the reason. The last row shows the order: "/x/V.app" isn't
    // in Applications either, but the clash between labels and identifier is reported first. One
    // real label among several is enough for that clash, while a copy with labels of its own
    // passes even as a debug build in a downloads folder. Paths are compared after "..", so
    // "/Applications/../tmp" counts as "/tmp".
    const Case cases[] = {
        {"the first VELTO_ variable in sorted order is named", id, "/Applications/Velto Connect.app", defaultLabels, false,
         {{"VELTO_ROOT", "/x"}, {"VELTO_SOME", "1"}, {"PATH", "/bin"}},
         "VELTO_ROOT is set, so this is a test or development run"},
        {"the prefix is case-sensitive", id, "/Applications/Velto Connect.app", defaultLabels, false,
         {{"velto_root", "/x"}, {"XVELTO_A", "1"}}, std::nullopt},
        {"another id with labels of its own: never refused", "com.example.copy", "/tmp/Downloads/Copy.app",
         {"com.example.copy.helper", "com.example.copy.runner"}, true, {}, std::nullopt},
        {"another id with the real helper label", "com.example.copy", "/Applications/Velto Connect.app",
         {helperLabel, "com.example.copy.runner"}, false, {},
         "its job files use the real labels but its id is com.example.copy"},
        {"a debug build", id, "/Applications/Velto Connect.app", defaultLabels, true, {}, "this is a Debug build"},
        {"Applications, with a trailing slash", id, "/Applications/Velto Connect.app/", defaultLabels, false, {},
         std::nullopt},
        {"Applications in the home folder", id, "/home/ana/Applications/Velto Connect.app", defaultLabels, false, {},
         std::nullopt},
        {"a downloads folder", id, "/home/ana/Downloads/Velto Connect.app", defaultLabels, false, {},
         "it runs from /home/ana/Downloads/Velto Connect.app, not from Applications"},
        {"a path that only looks like Applications", id, "/Applications/../tmp/Velto Connect.app", defaultLabels, false,
         {}, "it runs from /tmp/Velto Connect.app, not from Applications"},
        {"the empty id is not the default one", "", "/x/V.app", defaultLabels, false, {},
         "its job files use the real labels but its id is "},
    };
    // The home folder is passed with a trailing slash, and "/home/ana/Applications" must still be
    // recognised as the Applications folder inside it.
    for (const Case& c : cases)
        EXPECT_EQ(AgentRegistration::refusalReason(c.bundleID, c.bundlePath, c.labels, c.debug, c.environment, "/home/ana/"),
                  c.reason)
            << c.what;
}

TEST(AgentNameInJob, OnlyLowerCaseLettersAndHyphens) {
    // The name is the second program argument, after the launcher, and later ones are ignored. The
    // whole string has to fit the rule: "helper2" and "../helper" contain a good name but are
    // refused, as are an empty string and a value that isn't a string.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"<string>/x/launcher</string><string>helper</string>", "helper"},
        {"<string>/x/launcher</string><string>my-agent</string><string>more</string>", "my-agent"},
        {"<string>/x/launcher</string>", std::nullopt},
        {"<string>/x/launcher</string><string></string>", std::nullopt},
        {"<string>/x/launcher</string><string>Helper</string>", std::nullopt},
        {"<string>/x/launcher</string><string>helper2</string>", std::nullopt},
        {"<string>/x/launcher</string><string>../helper</string>", std::nullopt},
        {"<string>/x/launcher</string><integer>1</integer>", std::nullopt},
    };
    for (const auto& [arguments, name] : cases) {
        auto job = platform::readPropertyList(plistOf("<key>ProgramArguments</key><array>" + arguments + "</array>"));
        // The list itself must be readable, so a missing name below can come only from the
        // arguments and not from a failed parse.
        ASSERT_TRUE(job);
        EXPECT_EQ(AgentRegistration::agentNameInJob(*job), name) << arguments;
    }
}

TEST(DisabledLabels, ServicesListedDisabledOrMasked) {
    // The rows show what the reader has to cope with: a heading, a closing count, a blank line,
    // and tabs in place of spaces. The state is the second column; the "enabled" in the third is
    // the preset and must not be taken for it. A timer is skipped though it is disabled, and so is
    // ".service", which leaves no label once the ending is taken off.
    const std::string listing =
        "UNIT FILE                                     STATE    PRESET\n"
        "com.kestrelby.velto.connect.service           disabled enabled\n"
        "com.example.other.service                     enabled  enabled\n"
        "com.example.masked.service                    masked   enabled\n"
        "com.example.timer.timer                       disabled enabled\n"
        "\tcom.example.tabbed.service\tdisabled\n"
        ".service disabled\n"
        "\n"
        "4 unit files listed.\n";
    EXPECT_EQ(AgentRegistration::disabledLabels(listing),
              (std::set<std::string>{"com.kestrelby.velto.connect", "com.example.masked", "com.example.tabbed"}));
    EXPECT_TRUE(AgentRegistration::disabledLabels("").empty());
}

// Runs registrations against a temporary home, a bundle in its Applications folder and a fake
// systemctl. The constructor makes the reload and both enables succeed; a test adds the status
// answers it needs and replaces any step that should fail.
class Registration : public ::testing::Test, protected AgentsHere {
protected:
    Registration() {
        systemctl.answer("daemon-reload", Reply{0, ""});
        for (const char* unit : {helperUnit, runnerUnit}) systemctl.answer(std::string("enable --now -- ") + unit, Reply{0, ""});
    }
    // Makes a new AgentRegistration for each run, so nothing is carried over between runs except
    // the unit files and what systemctl answers. With no path given, the fixture's own bundle is
    // used.
    AgentStates registerNow(std::filesystem::path bundlePath = {}) {
        AgentRegistration agents(setup(bundlePath));
        return velto::test::runOnLoop(loop, agents.registerAgents());
    }
    // The runner stays healthy while the helper's road is shown.
    void runnerEnabled() {
        // With its unit written and enabled, the runner costs exactly one call, the status read.
        // That is why the expected calls below end with isEnabled(runnerUnit).
        writeUnit(runnerUnit);
        systemctl.answer(isEnabled(runnerUnit), Reply{0, "enabled\n"});
    }
    std::vector<LogCapture::Entry> loginLines() const {
        std::vector<LogCapture::Entry> out;
        // Keeps only the "login" category, so lines logged by other parts during a run don't upset
        // the comparisons.
        for (auto& e : log.entries())
            if (e.category == "login") out.push_back(e);
        return out;
    }
    // Builds a whole log entry, so a comparison covers the level and the subsystem as well as the
    // words.
    static LogCapture::Entry line(LogLevel level, std::string message) {
        return {level, AgentRegistration::defaultBundleID, "login", std::move(message)};
    }

    platform::MainLoop loop;
    LogCapture log;
};

TEST_F(Registration, AnAbsentUnitIsWrittenReloadedAndEnabled) {
    runnerEnabled();
    systemctl.answer(isEnabled(helperUnit), Reply{0, "enabled\n"});
    EXPECT_EQ(registerNow(), (AgentStates{{ConnectAgent::helper, AgentState::on}, {ConnectAgent::runner, AgentState::on}}));
    // No status is read before the reload, because a unit that isn't there can't be enabled. The
    // unit has to be on disk before daemon-reload, and the reload has to come before the enable,
    // or systemd wouldn't know the unit. The status read afterwards decides the state.
    EXPECT_EQ(systemctl.calls(), (std::vector<std::string>{"daemon-reload", std::string("enable --now -- ") + helperUnit,
                                                           isEnabled(helperUnit), isEnabled(runnerUnit)}));
    EXPECT_EQ(loginLines(), (std::vector{line(LogLevel::notice, "Registered the helper agent: status 1")}));
    const std::string unit = velto::test::readWholeFile(unitPath(helperUnit));
    // The path holds spaces, as in "Velto Connect.app", so each part of ExecStart is quoted;
    // without that systemd would split it. The agent's name follows as the program's argument.
    EXPECT_NE(unit.find("ExecStart=\"" + bundle().string() + "/Contents/MacOS/Velto Connect Helper\" \"helper\"\n"),
              std::string::npos)
        << unit;
}

TEST_F(Registration, TheRoadsOfTheHelper) {
    struct Case {
        const char* what;
        bool unitThere;
        // The answers to successive status reads, in order. The last one stands for any further
        // read: "registered but still disabled" gives one answer and reads the status twice.
        std::vector<Reply> isEnabledReplies;
        AgentState state;
        std::vector<std::string> calls;
        std::vector<LogCapture::Entry> lines;
    };
    const std::string enable = std::string("enable --now -- ") + helperUnit;
    // Only a disabled unit leads to a registration. Enabled, masked and unknown states end after
    // one status read with nothing logged, so a unit the user masked is left alone. Where a
    // registration is made, the number in its log line follows the second read: 1 when the unit is
    // then enabled, 0 when it is still disabled.
    const Case cases[] = {
        {"enabled", true, {{0, "enabled\n"}}, AgentState::on, {isEnabled(helperUnit)}, {}},
        {"masked by the user", true, {{1, "masked\n"}}, AgentState::needsApproval, {isEnabled(helperUnit)}, {}},
        {"disabled, then enabled", true, {{1, "disabled\n"}, {0, "enabled\n"}}, AgentState::on,
         {isEnabled(helperUnit), "daemon-reload", enable, isEnabled(helperUnit)},
         {line(LogLevel::notice, "Registered the helper agent: status 1")}},
        {"registered but still disabled", true, {{1, "disabled\n"}}, AgentState::off,
         {isEnabled(helperUnit), "daemon-reload", enable, isEnabled(helperUnit)},
         {line(LogLevel::notice, "Registered the helper agent: status 0")}},
        {"a state of its own", true, {{0, "static\n"}}, AgentState::failed, {isEnabled(helperUnit)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the unit file, answers, calls and log are all set afresh
        // for each; otherwise a unit written by one case would change the road of the next.
        std::filesystem::remove(unitPath(helperUnit));
        if (c.unitThere) writeUnit(helperUnit);
        runnerEnabled();
        systemctl.answer(isEnabled(helperUnit), c.isEnabledReplies);
        systemctl.answer("daemon-reload", Reply{0, ""});
        systemctl.answer(enable, Reply{0, ""});
        systemctl.forgetCalls();
        log.clear();
        EXPECT_EQ(registerNow(), (AgentStates{{ConnectAgent::helper, c.state}, {ConnectAgent::runner, AgentState::on}}));
        auto calls = c.calls;
        // The helper is dealt with before the runner, so the runner's single status read comes
        // last in every case.
        calls.push_back(isEnabled(runnerUnit));
        EXPECT_EQ(systemctl.calls(), calls);
        EXPECT_EQ(loginLines(), c.lines);
    }
}

TEST_F(Registration, AFailedEnableIsLoggedAndTheStatusReadAgain) {
    runnerEnabled();
    systemctl.answer("daemon-reload", Reply{0, ""});
    // Replaces the success set by the constructor. The reload still works, so this failure belongs
    // to the enable step alone.
    systemctl.answer(std::string("enable --now -- ") + helperUnit, Reply{1, "Failed to enable unit: Unit file is masked.\n"});
    systemctl.answer(isEnabled(helperUnit), Reply{1, "masked-runtime\n"});
    // The state comes from the status read after the failure, not from the failure itself.
    // "masked-runtime" counts as masked, so the user is asked for approval and the agent isn't
    // reported as failed.
    EXPECT_EQ(registerNow()[ConnectAgent::helper], AgentState::needsApproval);
    // The log line names the command, its exit status and what it printed, without the newline at
    // the end.
    EXPECT_EQ(loginLines(),
              (std::vector{line(LogLevel::error, "Couldn't register the helper agent: systemctl --user enable --now failed "
                                                 "(status 1): Failed to enable unit: Unit file is masked.")}));
}

TEST_F(Registration, NoUserServiceManagerIsAFailureInWords) {
    const std::string sentence = "there's no user service manager here (systemctl --user didn't answer)";
    const std::vector expected{line(LogLevel::error, "Couldn't register the helper agent: " + sentence),
                               line(LogLevel::error, "Couldn't register the runner agent: " + sentence)};
    // No bus to reach it: every run answers so.
    const Reply noBus{1, "Failed to connect to bus: No medium found\n"};
    // Answers every command that has no answer of its own, so a status read would fail in the same
    // way.
    systemctl.otherwise(noBus);
    // Needed besides the general answer, because the constructor gave the reload a success of its
    // own, and that would win.
    systemctl.answer("daemon-reload", noBus);
    EXPECT_EQ(registerNow(), (AgentStates{{ConnectAgent::helper, AgentState::noServiceManager},
                                          {ConnectAgent::runner, AgentState::noServiceManager}}));
    // Each unit written is taken back once the reload finds no manager, so the state read again after the
    // failure needs no systemctl, and nothing is left in the unit folder.
    EXPECT_EQ(systemctl.calls(), (std::vector<std::string>{"daemon-reload", "daemon-reload"}));
    EXPECT_EQ(loginLines(), expected);
    EXPECT_FALSE(std::filesystem::exists(unitPath(helperUnit)));
    EXPECT_FALSE(std::filesystem::exists(unitPath(runnerUnit)));
    // The folder was made only for these units, so it goes as well and the home folder is left as
    // it was found.
    EXPECT_FALSE(std::filesystem::exists(unitFolder()));

    // No systemctl at all.
    log.clear();
    AgentsSetup none = setup();
    // Points the runner at a program that doesn't exist, so the command can't even start. The
    // states and the logged sentence must be the same as when the bus is missing.
    none.systemctl = systemctlRunner((dir / "no-such-systemctl").string(), environment());
    AgentRegistration agents(std::move(none));
    EXPECT_EQ(velto::test::runOnLoop(loop, agents.registerAgents()),
              (AgentStates{{ConnectAgent::helper, AgentState::noServiceManager},
                           {ConnectAgent::runner, AgentState::noServiceManager}}));
    EXPECT_EQ(loginLines(), expected);
}

TEST_F(Registration, AMissingProgramIsNotInstalledAndNothingIsTried) {
    runnerEnabled();
    // The bundle still has its job file; only the program that the job would start is gone from
    // the agents folder.
    std::filesystem::remove(home() / ".velto/agents/helper");
    EXPECT_EQ(registerNow()[ConnectAgent::helper], AgentState::notInstalled);
    // The program is looked for before anything else is done for the helper, so there is no status
    // read, no unit file and no log line for it.
    EXPECT_EQ(systemctl.calls(), std::vector<std::string>{isEnabled(runnerUnit)});
    EXPECT_TRUE(loginLines().empty());
    EXPECT_FALSE(std::filesystem::exists(unitPath(helperUnit)));
}

TEST_F(Registration, AMalformedListIsNotInstalledAndGivesTheFallbackLabel) {
    runnerEnabled();
    // Replaces the helper's job file with one whose dict is never closed, so it can't be read as a
    // property list. The label in it must not come through in part.
    dir.write("home/Applications/Velto Connect.app/Contents/Library/LaunchAgents/com.kestrelby.velto.connect.helper.plist",
              "<plist><dict><key>Label</key><string>-evil</string>");
    AgentRegistration agents(setup());
    EXPECT_EQ(agents.bundledAgentLabels(),
              (AgentLabels{{ConnectAgent::helper, helperLabel}, {ConnectAgent::runner, runnerLabel}}))
        << "the identifier, a full stop and the name";
    // The program's name is read from the same file, so without a readable one there is no
    // program, and the agent counts as not installed.
    EXPECT_EQ(agents.agentProgram(ConnectAgent::helper), std::nullopt);
    EXPECT_EQ(velto::test::runOnLoop(loop, agents.registerAgents())[ConnectAgent::helper], AgentState::notInstalled);
    EXPECT_EQ(systemctl.calls(), std::vector<std::string>{isEnabled(runnerUnit)});
}

TEST_F(Registration, ARefusalStopsOnlyNewRegistrations) {
    runnerEnabled();
    systemctl.answer(isEnabled(helperUnit), Reply{0, "enabled\n"});
    // The same bundle, reached from a downloads folder.
    std::filesystem::create_directories(dir / "Downloads");
    // The link lies in a downloads folder but leads to the bundle in Applications. The helper's
    // unit isn't written yet, so a real registration has to get past the refusal rule here.
    std::filesystem::create_directory_symlink(bundle(), dir / "Downloads/Velto Connect.app");
    EXPECT_EQ(registerNow(dir / "Downloads/Velto Connect.app"),
              (AgentStates{{ConnectAgent::helper, AgentState::on}, {ConnectAgent::runner, AgentState::on}}))
        << "resolved, it runs from Applications";

    log.clear();
    systemctl.forgetCalls();
    // The link makes way for the bundle itself, so the same path now resolves to Downloads and the
    // refusal applies.
    std::filesystem::remove(dir / "Downloads/Velto Connect.app");
    std::filesystem::rename(bundle(), dir / "Downloads/Velto Connect.app");
    // The first half of the test wrote this unit. Without it the helper needs a new registration,
    // which is what a refusal stops; the runner keeps its unit and is still reported as on.
    std::filesystem::remove(unitPath(helperUnit));
    EXPECT_EQ(registerNow(dir / "Downloads/Velto Connect.app"),
              (AgentStates{{ConnectAgent::helper, AgentState::off}, {ConnectAgent::runner, AgentState::on}}));
    EXPECT_EQ(systemctl.calls(), std::vector<std::string>{isEnabled(runnerUnit)});
    // A refusal is logged as a notice and not an error, with the reason in the words of
    // refusalReason.
    EXPECT_EQ(loginLines(), (std::vector{line(LogLevel::notice, "Not registering the helper agent: it runs from " +
                                                                    (dir / "Downloads/Velto Connect.app").string() +
                                                                    ", not from Applications")}));
}

TEST_F(Registration, TheOlderInstallersAgentCountsUnlessSwitchedOff) {
    AgentRegistration agents(setup());
    EXPECT_FALSE(velto::test::runOnLoop(loop, agents.hasOldAgentFile()));
    EXPECT_TRUE(systemctl.calls().empty()) << "no file, no systemctl";

    // The older agent's unit carries the bare identifier, with no agent name after it.
    writeUnit("com.kestrelby.velto.connect.service");
    const std::string list = "list-unit-files --state=disabled,masked";
    systemctl.answer(list, Reply{0, "com.kestrelby.velto.connect.service disabled enabled\n"});
    EXPECT_FALSE(velto::test::runOnLoop(loop, agents.hasOldAgentFile()));
    // Only the newer helper is listed as switched off. Its label begins with the older one, so
    // this shows that whole labels are compared.
    systemctl.answer(list, Reply{0, "com.kestrelby.velto.connect.helper.service disabled enabled\n"});
    EXPECT_TRUE(velto::test::runOnLoop(loop, agents.hasOldAgentFile()));
    systemctl.answer(list, Reply{1, "Failed to connect to bus: No medium found\n"});
    EXPECT_TRUE(velto::test::runOnLoop(loop, agents.hasOldAgentFile())) << "a failed listing lists nothing";
    // One listing for each of the three questions asked since the unit was written: the answer
    // isn't kept from one call to the next.
    EXPECT_EQ(systemctl.calls(), (std::vector<std::string>(3, list)));
}

TEST_F(Registration, ThisCopysIdentity) {
    AgentRegistration agents(setup());
    const ConnectIdentity me = agents.identity();
    EXPECT_EQ(me, (ConnectIdentity{AgentRegistration::defaultBundleID, "1", bundle().string(), team}));
    EXPECT_EQ(agents.agentPlistName(ConnectAgent::runner), "com.kestrelby.velto.connect.runner.plist");
    // The folder is given with a slash at its end. A path without one would not compare equal, so
    // this pins the exact form.
    EXPECT_EQ(agents.agentsFolder(), home() / ".velto/agents/");
}

}  // namespace
}  // namespace velto::connect
