// Agents as user units: the unit written from a property list, and the service's status, registration
// and unregistration against a scripted systemctl.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/services/AgentService.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

namespace fs = std::filesystem;

// The body goes in as raw XML, so a caller has to escape "<" and "&" itself. Quotes, "%" and line
// breaks in a value reach the parser as written.
std::string plist(const std::string& dict) { return "<plist version=\"1.0\"><dict>" + dict + "</dict></plist>"; }

// The program stands both in BundleProgram and as the first of ProgramArguments. The unit takes
// the path from BundleProgram and drops that first argument, which leaves "helper" as the one
// argument in ExecStart. Further keys in more land in the same dictionary.
std::string job(const std::string& label, const std::string& more = "") {
    return plist("<key>Label</key><string>" + label +
                 "</string><key>BundleProgram</key><string>Contents/MacOS/Velto Connect Helper</string>"
                 "<key>ProgramArguments</key><array><string>Contents/MacOS/Velto Connect Helper</string>"
                 "<string>helper</string></array>" +
                 more);
}

// A parse failure is recorded without stopping the test, and the empty list returned then fails
// the caller's own checks. The error is read only on failure, since a result that holds a value
// has none.
PropertyList read(const std::string& bytes) {
    auto r = readPropertyList(bytes);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? *r : PropertyList();
}

// systemctl in the process: records each call's arguments and answers from a table.
struct ScriptedSystemctl {
    // One line for each call, in the order made, so a test can compare both the commands and their
    // sequence.
    std::vector<std::string> calls;
    // Keyed by the whole argument line, such as "is-enabled -- a.b.service". The match is exact,
    // so a change in an option or its place falls through to the default answer.
    std::map<std::string, SystemctlAnswer> answers;
    // Calls without an entry succeed with no output, so a test scripts only the ones that should
    // go differently.
    SystemctlAnswer otherwise{0, ""};

    // A static coroutine that takes its state as parameters, because those are kept in the
    // coroutine's frame. Were the lambda in run() itself the coroutine, its captured pointer would
    // live in the closure, which may be gone when the body resumes. The body starts when it is
    // awaited, so a call is recorded at that point and not when the awaitable is made.
    static asio::awaitable<SystemctlAnswer> answer(ScriptedSystemctl* self, std::vector<std::string> arguments) {
        std::string line;
        // Joined with single spaces: {"enable", "--now", "--", "a.b.service"} becomes "enable
        // --now -- a.b.service". An argument holding a space would look like two.
        for (const auto& a : arguments) line += (line.empty() ? "" : " ") + a;
        self->calls.push_back(line);
        auto found = self->answers.find(line);
        co_return found == self->answers.end() ? self->otherwise : found->second;
    }
    // The function keeps a pointer to this object, so the object must stay in place for as long as
    // a service uses it. The time limit is ignored; a test that wants a timed-out run scripts its
    // status instead.
    SystemctlRun run() {
        return [this](std::vector<std::string> arguments, Duration) { return answer(this, std::move(arguments)); };
    }
};

TEST(AgentService, ALabelNamesAUnitOnlyWhenItIsOne) {
    // A leading "-" would read as an option on systemctl's command line, "/" would lead out of the
    // unit folder, and "%" and "\" have meanings of their own in unit names and files. The other
    // refusals are the empty label, a space and bytes outside ASCII.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"com.kestrelby.velto.connect.helper", "com.kestrelby.velto.connect.helper.service"},
        {"A-b_c:d.e", "A-b_c:d.e.service"},
        {"", std::nullopt},
        {"-x", std::nullopt},
        {"--user", std::nullopt},
        {"../../evil", std::nullopt},
        {"a/b", std::nullopt},
        {"a b", std::nullopt},
        {"a%i", std::nullopt},
        {"a\\x2d", std::nullopt},
        {"caf\xC3\xA9", std::nullopt},
    };
    for (const auto& [label, unit] : cases) EXPECT_EQ(unitName(label), unit) << label;
    // The suffix ".service" has 8 characters: 247 + 8 = 255 just fits, and 248 + 8 = 256 is one
    // too many.
    EXPECT_TRUE(unitName(std::string(247, 'a')));
    EXPECT_FALSE(unitName(std::string(248, 'a'))) << "longer than systemd's 255";
}

TEST(AgentService, AJobWhoseLabelIsNoUnitIsUnreadable) {
    test::TempDir dir;
    // A job is unreadable when its label is missing, isn't text or can't name a unit, and also
    // when the list's root is no dictionary. The first case names a program too, but the label is
    // what differs in the two after it.
    const std::pair<std::string, bool> cases[] = {
        {job("com.example.helper"), true},
        {job("-com.example.helper"), false},
        {job("com.example/helper"), false},
        {plist("<key>ProgramArguments</key><array/>"), false},
        {plist("<key>Label</key><integer>3</integer>"), false},
        {"<plist><array/></plist>", false},
        {"not xml", false},
    };
    int i = 0;
    for (const auto& [bytes, readable] : cases) {
        // A new file name for each case keeps one case's bytes from being read for another.
        const auto path = dir.write("job" + std::to_string(i++) + ".plist", bytes);
        EXPECT_EQ(readAgentJob(path).has_value(), readable) << bytes;
    }
    EXPECT_FALSE(readAgentJob(dir / "missing.plist"));
}

TEST(AgentService, TheUnitOfABundleWithASpaceAndAPercentInItsPath) {
    // The bundle's path brings a space and a "%", and the variable brings quotes, a backslash, a
    // "%" and a "$", so each kind of escaping is needed at least once.
    const auto unit = unitText(read(job("com.kestrelby.velto.connect.helper",
                                        "<key>EnvironmentVariables</key><dict>"
                                        "<key>VELTO_NOTE</key><string>say \"hi\" \\ 5% $HOME</string>"
                                        "<key>LANG</key><string>C.UTF-8</string></dict>"
                                        "<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>"
                                        "<key>ThrottleInterval</key><integer>30</integer>")),
                               "/home/ana/Apps 100%/Velto Connect.app");
    ASSERT_TRUE(unit) << unit.error().message;
    // The whole text is compared, so the order of the lines counts as well: variables stay in the
    // order of the list, VELTO_NOTE before LANG. "%" is doubled because systemd expands specifiers
    // in both settings, while "$HOME" stays as it is in Environment, where systemd expands no
    // variables.
    EXPECT_EQ(*unit,
              "# Written by Velto Connect from its bundle; registering the agent again replaces it.\n"
              "[Unit]\n"
              "Description=Velto Connect agent com.kestrelby.velto.connect.helper\n"
              "\n"
              "[Service]\n"
              "Type=simple\n"
              "ExecStart=\"/home/ana/Apps 100%%/Velto Connect.app/Contents/MacOS/Velto Connect Helper\" \"helper\"\n"
              "Environment=\"VELTO_NOTE=say \\\"hi\\\" \\\\ 5%% $HOME\"\n"
              "Environment=\"LANG=C.UTF-8\"\n"
              "Restart=on-failure\n"
              "RestartSec=30\n"
              "\n"
              "[Install]\n"
              "WantedBy=default.target\n");
}

// The registering application's identifier and version go into the unit, since the service manager
// keeps no such fact, and read back as written, whatever they hold.
TEST(AgentService, TheUnitNamesTheApplicationThatWroteIt) {
    // The two facts are independent, so each is tried without the other, and empty text is tried
    // as well as no value at all.
    const struct {
        UnitParent parent;
    } cases[] = {
        {{"com.kestrelby.velto.connect", "41"}},
        {{"com.other.copy", std::nullopt}},
        {{std::nullopt, "7"}},
        {{std::nullopt, std::nullopt}},
        {{"odd \"id\" \\ 5% $x", "1.0\\"}},
        {{"", ""}},
    };
    for (const auto& c : cases) {
        auto unit = unitText(read(job("a.b")), "/Applications/Velto Connect.app", c.parent);
        ASSERT_TRUE(unit) << unit.error().message;
        // Writing and reading have to undo each other: the quotes, backslashes and "5%" are
        // escaped in the unit and must come back plain, including the backslash that ends "1.0\".
        EXPECT_EQ(unitParent(*unit), c.parent) << *unit;
        // The position check also fails when the line is absent, since find then gives npos, the
        // largest value. Without either fact there is no such line to look for.
        if (c.parent.identifier || c.parent.version)
            EXPECT_LT(unit->find("X-Velto-"), unit->find("[Service]")) << "in the [Unit] section";
    }
    auto plainUnit = unitText(read(job("a.b")), "/Applications/Velto Connect.app");
    ASSERT_TRUE(plainUnit);
    EXPECT_EQ(plainUnit->find("X-Velto-"), std::string::npos);
    // A line break in the identifier would end its line and let the rest be read as another
    // setting, so no unit is made.
    EXPECT_FALSE(unitText(read(job("a.b")), "/A/V.app", UnitParent{"line\nbreak", std::nullopt}));

    struct Read {
        const char* text;
        UnitParent parent;
    };
    // Units written by hand show the reader's rules: spaces around the key and value are dropped,
    // quotes are optional, and the first of two equal keys wins. A key counts only inside [Unit],
    // in its exact case and not in a comment.
    const Read reads[] = {
        {"[Unit]\nX-Velto-Parent-Bundle-Identifier = raw.id \nX-Velto-Parent-Bundle-Version=\"3\"\n", {"raw.id", "3"}},
        {"[Unit]\nX-Velto-Parent-Bundle-Identifier=\"first\"\nX-Velto-Parent-Bundle-Identifier=\"second\"\n", {"first", std::nullopt}},
        {"[Service]\nX-Velto-Parent-Bundle-Identifier=\"elsewhere\"\n", {}},
        {"[Unit]\n#X-Velto-Parent-Bundle-Identifier=\"comment\"\n x-velto-parent-bundle-version=\"9\"\n", {}},
        {"X-Velto-Parent-Bundle-Identifier=\"no section\"\n", {}},
        {"", {}},
    };
    for (const auto& r : reads) EXPECT_EQ(unitParent(r.text), r.parent) << r.text;
}

// systemd's own reading of the unit, where its analyzer is installed: the program it would start is the
// bundle's launcher, found through the quoting of a path with a space, "%" and "$".
TEST(AgentService, SystemdFindsTheProgramOfTheUnit) {
    if (!fs::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "no systemd-analyze here";
    test::TempDir dir;
    const auto bundle = dir / "Apps 100% $x/Velto Connect.app";
    // The analyzer checks that the program exists and can be executed, so the launcher has to be a
    // real file here, though nothing runs it.
    dir.write("Apps 100% $x/Velto Connect.app/Contents/MacOS/Velto Connect Helper", "#!/bin/sh\n", true);
    auto unit = unitText(read(job("a.b", "<key>EnvironmentVariables</key><dict><key>A</key><string>\"1\" 2%</string></dict>")),
                         bundle);
    ASSERT_TRUE(unit) << unit.error().message;
    // The file carries a proper unit name with its suffix, because the analyzer takes the unit's
    // name and type from it.
    const auto path = dir.write("a.b.service", *unit);
    const auto analyze = [](const fs::path& file) {
        std::string out;
        // Complaints go to standard error, so both streams are merged. The unit file's path
        // reaches the shell unquoted and must hold nothing the shell would split or expand; the
        // bundle's difficult path is inside the unit and never passes through the shell.
        if (FILE* p = ::popen(("/usr/bin/systemd-analyze verify --man=no " + file.string() + " 2>&1").c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            // pclose gives the raw wait status, so an exit code of 1 would appear as 256. Zero
            // still means a normal exit with success.
            out += "status " + std::to_string(::pclose(p));
        }
        return out;
    };
    // Comparing the whole output means that a mere warning fails the test too, even with a zero
    // status. If the pipe can't be opened the text is empty, which fails as well.
    EXPECT_EQ(analyze(path), "status 0");
    // The check itself: a launcher that isn't there is found wanting.
    fs::remove(bundle / "Contents/MacOS/Velto Connect Helper");
    EXPECT_NE(analyze(path).find("is not executable"), std::string::npos);
}

TEST(AgentService, RestartFollowsKeepAliveAndThrottle) {
    struct Case {
        std::string more;
        const char* restart;
        const char* seconds;
    };
    // KeepAlive true restarts always, and a dictionary with SuccessfulExit false restarts only
    // after a failure; absence, false and SuccessfulExit true give no restart. A ThrottleInterval
    // of 0 is kept, while a missing, negative or non-integer one falls back to 10 seconds, so text
    // "60" gives 10. The line break that ends each expected string keeps a longer value from
    // matching.
    const Case cases[] = {
        {"", "Restart=no\n", "RestartSec=10\n"},
        {"<key>KeepAlive</key><true/>", "Restart=always\n", "RestartSec=10\n"},
        {"<key>KeepAlive</key><false/>", "Restart=no\n", "RestartSec=10\n"},
        {"<key>KeepAlive</key><dict><key>SuccessfulExit</key><true/></dict>", "Restart=no\n", "RestartSec=10\n"},
        {"<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict><key>ThrottleInterval</key><integer>0</integer>",
         "Restart=on-failure\n", "RestartSec=0\n"},
        {"<key>ThrottleInterval</key><integer>-5</integer>", "Restart=no\n", "RestartSec=10\n"},
        {"<key>ThrottleInterval</key><string>60</string>", "Restart=no\n", "RestartSec=10\n"},
    };
    for (const Case& c : cases) {
        auto unit = unitText(read(job("a.b", c.more)), "/Applications/Velto Connect.app");
        ASSERT_TRUE(unit) << c.more;
        EXPECT_NE(unit->find(c.restart), std::string::npos) << c.more << "\n" << *unit;
        EXPECT_NE(unit->find(c.seconds), std::string::npos) << c.more << "\n" << *unit;
    }
}

TEST(AgentService, TheProgramIsTheBundlesOwnOrAnAbsoluteOne) {
    // BundleProgram or Program gives the path and the first argument is then dropped; with
    // neither, the first argument is the program. A relative path is joined to the bundle and its
    // ".." resolved. In the arguments "$" is doubled so that systemd passes on a literal "$PATH",
    // and an empty argument is kept as "" so that later ones don't move up.
    const std::pair<std::string, std::string> cases[] = {
        {plist("<key>Label</key><string>a.b</string><key>ProgramArguments</key><array>"
               "<string>Contents/MacOS/tool</string><string>x</string><string>$PATH</string></array>"),
         "ExecStart=\"/Apps/V.app/Contents/MacOS/tool\" \"x\" \"$$PATH\"\n"},
        {plist("<key>Label</key><string>a.b</string><key>Program</key><string>/usr/bin/true</string>"),
         "ExecStart=\"/usr/bin/true\"\n"},
        // systemd expands variables in the arguments only; the program's path is run as it stands.
        {plist("<key>Label</key><string>a.b</string><key>Program</key><string>/opt/$HOME/t</string>"
               "<key>ProgramArguments</key><array><string>t</string><string>$HOME</string></array>"),
         "ExecStart=\"/opt/$HOME/t\" \"$$HOME\"\n"},
        {plist("<key>Label</key><string>a.b</string><key>BundleProgram</key><string>Contents/MacOS/../MacOS/t</string>"
               "<key>ProgramArguments</key><array><string>ignored</string><string></string></array>"),
         "ExecStart=\"/Apps/V.app/Contents/MacOS/t\" \"\"\n"},
    };
    for (const auto& [bytes, line] : cases) {
        // The bundle's path ends in a slash here, and the expected lines show that no double slash
        // comes of it.
        auto unit = unitText(read(bytes), "/Apps/V.app/");
        ASSERT_TRUE(unit) << bytes;
        EXPECT_NE(unit->find(line), std::string::npos) << *unit;
    }
}

TEST(AgentService, AValueThatCouldAddADirectiveIsRefused) {
    // A unit is read line by line, so the first value would otherwise add an ExecStartPre setting
    // of its own. A name "X=Y" would be split at its first "=", setting X to "Y=1". A bare ";"
    // between words of ExecStart separates two commands. Values that aren't text are refused and
    // not converted.
    const std::pair<std::string, std::string> cases[] = {
        {job("a.b", "<key>EnvironmentVariables</key><dict><key>X</key><string>1\nExecStartPre=/bin/evil</string></dict>"),
         "the job a.b has a line break in an environment variable, which a unit can't hold"},
        {job("a.b", "<key>EnvironmentVariables</key><dict><key>X</key><string>1\r2</string></dict>"),
         "the job a.b has a line break in an environment variable, which a unit can't hold"},
        {job("a.b", "<key>EnvironmentVariables</key><dict><key>X=Y</key><string>1</string></dict>"),
         "the job a.b has the environment variable name \"X=Y\", which a unit can't hold"},
        {job("a.b", "<key>EnvironmentVariables</key><dict><key>X</key><integer>1</integer></dict>"),
         "the job a.b has an environment variable that isn't text, which a unit can't hold"},
        {plist("<key>Label</key><string>a.b</string><key>Program</key><string>/bin/x\n[Install]</string>"),
         "the job a.b has a line break in its program's path, which a unit can't hold"},
        {plist("<key>Label</key><string>a.b</string><key>ProgramArguments</key><array><string>/bin/x</string>"
               "<string>a\nb</string></array>"),
         "the job a.b has a line break in an argument, which a unit can't hold"},
        {plist("<key>Label</key><string>a.b</string><key>ProgramArguments</key><array><string>/bin/x</string>"
               "<string>;</string><string>/bin/evil</string></array>"),
         "the job a.b has a lone \";\" argument, which a unit can't hold"},
        {plist("<key>Label</key><string>a.b</string><key>ProgramArguments</key><array><integer>1</integer></array>"),
         "the job a.b has an argument that isn't text, which a unit can't hold"},
        {plist("<key>Label</key><string>a.b</string>"), "the job a.b names no program"},
        {plist("<key>Label</key><string>-a</string><key>Program</key><string>/bin/x</string>"),
         "its Label can't name a unit"},
    };
    for (const auto& [bytes, why] : cases) {
        auto unit = unitText(read(bytes), "/Applications/Velto Connect.app");
        ASSERT_FALSE(unit) << bytes;
        // The exact message is checked, since it tells which rule refused the job; a bare failure
        // could come from another one. The job is named in it unless the label itself is at fault.
        EXPECT_EQ(unit.error().message, why);
    }
    // The line break can come from the bundle's folder as well as from the list, so the check has
    // to cover the joined path.
    auto path = unitText(read(job("a.b")), "/Apps/line\nbreak/V.app");
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message, "the job a.b has a line break in its program's path, which a unit can't hold");
}

TEST(AgentService, NoServiceManagerIsToldFromAFailedRun) {
    // Statuses -1 and 124 count whatever the output holds, even a partial answer. Status 1 is
    // ambiguous, so the text decides: "disabled" is an ordinary answer from a working manager.
    // Status 0 never counts, even with a connection error in its text.
    const std::pair<SystemctlAnswer, bool> cases[] = {
        {{-1, ""}, true},
        {{124, "half an answ"}, true},
        {{1, "Failed to connect to bus: No medium found\n"}, true},
        {{1, "Failed to connect to user scope bus via local transport: $DBUS_SESSION_BUS_ADDRESS and "
             "$XDG_RUNTIME_DIR not defined\n"},
         true},
        {{1, "System has not been booted with systemd as init system (PID 1). Can't operate.\n"}, true},
        // A session bus that can't start the user's manager.
        {{1, "Reload daemon failed: Process org.freedesktop.systemd1 exited with status 1\n"}, true},
        {{1, "Failed to get properties: The name org.freedesktop.systemd1 was not provided by any .service files\n"}, true},
        {{1, "disabled\n"}, false},
        {{0, "Failed to connect to bus\n"}, false},
    };
    for (const auto& [answer, none] : cases) EXPECT_EQ(noServiceManager(answer), none) << answer.output;
}

TEST(AgentService, TheUnitFolderFollowsXdgConfigHome) {
    EXPECT_EQ(userUnitFolder({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", "/cfg"}}), "/cfg/systemd/user");
    EXPECT_EQ(userUnitFolder({{"HOME", "/home/ana"}}), "/home/ana/.config/systemd/user");
    // The XDG base directory rules make a relative path invalid, so the default under HOME is
    // used.
    EXPECT_EQ(userUnitFolder({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", "relative"}}), "/home/ana/.config/systemd/user");
}

// Each test gets a temporary bundle with one agent, and a unit folder that doesn't exist until
// something makes it. The helpers build a new service for every operation, so what one operation
// leaves for the next is only in the files and the scripted answers.
class AgentServiceRuns : public ::testing::Test {
protected:
    // Has to equal the label written by the constructor plus ".service", because the scripted
    // answers are looked up by this name.
    static constexpr const char* unit = "com.kestrelby.velto.connect.helper.service";

    AgentServiceRuns() {
        dir.write("V.app/Contents/Library/LaunchAgents/helper.plist", job("com.kestrelby.velto.connect.helper"));
    }
    AgentService service(const std::string& plistName = "helper.plist") {
        // The unit folder and systemctl are both handed in, which keeps the tests away from the
        // user's own units and service manager.
        return AgentService(plistName, {dir / "V.app", dir / "units", systemctl.run()});
    }
    ServiceStatus status(const std::string& plistName = "helper.plist") {
        // The temporary service lives until the end of the full expression, so it outlasts the
        // coroutine that the loop runs to its result.
        return test::runOnLoop(loop, service(plistName).status());
    }
    fs::path unitPath() const { return dir / "units" / unit; }
    // The status depends on the file being there and not on its text, so a bare section is enough.
    void writeUnit() { dir.write(std::string("units/") + unit, "[Unit]\n"); }

    test::TempDir dir;
    MainLoop loop;
    ScriptedSystemctl systemctl;
};

TEST_F(AgentServiceRuns, StatusFromTheListTheUnitFileAndIsEnabled) {
    EXPECT_EQ(status("missing.plist"), ServiceStatus::notFound);
    EXPECT_EQ(status(), ServiceStatus::notRegistered) << "no unit file";
    EXPECT_TRUE(systemctl.calls.empty()) << "neither needs systemctl";

    writeUnit();
    // systemctl exits with 1 for "disabled" and "masked" alike, so the printed word has to decide.
    // It is compared whole: "enabled-runtime" is not "enabled". With no manager answering, the
    // agent counts as not registered, while another error, such as a denied permission, gives
    // other.
    const std::pair<SystemctlAnswer, ServiceStatus> cases[] = {
        {{0, "enabled\n"}, ServiceStatus::enabled},
        {{1, "masked\n"}, ServiceStatus::requiresApproval},
        {{1, "masked-runtime\n"}, ServiceStatus::requiresApproval},
        {{1, "disabled\n"}, ServiceStatus::notRegistered},
        {{0, "static\n"}, ServiceStatus::other},
        {{0, "enabled-runtime\n"}, ServiceStatus::other},
        {{1, "Failed to get unit file state: Permission denied\n"}, ServiceStatus::other},
        {{1, "Failed to connect to bus: No medium found\n"}, ServiceStatus::notRegistered},
        {{-1, ""}, ServiceStatus::notRegistered},
        {{124, ""}, ServiceStatus::notRegistered},
    };
    for (const auto& [answer, expected] : cases) {
        // Cleared so that the check below sees this case's call alone.
        systemctl.calls.clear();
        systemctl.answers[std::string("is-enabled -- ") + unit] = answer;
        EXPECT_EQ(status(), expected) << answer.output;
        EXPECT_EQ(systemctl.calls, std::vector<std::string>{std::string("is-enabled -- ") + unit});
    }
}

TEST_F(AgentServiceRuns, RegisteringWritesTheUnitThenReloadsAndEnables) {
    auto done = test::runOnLoop(loop, service().registerService());
    ASSERT_TRUE(done) << done.error().message;
    // The reload comes first because the manager has to read the new file before it can enable and
    // start that unit. The "--" ends the options, so the unit's name can't be taken for one.
    EXPECT_EQ(systemctl.calls, (std::vector<std::string>{"daemon-reload", std::string("enable --now -- ") + unit}));
    const std::string text = test::readWholeFile(unitPath());
    EXPECT_NE(text.find("ExecStart=\"" + (dir / "V.app/Contents/MacOS/Velto Connect Helper").string() + "\" \"helper\"\n"),
              std::string::npos)
        << text;
    // The mask keeps the nine permission bits and leaves out the set-id and sticky bits.
    EXPECT_EQ(fs::status(unitPath()).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(unitParent(text), UnitParent{}) << "a bundle without facts names no application";

    // The second registration runs over the unit left by the first, so it also shows that an
    // existing plain file is replaced and that the bundle's facts are read anew.
    dir.write("V.app/Contents/Info.plist", plist("<key>CFBundleIdentifier</key><string>com.kestrelby.velto.connect</string>"
                                                 "<key>CFBundleVersion</key><string>41</string>"));
    ASSERT_TRUE(test::runOnLoop(loop, service().registerService()));
    EXPECT_EQ(unitParent(test::readWholeFile(unitPath())), (UnitParent{"com.kestrelby.velto.connect", "41"}));
}

TEST_F(AgentServiceRuns, RegisteringSaysWhyItFailed) {
    // Only the enabling is scripted to fail; the reload before it gets the default success.
    systemctl.answers[std::string("enable --now -- ") + unit] = {1, "Failed to enable unit: Unit file is masked.\n"};
    auto refused = test::runOnLoop(loop, service().registerService());
    ASSERT_FALSE(refused);
    // The message joins the command, its status and its output, without the output's final line
    // break.
    EXPECT_EQ(refused.error().message, "systemctl --user enable --now failed (status 1): Failed to enable unit: Unit file is masked.");

    systemctl.calls.clear();
    systemctl.answers["daemon-reload"] = {1, "Failed to connect to bus: No medium found\n"};
    auto none = test::runOnLoop(loop, service().registerService());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "there's no user service manager here (systemctl --user didn't answer)");
    EXPECT_EQ(systemctl.calls, std::vector<std::string>{"daemon-reload"}) << "nothing enabled after a failed reload";
}

// With no user service manager answering, registering leaves the unit folder as it found it: no new unit
// file nor the folders made for it, and an earlier unit file as it was.
TEST_F(AgentServiceRuns, RegisteringWithNoServiceManagerLeavesNothingBehind) {
    // The reload is the first call to the manager, and the unit is already written by then, so
    // registration has to undo its own file work when this call gets no answer.
    systemctl.answers["daemon-reload"] = {1, "Failed to connect to bus: No medium found\n"};
    auto none = test::runOnLoop(loop, service().registerService());
    ASSERT_FALSE(none);
    // The whole folder is gone because registration made it. The bundle beside it stays, so the
    // clean-up stops at what was added.
    EXPECT_FALSE(fs::exists(dir / "units"));
    EXPECT_TRUE(fs::exists(dir / "V.app"));

    writeUnit();
    systemctl.answers["daemon-reload"] = {124, ""};
    ASSERT_FALSE(test::runOnLoop(loop, service().registerService()));
    EXPECT_EQ(test::readWholeFile(unitPath()), "[Unit]\n");
    // A count of one shows that no temporary or saved copy of the unit remains next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "units"), fs::directory_iterator()), 1);

    // A manager that answers and refuses keeps the unit it was told of.
    fs::remove_all(dir / "units");
    // Status 1 with this text comes from a manager that is there, so the clean-up for a missing
    // one doesn't apply.
    systemctl.answers["daemon-reload"] = {1, "Failed to reload: Access denied\n"};
    ASSERT_FALSE(test::runOnLoop(loop, service().registerService()));
    EXPECT_TRUE(fs::exists(unitPath()));
}

TEST_F(AgentServiceRuns, AMaskIsNeverWrittenOverNorRemoved) {
    fs::create_directories(dir / "units");
    // systemd masks a unit by a link from its name to /dev/null. The service has to look at the
    // link itself, since following it would lead to the device and hide the mask.
    fs::create_symlink("/dev/null", unitPath());
    auto refused = test::runOnLoop(loop, service().registerService());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, std::string(unit) + " is masked or isn't a plain file, so it was left as it is");
    EXPECT_TRUE(systemctl.calls.empty());

    auto gone = test::runOnLoop(loop, service().unregisterService());
    // Unregistering reports success although the link stays, so a caller can't take success to
    // mean that nothing is left under the unit's name.
    EXPECT_TRUE(gone);
    EXPECT_TRUE(fs::is_symlink(unitPath()));
    EXPECT_EQ(fs::read_symlink(unitPath()), "/dev/null");
}

TEST_F(AgentServiceRuns, UnregisteringDisablesRemovesAndReloads) {
    writeUnit();
    auto gone = test::runOnLoop(loop, service().unregisterService());
    ASSERT_TRUE(gone) << gone.error().message;
    // Disabling comes while the unit file still exists, so systemctl can find the unit and stop
    // it. The reload follows the removal, so the manager drops what it had read from the file.
    EXPECT_EQ(systemctl.calls, (std::vector<std::string>{std::string("disable --now -- ") + unit, "daemon-reload"}));
    // symlink_status looks at the name itself, so a dangling link left behind would be noticed
    // too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(unitPath())));

    // Without a service manager the file still goes, and the first failure is told.
    writeUnit();
    // This changes the answer to every call, so the disabling fails first and the removal has to
    // go on regardless.
    systemctl.otherwise = {-1, ""};
    auto none = test::runOnLoop(loop, service().unregisterService());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "there's no user service manager here (systemctl --user didn't answer)");
    EXPECT_FALSE(fs::exists(fs::symlink_status(unitPath())));
}

}  // namespace
}  // namespace velto::platform
