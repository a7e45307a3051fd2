/*
 * These tables check the words a person reads about starting at login and about a provider's test
 * results. The first turns a login state and two flags into an optional note. The others turn raw
 * checks into a level, a plain sentence and an optional technical detail, then cover the overall
 * verdict and the test for technical wording that decides what may be shown as it is. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "VeltoConnect/agents/LaunchAtLogin.h"
#include "VeltoConnect/providers/TestLine.h"

namespace velto::connect {
namespace {

// Being outside Applications outranks everything else: off with a failed change still gives the
// drag note, and so does on with no failure. A failed change comes next, and only then does the
// state choose the words. The note's flag is true exactly where its text points to the autostart
// folder.
TEST(LaunchAtLogin, TheNoteUnderTheSwitch) {
    const std::string drag = "Drag Velto Connect into Applications, then open it from there.";
    const std::string add = "Couldn't change this. Add it to your desktop's autostart folder.";
    struct Case {
        LaunchAtLogin state;
        bool failed, outside;
        std::optional<LaunchNote> note;
    } cases[] = {
        {LaunchAtLogin::on, false, false, std::nullopt},
        {LaunchAtLogin::onByInstaller, false, false, LaunchNote{"Already set up when Velto Connect was installed.", false}},
        {LaunchAtLogin::needsApproval, false, false, LaunchNote{"Allow it in your desktop's autostart folder.", true}},
        {LaunchAtLogin::off, false, false, LaunchNote{"It will only run when you open it.", false}},
        {LaunchAtLogin::unavailable, false, false, LaunchNote{add, true}},
        {LaunchAtLogin::on, true, false, LaunchNote{add, true}},
        {LaunchAtLogin::off, true, true, LaunchNote{drag, false}},
        {LaunchAtLogin::on, false, true, LaunchNote{drag, false}},
    };
    // The rows have no label, so the state's name and both flags are printed to identify a failing
    // one.
    for (auto& c : cases)
        EXPECT_EQ(launchNote(c.state, c.failed, c.outside), c.note) << name(c.state) << c.failed << c.outside;
    // A login item awaiting approval shows the switch as on, because it has been asked for; an
    // unavailable one shows it as off.
    EXPECT_TRUE(launchSwitchOn(LaunchAtLogin::needsApproval));
    EXPECT_FALSE(launchSwitchOn(LaunchAtLogin::unavailable));
}

// A warning or error without words of its own gets the general sentence, and its title moves to
// the detail, joined to the hint by a line break if there is one. Words of its own are shown as
// they are. A fine check keeps its title unless that looks technical, as a file path does. A
// detail equal to the words is dropped, so "Same" isn't shown twice.
TEST(TestLine, ALineFromEachCheck) {
    using Check = ConnectState::Test::Check;
    using L = TestLine::Level;
    const std::string look = "This needs a look, and Details says what.";
    struct Case {
        const char* what;
        Check check;
        TestLine line;
    } cases[] = {
        {"plain and fine", {"info", "All good", {}, {}, {}}, {L::fine, "All good", std::nullopt}},
        {"a warning about npm", {"warn", "npm is old", {}, {}, {}}, {L::warn, look, "npm is old"}},
        {"an error with a hint", {"error", "Not signed in", "Run claude auth login", {}, {}},
         {L::problem, look, "Not signed in\nRun claude auth login"}},
        {"its own words and detail", {"error", "ENOENT", {}, "Claude isn't installed", "spawn claude ENOENT"},
         {L::problem, "Claude isn't installed", "spawn claude ENOENT"}},
        {"a technical fine check", {"ok", "read ~/.claude/settings.json", {}, {}, {}},
         {L::fine, "This check passed.", "read ~/.claude/settings.json"}},
        {"words equal to the detail", {"warn", "x", {}, "Same", "Same"}, {L::warn, "Same", std::nullopt}},
    };
    for (auto& c : cases) EXPECT_EQ(TestLine::of(c.check), c.line) << c.what;
    // Reuses the first two rows to show that a whole test gives one line per check, in the same
    // order.
    ConnectState::Test test{"warn", {cases[0].check, cases[1].check}};
    EXPECT_EQ(TestLine::lines(test), (std::vector<TestLine>{cases[0].line, cases[1].line}));
}

TEST(TestLine, TheVerdictAndWhatLooksTechnical) {
    EXPECT_EQ(testWord("Codex", "pass"), "Ready");
    EXPECT_EQ(testWord("Codex", "warn"), "Ready, with one thing to look at");
    EXPECT_EQ(testWord("Codex", "fail"), "Codex isn't ready on this computer yet.");
    EXPECT_EQ(testWord("Codex", "unknown"), "Not sure yet");
    // Letter case doesn't hide a technical word, as "CURL", "JSON" and "Adapter" show. A slash, an
    // underscore or an error code in capitals is enough too.
    for (const char* m : {"Run CURL", "the ACP bridge", "a/b", "settings.JSON", "npm install -g x", "the Adapter", "ENOENT", "not_found"})
        EXPECT_TRUE(looksTechnical(m)) << m;
    // A single lowercase word such as "timeout" still passes as plain language.
    for (const char* m : {"All good", "Signed in as ana", "Ready to go", "timeout"}) EXPECT_FALSE(looksTechnical(m)) << m;
}

}  // namespace
}  // namespace velto::connect
