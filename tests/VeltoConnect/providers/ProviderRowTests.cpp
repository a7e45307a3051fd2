// The providers screen's rows, built from a bot line, an install run and the context, as tables.

#include <gtest/gtest.h>

#include "VeltoConnect/providers/ProviderRow.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;
using RowStage = ProviderStage;
using OwnState = ConnectState::Own::State;

// A fixed present, so a run's age is exact to the tenth of a second.
const Date rowNow = Date::fromUnix(1741082400);

// The three known ids get their display names and any other id becomes "Other", which lets a test
// see how a provider without special wording is treated. Step, phase, own copy and detail stay
// unset until a test fills them in.
BotLine line(std::string id, BotStatus status) {
    BotLine l;
    l.id = id;
    l.name = id == "claude" ? "Claude" : id == "codex" ? "Codex" : id == "hermes" ? "Hermes" : "Other";
    l.status = status;
    return l;
}

ConnectState::Own own(OwnState state, std::optional<std::string> version = std::nullopt, std::optional<std::string> why = std::nullopt) {
    ConnectState::Own o;
    o.state = state;
    o.version = std::move(version);
    o.why = std::move(why);
    return o;
}

SetupStep step(SetupStep::Kind kind, std::string command) { return SetupStep{kind, "Set up", "note", std::move(command), "Title"}; }

// The defaults describe the barest context: no program found, the own copy not asked for, and
// nothing known about Terminal.
ProviderContext chose(ProviderChoice choice, std::optional<FoundProgram> found = std::nullopt, bool ownAsked = false,
                      std::optional<TerminalState> terminal = std::nullopt) {
    return ProviderContext{choice, std::move(found), ownAsked, terminal};
}

// The last two fields may be left off a case, but they are still compared: leaving one off says
// that the row must not have it.
struct Expect {
    RowStage stage;
    std::string line;
    Tone tone;
    std::optional<std::string> action;
    std::optional<std::string> doing = std::nullopt;
    std::optional<std::string> caption = std::nullopt;
};

// Stage and tone are compared by name, so a failure prints words rather than numbers. The output,
// command, quiet text and switches aren't compared here; tests that care about them check them
// separately.
void check(const ProviderRow& row, const Expect& e, const char* what) {
    EXPECT_EQ(name(row.stage), name(e.stage)) << what;
    EXPECT_EQ(row.line, e.line) << what;
    EXPECT_EQ(name(row.tone), name(e.tone)) << what;
    EXPECT_EQ(row.action, e.action) << what;
    EXPECT_EQ(row.doing, e.doing) << what;
    EXPECT_EQ(row.caption, e.caption) << what;
}

// The status is checking in each table row, so the run decides what is shown. A failed run doesn't
// show while the search goes on. A finished one has 12 seconds to be confirmed: at 11.9 s the row
// still waits, and at exactly 12 s it fails, unless other providers are still being checked.
TEST(ProviderRows, LookingInstallingAndConfirming) {
    auto checking = line("codex", BotStatus::checking);
    checking.step = step(SetupStep::Kind::install, "install-codex");
    struct Case {
        const char* what;
        std::optional<ProviderRun> run;
        bool anyChecking;
        Expect expect;
    };
    const Case cases[] = {
        {"no run", std::nullopt, false, {RowStage::looking, "Looking for Codex on this computer…", Tone::faint, std::nullopt}},
        {"failed run", ProviderRun::failed("x"), false, {RowStage::looking, "Looking for Codex on this computer…", Tone::faint, std::nullopt}},
        {"installing", ProviderRun::installing(), false,
         {RowStage::installing, "Setting up…", Tone::faint, std::nullopt, "Downloading Codex from OpenAI"}},
        {"finished 11.9 s ago", ProviderRun::finished(rowNow - Duration(11.9)), false,
         {RowStage::confirming, "Setting up…", Tone::faint, std::nullopt, "Checking that Codex is on this computer"}},
        {"finished 12 s ago", ProviderRun::finished(rowNow - Duration(12)), false,
         {RowStage::failed, "We couldn't confirm Codex yet. Try again.", Tone::bad, "Try again"}},
        {"finished 12 s ago, others checking", ProviderRun::finished(rowNow - Duration(12)), true,
         {RowStage::confirming, "Setting up…", Tone::faint, std::nullopt, "Checking that Codex is on this computer"}},
    };
    for (const Case& c : cases) {
        // Nothing has been found in this context, yet no row has a caption saying so, because the
        // search is not over.
        auto row = ProviderRow::make(checking, c.run, rowNow, c.anyChecking, chose(ProviderChoice::computer));
        Expect e = c.expect;
        if (e.stage == RowStage::failed || e.stage == RowStage::installing || e.stage == RowStage::confirming)
            e.caption = std::nullopt;
        check(row, e, c.what);
    }
    // An id without special wording gets a download line that names no maker, and an empty blurb.
    auto other = line("other", BotStatus::notInstalled);
    other.step = step(SetupStep::Kind::install, "x");
    auto row = ProviderRow::make(other, ProviderRun::installing(), rowNow, false, chose(ProviderChoice::computer));
    EXPECT_EQ(row.doing, "Downloading Other");
    EXPECT_EQ(row.blurb, "");
    // Hermes has its own quiet text while installing, and needs no step for it.
    auto hermes = line("hermes", BotStatus::notInstalled);
    EXPECT_EQ(ProviderRow::make(hermes, ProviderRun::installing(), rowNow, false, chose(ProviderChoice::computer)).quiet,
              "It takes a few minutes. The desktop asks nothing here.");
}

TEST(ProviderRows, ReadyUnsureAndTheCopyOnThisComputer) {
    const FoundProgram found{"/h/.local/bin/codex", "0.46.0"};
    auto ready = line("codex", BotStatus::ready);
    check(ProviderRow::make(ready, std::nullopt, rowNow, false, chose(ProviderChoice::computer, found)),
          {RowStage::ready, "Ready", Tone::good, std::nullopt, std::nullopt, "Found on this computer · version 0.46.0"}, "ready");
    // A technical detail isn't shown as the line. It is translated into a sentence, and the raw
    // text moves to the output, marked as what the provider said.
    auto unsure = line("codex", BotStatus::notSure);
    unsure.detail = "spawn_ENOENT";
    auto row = ProviderRow::make(unsure, std::nullopt, rowNow, false, chose(ProviderChoice::computer));
    check(row, {RowStage::unsure, "Codex's program wasn't found on this computer.", Tone::attention, "Try again",
                std::nullopt, "Not found on this computer."},
          "not sure");
    EXPECT_EQ(row.output, "What Codex said: spawn_ENOENT");
    // A detail that reads as plain language becomes the line itself, so there is no output to add.
    // Unlike the unsure status above, this one offers no button.
    auto unreadable = line("codex", BotStatus::unreadable);
    unreadable.detail = "The file was cut short";
    row = ProviderRow::make(unreadable, std::nullopt, rowNow, false, chose(ProviderChoice::computer));
    EXPECT_EQ(row.line, "The file was cut short");
    EXPECT_EQ(row.action, std::nullopt);
    EXPECT_EQ(row.output, std::nullopt) << "a readable text isn't repeated";

    // Without an install step there is nothing to run, so the row admits it and has no button.
    // Adding the step turns the same line into one that can be started, with its command on show.
    auto missing = line("codex", BotStatus::notInstalled);
    check(ProviderRow::make(missing, std::nullopt, rowNow, false, chose(ProviderChoice::computer)),
          {RowStage::unsure, "Velto doesn't know how to set up Codex here.", Tone::attention, std::nullopt, std::nullopt,
           "Not found on this computer."},
          "no step, no run");
    missing.step = step(SetupStep::Kind::install, "install-codex");
    row = ProviderRow::make(missing, std::nullopt, rowNow, false, chose(ProviderChoice::computer));
    check(row, {RowStage::start, "Not yet", Tone::faint, "Set up", std::nullopt, "Not found on this computer."}, "install step");
    EXPECT_EQ(row.command, "install-codex");
    // The download failed without printing anything. The row must then have no output at all,
    // rather than an empty one.
    row = ProviderRow::make(missing, ProviderRun::failed(""), rowNow, false, chose(ProviderChoice::computer));
    check(row, {RowStage::failed, "Couldn't download Codex. Check your internet and try again.", Tone::bad, "Try again"}, "failed run");
    EXPECT_EQ(row.output, std::nullopt);
}

// When Velto's own copy is chosen, its state outranks the provider's status: a ready provider
// still shows as being set up while that copy is installing. Having asked for the copy already
// counts as installing, before its state has changed. A copy that is ready while the provider
// still counts as not installed is waiting for confirmation.
TEST(ProviderRows, TheOwnCopy) {
    struct Case {
        const char* what;
        BotStatus status;
        ConnectState::Own own;
        bool ownAsked;
        std::optional<FoundProgram> found;
        Expect expect;
    };
    // Used only by the failed case, where a program on the computer is known and the row still
    // doesn't mention it, because the failure concerns the own copy. The case that suggests
    // Existing has none and goes by its sign-in status instead.
    const FoundProgram found{"/usr/local/bin/claude", std::nullopt};
    const Case cases[] = {
        {"ready bot, own installing", BotStatus::ready, own(OwnState::installing), false, std::nullopt,
         {RowStage::installing, "Setting up…", Tone::faint, std::nullopt, "Getting Claude for Velto"}},
        {"none, asked", BotStatus::notInstalled, own(OwnState::none), true, std::nullopt,
         {RowStage::installing, "Setting up…", Tone::faint, std::nullopt, "Getting Claude for Velto"}},
        {"none, not asked, nothing here", BotStatus::notInstalled, own(OwnState::none), false, std::nullopt,
         {RowStage::start, "Not yet", Tone::faint, "Set up"}},
        {"none, not asked, existing known", BotStatus::needsSignIn, own(OwnState::none), false, std::nullopt,
         {RowStage::start, "Velto's own copy isn't set up yet.", Tone::faint, "Set up", std::nullopt,
          "Or choose Existing to use the one already on this computer."}},
        {"own copy ready, bot not yet", BotStatus::notInstalled, own(OwnState::ready), false, std::nullopt,
         {RowStage::confirming, "Setting up…", Tone::faint, std::nullopt, "Checking that Claude is ready",
          "Using Velto's own copy"}},
        {"own copy failed", BotStatus::notInstalled, own(OwnState::failed, std::nullopt, "disk full"), false, found,
         {RowStage::failed, "Couldn't get Claude for Velto. Check your internet and try again.", Tone::bad, "Try again"}},
        {"own copy ready and signed in", BotStatus::ready, own(OwnState::ready, "2.1.37"), false, std::nullopt,
         {RowStage::ready, "Ready", Tone::good, std::nullopt, std::nullopt, "Using Velto's own copy · version 2.1.37"}},
    };
    for (const Case& c : cases) {
        auto l = line("claude", c.status);
        l.own = c.own;
        // No install run is passed, so progress here comes from the own copy's state alone.
        auto row = ProviderRow::make(l, std::nullopt, rowNow, false, chose(ProviderChoice::ownCopy, c.found, c.ownAsked));
        check(row, c.expect, c.what);
        EXPECT_TRUE(row.cleanChoice) << c.what;
        // Only the failed case carries a reason, and that reason must reach the output unchanged.
        if (c.expect.stage == RowStage::failed) {
            EXPECT_EQ(row.output, "disk full");
        }
    }
}

// The phase decides between waiting and asking. Running, signing in and confirming share one line
// and have no button; they differ only in what is said to be going on. A failed, refused or
// unconfirmed attempt goes back to the sign-in stage with "Try again".
TEST(ProviderRows, SignIn) {
    struct Case {
        const char* what;
        std::optional<StepPhase> phase;
        Expect expect;
        std::optional<std::string> output = std::nullopt;
    };
    // The refused and unconfirmed lines are shorter than the advice for the same phases, which
    // also tells the person to try again or skip. The failed line keeps that ending, and its
    // output gives the error number and the command.
    const Case cases[] = {
        {"no phase", std::nullopt, {RowStage::signIn, "Signed out. Sign in with your Codex account.", Tone::attention, "Sign in"}},
        {"failed", StepPhase::failed(124),
         {RowStage::signIn, "Signing in to Codex took too long, so it was stopped. Try again, or skip for now.", Tone::attention, "Try again"},
         "The command stopped with error 124.\nCommand: codex login"},
        {"running", StepPhase::running(),
         {RowStage::signingIn, std::string(ProviderRow::signingInLine), Tone::faint, std::nullopt, "Waiting for the Terminal window to finish"}},
        {"signing in", StepPhase::signingIn(), {RowStage::signingIn, std::string(ProviderRow::signingInLine), Tone::faint, std::nullopt}},
        {"code refused", StepPhase::codeRefused(), {RowStage::signIn, "That code wasn't accepted.", Tone::attention, "Try again"}},
        {"confirming", StepPhase::confirming(),
         {RowStage::signingIn, std::string(ProviderRow::signingInLine), Tone::faint, std::nullopt, "Checking Codex again"}},
        {"unconfirmed", StepPhase::unconfirmed(), {RowStage::signIn, "We couldn't confirm Codex yet.", Tone::attention, "Try again"}},
    };
    for (const Case& c : cases) {
        auto l = line("codex", BotStatus::needsSignIn);
        l.step = SetupStep{SetupStep::Kind::signIn, "Sign in", "", "codex login", "Sign in to Codex"};
        l.phase = c.phase;
        auto row = ProviderRow::make(l, std::nullopt, rowNow, false, chose(ProviderChoice::computer));
        Expect e = c.expect;
        // The context holds no found program, but a provider that asks for sign-in must be there,
        // so the caption says it was found and gives no version.
        e.caption = "Found on this computer";
        check(row, e, c.what);
        EXPECT_EQ(row.steps, (ProviderRow::Steps{true, true})) << c.what;
        EXPECT_EQ(row.output, c.output) << c.what;
        // The sign-in command isn't offered separately; it shows up only inside the output of a
        // failed attempt.
        EXPECT_EQ(row.command, std::nullopt) << c.what;
    }
    auto l = line("codex", BotStatus::needsSignIn);
    l.step = SetupStep{SetupStep::Kind::signIn, "Sign in", "", "codex login", "Sign in to Codex"};
    EXPECT_EQ(ProviderRow::make(l, std::nullopt, rowNow, false, chose(ProviderChoice::computer)).quiet,
              "Your browser opens to the sign-in page. Come back here when you're done.");
    // The quiet text depends on the command: plain "codex login" goes straight to the browser,
    // while this one is announced as opening a Terminal window first.
    l.step->command = "codex login --api-key";
    EXPECT_EQ(ProviderRow::make(l, std::nullopt, rowNow, false, chose(ProviderChoice::computer)).quiet,
              "A Terminal window opens to finish signing in, then your browser. Come back here when you're done.");
    // With the own copy chosen and ready, the line speaks of Velto's copy and asks for an account,
    // instead of saying that the person is signed out.
    auto hermes = line("hermes", BotStatus::needsSignIn);
    hermes.own = own(OwnState::ready);
    EXPECT_EQ(ProviderRow::make(hermes, std::nullopt, rowNow, false, chose(ProviderChoice::ownCopy)).line,
              "Velto's copy needs sign-in. Choose which account it should use.");
}

// A provider that lacks only its adapter is neither missing nor unknown: it is being made ready,
// and its command stays hidden. A detail on the same line means that this didn't work, so the row
// fails, the detail becomes the output and the command is shown.
TEST(ProviderRows, AdapterAndTheUseSwitch) {
    auto adapter = line("codex", BotStatus::notInstalled);
    adapter.lacks = "adapter";
    adapter.step = step(SetupStep::Kind::copyOnly, "npm install -g x");
    auto row = ProviderRow::make(adapter, std::nullopt, rowNow, false, chose(ProviderChoice::computer));
    EXPECT_EQ(row.stage, RowStage::readying);
    EXPECT_EQ(row.quiet, "This takes a minute.");
    EXPECT_EQ(row.command, std::nullopt);
    adapter.detail = "We couldn't install the adapter";
    row = ProviderRow::make(adapter, std::nullopt, rowNow, false, chose(ProviderChoice::computer));
    check(row, {RowStage::failed, "Couldn't finish setting up Codex. Try again.", Tone::bad, "Try again"}, "adapter failed");
    EXPECT_EQ(row.output, "We couldn't install the adapter");
    EXPECT_EQ(row.command, "npm install -g x");

    // The line has a home but no own copy, so only the existing program can be used. An empty home
    // is enough for that.
    auto existingOnly = line("hermes", BotStatus::ready);
    existingOnly.home = ConnectState::Home{};
    // With the own copy chosen, a provider that has none is shown as not used even though it is
    // ready, and the caption says how to turn it on.
    row = ProviderRow::make(existingOnly, std::nullopt, rowNow, false, chose(ProviderChoice::ownCopy));
    check(row, {RowStage::unused, "Not used", Tone::faint, std::nullopt, std::nullopt,
                "Turn it on to use the Hermes on this computer."},
          "own copy chosen but not offered");
    EXPECT_EQ(row.used, false);
    EXPECT_FALSE(row.cleanChoice);
    // Only the choice differs from the call above: the same line is now in use and ready.
    row = ProviderRow::make(existingOnly, std::nullopt, rowNow, false, chose(ProviderChoice::computer));
    EXPECT_EQ(row.used, true);
    EXPECT_EQ(row.stage, RowStage::ready);
    // Switching it off outranks both the ready status and the choice of this computer's copy. The
    // caption still tells where things stand, with the version that was found.
    existingOnly.switchedOff = true;
    row = ProviderRow::make(existingOnly, std::nullopt, rowNow, false,
                            chose(ProviderChoice::computer, FoundProgram{"/usr/local/bin/hermes", "1.0"}));
    EXPECT_EQ(row.stage, RowStage::unused);
    EXPECT_EQ(row.caption, "Found on this computer · version 1.0");
}

// The Terminal state is passed on only for a ready provider. When it needs a fix, the output names
// the folder to be added, which is the found program's path without its last part:
// /h/.local/bin/codex gives /h/.local/bin. When it works there is nothing to explain, so no
// output.
TEST(ProviderRows, TheTerminalRowAndItsDetailLine) {
    auto ready = line("codex", BotStatus::ready);
    const FoundProgram found{"/h/.local/bin/codex", "1.0"};
    auto row = ProviderRow::make(ready, std::nullopt, rowNow, false, chose(ProviderChoice::computer, found, false, TerminalState::needsFix));
    EXPECT_EQ(row.terminal, TerminalState::needsFix);
    EXPECT_EQ(row.output, "Terminal settings: /h/.local/bin is added to the list Terminal looks in.");
    row = ProviderRow::make(ready, std::nullopt, rowNow, false, chose(ProviderChoice::computer, found, false, TerminalState::works));
    EXPECT_EQ(row.terminal, TerminalState::works);
    EXPECT_EQ(row.output, std::nullopt);
    auto needs = line("codex", BotStatus::needsSignIn);
    // The context still says that a fix is needed, but a provider that isn't signed in has a more
    // urgent step, so the row leaves it out.
    row = ProviderRow::make(needs, std::nullopt, rowNow, false, chose(ProviderChoice::computer, found, false, TerminalState::needsFix));
    EXPECT_EQ(row.terminal, std::nullopt) << "only a ready provider gets the Terminal row";
    // An empty list has no ready provider, a default row doesn't count as one, and a single ready
    // row among others is enough.
    EXPECT_FALSE(ProviderRow::anyReady({}));
    EXPECT_TRUE(ProviderRow::anyReady({ProviderRow{}, ProviderRow::make(ready, std::nullopt, rowNow, false, chose(ProviderChoice::computer))}));
}

}  // namespace
}  // namespace velto::connect
