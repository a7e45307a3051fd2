/*
 * Checks how the providers block words, colours and acts on each bot's line, from the summary down
 * to the copied problem text. Most tests build lines with `lineOf`, change the few fields that
 * matter and draw them through `Lines`, whose actions write what was asked for into `calls`. Its
 * scene keeps state between drawings, so a test presses, draws again and sees the details open.
 * Smaller views are resolved on their own with a local store.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/panel/ProvidersBlock.h"

namespace velto::connect {
namespace {

using ui::Node;
using Calls = std::vector<std::string>;

// Makes a line that is switched on. Any id besides claude and codex is named Hermes, and any
// status besides ready gets the word "Needs sign-in", so a test that cares about another word must
// set it itself.
BotLine lineOf(std::string id, BotStatus status, Tone tone = Tone::good) {
    BotLine l;
    l.id = id;
    l.name = id == "claude" ? "Claude" : id == "codex" ? "Codex" : "Hermes";
    l.status = status;
    l.isOn = true;
    l.tone = tone;
    l.word = status == BotStatus::ready ? "Ready" : "Needs sign-in";
    return l;
}

// A step that can be run: pressing its button hands it to runStep. The command is also what the
// details show and what gets copied.
const SetupStep signIn{SetupStep::Kind::signIn, "Sign in", "Sign in with Terminal.", "codex login", "Sign in to Codex"};
// A copy-only step: its button must not run anything, only lead to the command.
const SetupStep adapter{SetupStep::Kind::copyOnly, "Set up", "Run one command.", "npm install -g @agentclientprotocol/codex-acp",
                        "Connect Codex to Velto"};

// Lines drawn with recording actions; details open at first only where a test says so.
struct Lines {
    Calls calls;
    // Read again at each drawing, so a test may change it after construction. It sets how details
    // start out, and a press can still open them while this stays false.
    std::optional<bool> detailsOpen = false;
    Panel panel;
    // The view is built anew from the panel on each render, so edits to the panel show in the next
    // drawing. The lambda holds this object's address, so a Lines has to stay where it was built.
    ui::Scene scene{[this] { return ui::view(BotsBlock{panel, actions(), {}}); }};

    // Each action becomes one string with the bot's id in it, so a single list shows which actions
    // ran, for whom and in what order.
    ProviderActions actions() {
        ProviderActions a;
        a.runStep = [this](const SetupStep& s, const std::string& bot) { calls.push_back("run " + s.command + " " + bot); };
        a.skip = [this](const std::string& bot) { calls.push_back("skip " + bot); };
        a.unskip = [this](const std::string& bot) { calls.push_back("unskip " + bot); };
        a.askRecheck = [this] { calls.push_back("recheck"); };
        a.setShared = [this](const std::string& bot, bool on) { calls.push_back("share " + bot + (on ? " on" : " off")); };
        a.useComputersCopy = [this](const std::string& bot) { calls.push_back("computer " + bot); };
        return a;
    }
    explicit Lines(std::vector<BotLine> bots) {
        panel.bots = std::move(bots);
        scene.environment().set(detailsOpenOverride, detailsOpen);
    }
    Node draw() {
        scene.environment().set(detailsOpenOverride, detailsOpen);
        return scene.render();
    }
};

// Follows the block through three states: some bots signed out, all signed in, and one still being
// checked.
TEST(BotsBlock, TheSummaryCountsTheSignedInAndOpensWhenSomeAreNot) {
    Lines two({lineOf("claude", BotStatus::ready), lineOf("codex", BotStatus::ready), lineOf("hermes", BotStatus::needsSignIn, Tone::attention)});
    // Two ready lines out of three give "2 of 3 signed in" in the attention tone. That block is
    // open from the start, so Hermes can be seen without a press.
    EXPECT_EQ((BotsBlock{two.panel, {}, {}}.summary()), (std::pair<std::string, Tone>{"2 of 3 signed in", Tone::attention}));
    Node tree = two.draw();
    EXPECT_TRUE(ui::hasText(tree, "Hermes"));
    ASSERT_TRUE(ui::press(tree, "Re-check Providers"));
    EXPECT_EQ(two.calls, Calls{"recheck"});

    Lines all({lineOf("claude", BotStatus::ready), lineOf("codex", BotStatus::ready)});
    EXPECT_EQ((BotsBlock{all.panel, {}, {}}.summary()), (std::pair<std::string, Tone>{"2 of 2 signed in", Tone::faint}));
    // With everyone signed in the summary is faint and the block starts closed, so not even the
    // names are drawn.
    EXPECT_FALSE(ui::hasText(all.draw(), "Claude"));

    Lines checking({lineOf("claude", BotStatus::ready), lineOf("codex", BotStatus::checking, Tone::live)});
    EXPECT_EQ((BotsBlock{checking.panel, {}, {}}.summary().first), "Checking…");
    tree = checking.draw();
    EXPECT_FALSE(ui::findButton(tree, "Re-check Providers"));
    // One text is the summary's. The codex line's own word is "Needs sign-in" here, so neither of
    // the two can have come from that field.
    EXPECT_EQ(ui::findAll(tree, [](const Node& n) { return n.kind == ui::Kind::text && n.text == "Checking…"; }).size(), 2u);
}

// Covers three lines that differ in their switch: one turned off by the user, one not installed,
// and one that would use the computer's own copy.
TEST(BotsBlock, SwitchesByStatusAndCopy) {
    BotLine off = lineOf("claude", BotStatus::ready);
    off.isOn = false;
    off.word = "Off";
    off.tone = Tone::faint;
    off.switchedOff = true;
    BotLine missing = lineOf("codex", BotStatus::notInstalled, Tone::attention);
    BotLine mine = lineOf("hermes", BotStatus::notSure, Tone::faint);
    // This changes the switch's label from "Share Hermes" to "Use my Hermes" and gives turning it
    // on a second effect.
    mine.existingOnly = true;
    mine.isOn = false;
    Lines l({off, missing, mine});
    Node tree = l.draw();
    EXPECT_EQ(ui::findToggle(tree, "Share Claude")->control.isOn, false);
    EXPECT_EQ(ui::findText(tree, "Claude")->look.colour, ui::Colour::secondary);
    // A bot that isn't installed has nothing to share, so it gets no switch, though it still has
    // its dot.
    EXPECT_FALSE(ui::findToggle(tree, "Share Codex"));
    auto dots = ui::findAll(tree, [](const Node& n) { return n.madeBy == "Dot"; });
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(dots[0]->shape.fill, toneColour(Tone::faint));
    EXPECT_EQ(dots[1]->shape.fill, toneColour(Tone::attention));

    ASSERT_TRUE(ui::toggle(tree, "Use my Hermes"));
    ASSERT_TRUE(ui::toggle(tree, "Share Claude"));
    // Turning on "Use my Hermes" makes two calls, and the choice of copy has to come before the
    // sharing. An ordinary switch makes just the one.
    EXPECT_EQ(l.calls, (Calls{"computer hermes", "share hermes on", "share claude on"}));
}

// The table checks which buttons are drawn, and the part after it checks what pressing them does.
TEST(BotLineView, ButtonsFollowTheStepAndItsPhase) {
    // Only the step, the phase and the skipped flag vary; the status stays at needsSignIn, so a
    // difference in buttons can't come from it.
    auto with = [](std::optional<SetupStep> step, std::optional<StepPhase> phase, bool skipped = false) {
        BotLine l = lineOf("codex", BotStatus::needsSignIn, Tone::attention);
        l.step = step;
        l.phase = phase;
        l.skipped = skipped;
        return l;
    };
    struct Case {
        const char* what;
        BotLine line;
        std::vector<std::string> buttons;
    } cases[] = {
        {"skipped", with(signIn, std::nullopt, true), {"Set up"}},
        {"no step", with(std::nullopt, std::nullopt), {}},
        {"a step", with(signIn, std::nullopt), {"Sign in", "Skip for now"}},
        {"failed", with(signIn, StepPhase::failed(1)), {"Try again", "Skip for now"}},
        {"code refused", with(signIn, StepPhase::codeRefused()), {"Try again", "Skip for now"}},
        {"unconfirmed", with(signIn, StepPhase::unconfirmed()), {"Try again", "Skip for now"}},
        {"running", with(signIn, StepPhase::running()), {"Skip for now"}},
        {"signing in", with(signIn, StepPhase::signingIn()), {"Skip for now"}},
        {"confirming", with(signIn, StepPhase::confirming()), {"Skip for now"}},
    };
    for (auto& c : cases) {
        ui::StateStore store;
        // The buttons are drawn without the rest of the line and with no actions set, which is
        // enough because this loop never presses them.
        Node tree = ui::resolve(ui::view(Actions{c.line, {}, nullptr}), store);
        std::vector<std::string> shown;
        for (auto* b : ui::findAll(tree, [](const Node& n) { return n.kind == ui::Kind::button; })) shown.push_back(ui::textOf(*b));
        // A skipped step offers only the way back in. A step in progress keeps "Skip for now" but
        // loses its main button, and one that ended badly offers "Try again" in its place.
        EXPECT_EQ(shown, c.buttons) << c.what;
    }

    Lines l({with(signIn, StepPhase::failed(1)), with(adapter, std::nullopt)});
    // Both lines came from the same helper with the id codex. The second is renamed so that the
    // two can be told apart in the calls and by their labels.
    l.panel.bots[1].id = "hermes";
    l.panel.bots[1].name = "Hermes";
    Node tree = l.draw();
    auto tries = ui::findAll(tree, [](const Node& n) { return n.kind == ui::Kind::button && ui::textOf(n) == "Try again"; });
    ASSERT_EQ(tries.size(), 1u);
    ASSERT_TRUE(ui::press(tree, "Try again"));
    ASSERT_TRUE(ui::press(tree, "Set up"));
    // The entry reads as "run", then the command "codex login", then the bot "codex". Pressing
    // "Set up" adds nothing, because the adapter step is copy-only.
    EXPECT_EQ(l.calls, Calls{"run codex login codex"});
    // A copy-only step opens the details, where its command is copied from.
    EXPECT_TRUE(ui::hasText(l.draw(), "npm install -g @agentclientprotocol/codex-acp"));
}

TEST(BotLineView, AFailedStepSaysSoInOrangeAndItsDetailsNameTheCommand) {
    BotLine l = lineOf("codex", BotStatus::needsSignIn, Tone::attention);
    l.step = signIn;
    // 127 is the status a shell gives when it can't find a command, and it has its own wording:
    // the step "couldn't start", where other codes say it "didn't finish".
    l.phase = StepPhase::failed(127);
    Lines lines({l});
    Node tree = lines.draw();
    const Node* advice = ui::findText(tree, "Signing in to Codex couldn't start, because its program wasn't found. Try again, or skip for now.");
    ASSERT_NE(advice, nullptr) << ui::dump(tree);
    EXPECT_EQ(advice->look.colour, Ink::attention);
    ASSERT_TRUE(ui::press(tree, "Codex details"));
    tree = lines.draw();
    // The details explain the code and then name the command on a line of its own, taken from the
    // step.
    EXPECT_TRUE(ui::hasText(tree, "Terminal could not find the program it was told to run (error 127).\nCommand: codex login"));
    EXPECT_TRUE(ui::findButton(tree, "Hide Codex details"));
    EXPECT_TRUE(ui::findButton(tree, "Copy command for Codex"));
    EXPECT_TRUE(ui::findButton(tree, "Copy for an AI"));
}

// A failed step is worded by what it was doing: installing, connecting or signing in.
TEST(BotLineView, AFailedStepIsWordedByItsKind) {
    const SetupStep install{SetupStep::Kind::install, "Set up", "Codex isn't on this computer yet.", "curl x | sh", "Install Codex"};
    const struct {
        SetupStep step;
        BotStatus status;
        const char* words;
    } cases[] = {
        {install, BotStatus::notInstalled, "Installing Codex didn't finish. Try again, or skip for now."},
        {adapter, BotStatus::notInstalled, "Setting up Codex didn't finish. Try again, or skip for now."},
        {signIn, BotStatus::needsSignIn, "Signing in to Codex didn't finish. Try again, or skip for now."},
    };
    for (const auto& c : cases) {
        BotLine l = lineOf("codex", c.status, Tone::attention);
        l.step = c.step;
        l.phase = StepPhase::failed(1);
        Lines lines({l});
        const Node tree = lines.draw();
        EXPECT_TRUE(ui::hasText(tree, c.words)) << ui::dump(tree);
    }
}

// The details start open here, so a card that is missing is missing because of the line's fields
// and not because it is folded away.
TEST(BotLineView, DetailsCardsByWhatTheLineHas) {
    BotLine skipped = lineOf("codex", BotStatus::needsSignIn, Tone::attention);
    skipped.step = signIn;
    // A skipped step keeps its command in the line, but neither the command nor its copy button
    // may be drawn, even with the details open.
    skipped.skipped = true;
    BotLine linked = lineOf("claude", BotStatus::ready);
    linked.home = ConnectState::Home{"linked", {}, {}, {}, {}, {}};
    BotLine separate = lineOf("hermes", BotStatus::ready);
    separate.home = ConnectState::Home{"separate", {}, {}, {}, {}, {}};
    Lines l({skipped, linked, separate});
    l.detailsOpen = true;
    Node tree = l.draw();
    EXPECT_FALSE(ui::hasText(tree, "codex login"));
    EXPECT_FALSE(ui::findButton(tree, "Copy command for Codex"));
    EXPECT_TRUE(ui::hasText(tree, "Linked: this computer's normal folders, with Velto added on top. Change it in Settings."));
    EXPECT_TRUE(ui::hasText(tree, "Separate: its own skills, rules and sign-in inside Velto. Change it in Settings."));

    BotLine unused = lineOf("claude", BotStatus::ready, Tone::faint);
    // An unused bot has no details button at all. The line is given a home and a failed test,
    // which are details another line could show, to prove that this flag wins over them.
    unused.unused = true;
    unused.home = linked.home;
    unused.test = ConnectState::Test{"fail", {}};
    Lines u({unused});
    u.detailsOpen = false;
    EXPECT_FALSE(ui::findButton(u.draw(), "Claude details"));
}

// Both lines carry the same failed test and differ in status. The one that needs signing in leaves
// the verdict out, and its status already asks for something.
TEST(BotLineView, ATestVerdictShowsUnderTheRowUnlessSignInIsNeeded) {
    BotLine ready = lineOf("claude", BotStatus::ready);
    ready.test = ConnectState::Test{"fail", {}};
    BotLine needs = lineOf("codex", BotStatus::needsSignIn, Tone::attention);
    needs.test = ConnectState::Test{"fail", {}};
    Lines l({ready, needs});
    Node tree = l.draw();
    EXPECT_TRUE(ui::hasText(tree, "Claude isn't ready on this computer yet."));
    EXPECT_FALSE(ui::hasText(tree, "Codex isn't ready on this computer yet."));
}

TEST(ConnectDetails, TheProblemToCopy) {
    BotLine l = lineOf("codex", BotStatus::needsSignIn, Tone::attention);
    l.step = signIn;
    l.phase = StepPhase::failed(2);
    l.detail = "exit status 2";
    l.home = ConnectState::Home{"separate", {}, {}, {}, {}, {}};
    // The overall verdict is "warn", but only the text of the check inside it reaches the copied
    // details.
    l.test = ConnectState::Test{"warn", {{"warn", "npm is old", {}, {}, {}}}};
    auto p = ConnectDetails{l}.problem();
    EXPECT_EQ(p.words, "Signing in to Codex didn't finish. Try again, or skip for now.");
    // The parts are joined one to a line in a fixed order: the step's title with its command, the
    // meaning of error 2, the command again, the line's own detail, the home's sentence and last
    // the test's check.
    EXPECT_EQ(p.detail, "Sign in to Codex: codex login\nThe command stopped with error 2.\nCommand: codex login\nexit status 2\n"
                        "Separate: its own skills, rules and sign-in inside Velto. Change it in Settings.\nnpm is old");
    EXPECT_EQ(p.action, std::nullopt);

    BotLine plain = lineOf("claude", BotStatus::notSure, Tone::faint);
    plain.word = "Not sure";
    // With no step, phase, home or test there is nothing to explain, so the words fall back to the
    // name and the line's word, and the detail is left unset rather than empty.
    EXPECT_EQ(ConnectDetails{plain}.problem(), (kit::PlainProblem{"Claude: Not sure", std::nullopt, std::nullopt}));
}

TEST(TerminalFailedLine, OffersTheCommandOnlyWhileTerminalFailed) {
    platform::Clipboard board;
    ui::StateStore store;
    ui::Environment env;
    // The environment holds only a pointer to the clipboard, so the board has to outlive the trees
    // drawn with it.
    env.set(viewBoard, &board);
    // Without a failed step the view draws no words, so it can stand in the panel at all times.
    EXPECT_TRUE(ui::texts(ui::resolve(ui::view(TerminalFailedLine{std::nullopt}), store, env)).empty());
    Node tree = ui::resolve(ui::view(TerminalFailedLine{signIn}), store, env);
    EXPECT_TRUE(ui::hasText(tree, "Couldn't open Terminal"));
    ASSERT_TRUE(ui::press(tree, "Copy command"));
    EXPECT_EQ(board.text(), "codex login");
}

}  // namespace
}  // namespace velto::connect
