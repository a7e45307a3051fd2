// The providers screen's views, built from a real model over a temp folder: the sign-in card's states,
// the card's button, the copy choice, use switch and Terminal row, and the screen with its refresh loop.

#include <gtest/gtest.h>

#include "Platform/ui/Query.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/panel/ProvidersScreen.h"
#include "VeltoConnect/providers/ProviderCard.h"
#include "VeltoConnect/providers/ProviderControls.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "VeltoConnect/providers/SignInCard.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using platform::Duration;
using Strings = std::vector<std::string>;

bool has(const ui::Node& tree, std::string_view text) { return ui::hasText(tree, text); }

const ui::Node* button(const ui::Node& tree, std::string_view label) { return ui::findButton(tree, label); }

// False for a missing button as well as for a plain one, so a test that expects false should also
// check that the button is there.
bool prominent(const ui::Node& tree, std::string_view label) {
    const ui::Node* b = button(tree, label);
    return b && b->control.buttonStyle && b->control.buttonStyle->look == ui::ButtonStyle::Look::borderedProminent;
}

// The card is driven through its inputs: a test changes the session or the step, renders again and
// looks at the new tree. What the card asks for lands in the three lists instead of reaching a
// real sign-in or Terminal.
struct SignInCardTest : test::ConnectModelFixture {
    SignInSession session{"codex", "Codex", SignInKind::codex, std::nullopt, false};
    std::optional<SetupStep> step;
    Strings cancelled, terminal, submitted;
    bool accept = false;
    // The closure reads the fixture's fields at each render, so a change shows in the next tree
    // and not in one already taken. The scene keeps the card's own state, such as the typed code,
    // between renders.
    ui::Scene scene{[this] {
        SignInActions actions{[this](const std::string& bot) { cancelled.push_back(bot); },
                              [this](const SetupStep& s, const std::string& bot) { terminal.push_back(s.command + "@" + bot); },
                              [this](const std::string& code, const std::string&) {
                                  // The answer tells the card whether the code was taken: on false
                                  // it keeps the text for another try, on true it empties the
                                  // field.
                                  submitted.push_back(code);
                                  return accept;
                              }};
        return ui::view(SignInCard{session, step, actions, &workspace, &clipboard, &clock});
    }};
};

TEST_F(SignInCardTest, FirstStateAndTheWayOut) {
    auto tree = scene.render();
    EXPECT_TRUE(has(tree, "Getting the sign-in page…"));
    EXPECT_FALSE(button(tree, "Use Terminal instead")) << "no step, only Cancel";
    EXPECT_TRUE(ui::press(tree, "Cancel signing in to Codex"));
    EXPECT_EQ(cancelled, Strings{"codex"});
    // With a step at hand the card offers Terminal as well, and the press hands over that step
    // with the bot's id, recorded here as "codex login@codex".
    step = SetupStep{SetupStep::Kind::signIn, "Sign in", "", "codex login", "Sign in"};
    tree = scene.render();
    EXPECT_TRUE(ui::press(tree, "Sign in to Codex in Terminal instead"));
    EXPECT_EQ(terminal, Strings{"codex login@codex"});
    // A code already sent wins over the prompt: although this prompt asks for a code, the card
    // says that it is checking.
    session.codeSent = true;
    session.prompt = SignInPrompt{"https://sign.test/oauth/authorize?a=1", std::nullopt, true};
    EXPECT_TRUE(has(scene.render(), "Checking the code…"));
}

// This prompt carries a code to enter on the page and asks for none back, so the card shows the
// code and has no field to paste into.
TEST_F(SignInCardTest, ADeviceCodeToCopy) {
    session.prompt = SignInPrompt{"https://auth.codex.test/codex/device", "ABCD-12345", false};
    auto tree = scene.render();
    EXPECT_TRUE(has(tree, "auth.codex.test"));
    EXPECT_TRUE(has(tree, "Enter this code on the page"));
    // The label spells the code out with spaces, so that a screen reader says the characters one
    // by one instead of trying to read a word.
    EXPECT_TRUE(ui::find(tree, [](const ui::Node& n) { return n.access.label == "One-time code A B C D - 1 2 3 4 5"; }));
    EXPECT_FALSE(has(tree, "Paste the code the page shows"));
    EXPECT_TRUE(has(tree, "Velto notices when you're signed in."));
    // The card holds a pointer to the fixture's workspace, so assigning in place also reaches the
    // tree rendered above. The new one records the arguments instead of starting a program, and
    // its PATH names just the temp folder, so the xdg-open written there must exist before the
    // press.
    workspace = platform::Workspace({{"PATH", (temp / "bin").string()}}, [this](const std::string&, const Strings& args, platform::Workspace::Ended) {
        started.push_back(args);
        return true;
    });
    temp.write("bin/xdg-open", "#!/bin/sh\n", true);
    EXPECT_TRUE(ui::press(tree, "Open the Codex sign-in page"));
    EXPECT_EQ(started, (std::vector<Strings>{{"https://auth.codex.test/codex/device"}}));

    EXPECT_TRUE(ui::press(tree, "Copy the code"));
    EXPECT_EQ(clipboard.text(), "ABCD-12345");
    tree = scene.render();
    EXPECT_TRUE(button(tree, "Copied"));
    // The page is another program's, which can't paste from the tests' board.
    EXPECT_TRUE(has(tree, std::string(insideOnlyWords)));
    // The second copy comes 1 s after the first and doesn't start the wait anew: at 1.5 s the
    // button already reads "Copy the code" again.
    clock.advance(Duration(1));
    EXPECT_TRUE(ui::press(scene.render(), "Copied"));
    clock.advance(Duration(0.5));
    EXPECT_TRUE(button(scene.render(), "Copy the code")) << "the first wait's end turns it back";
}

// Here the prompt has no code of its own and asks for the one the page shows. The test goes
// through a blank, a refused and an accepted code in one scene, since the field's text lives
// there.
TEST_F(SignInCardTest, ACodeToPaste) {
    session = SignInSession{"claude", "Claude", SignInKind::claude, SignInPrompt{"https://sign.test/oauth/authorize?a=1", std::nullopt, true}, false};
    auto tree = scene.render();
    EXPECT_TRUE(has(tree, "Paste the code the page shows"));
    EXPECT_TRUE(has(tree, "If your browser finishes by itself, you're done."));
    EXPECT_TRUE(ui::type(tree, "Code", "   "));
    // Typing changes the scene's state, not the tree in hand, so a new render is needed before the
    // button's state or the field's text can be checked.
    tree = scene.render();
    EXPECT_TRUE(ui::isDisabled(tree, *button(tree, "Continue")));
    // Return does what the disabled "Continue" does: nothing.
    EXPECT_TRUE(ui::submit(tree, "Code"));
    EXPECT_TRUE(submitted.empty()) << "Return sent a blank code";
    EXPECT_TRUE(ui::type(tree, "Code", "XYZ"));
    tree = scene.render();
    EXPECT_TRUE(ui::press(tree, "Continue"));
    tree = scene.render();
    EXPECT_EQ(ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::textField; })->text, "XYZ") << "a refused code stays";
    // The same text is sent again, this time by Return and with the answer set to true. That is
    // why the list holds "XYZ" twice and the field ends up empty.
    accept = true;
    EXPECT_TRUE(ui::submit(tree, "Code"));
    EXPECT_EQ(submitted, (Strings{"XYZ", "XYZ"}));
    tree = scene.render();
    EXPECT_EQ(ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::textField; })->text, "");
}

// A model whose state names the bots given, with the card's row built as the screen builds it.
struct CardTest : test::ConnectModelFixture {
    BotLine line;
    CardTest() {
        line.id = "codex";
        line.name = "Codex";
    }
    // Goes through providerRows, so the card gets the stage that the line's status and the model's
    // state lead to. It reads the model, so make() has to come first. The panel holds one bot,
    // which makes at(0) the row for the line.
    ProviderRow row() {
        Panel panel;
        panel.health = Health::online;
        panel.bots = {line};
        return providerRows(panel, *model, clock.now()).at(0);
    }
    // Each call uses a new scene, so no view state carries over. A test about a change over time
    // needs a scene of its own that it renders more than once.
    ui::Node card(std::optional<BotLine> l) {
        return ui::Scene([&] { return ui::view(ProviderCard{row(), l, model.get(), nullptr}); }).render();
    }
};

// Each case shapes a line, lets providerRows derive the stage and calls act() as the button would.
// The effect is then read from what it leaves behind: a file in the folder, or the model's run,
// picks or failed step.
TEST_F(CardTest, TheButtonDoesTheStagesNextStep) {
    std::filesystem::create_directories(folder());
    make();
    // The command sleeps so that the install is still running when the test looks at the run. A
    // command that ended at once could have changed the state by then.
    const SetupStep install{SetupStep::Kind::install, "Set up", "", "sleep 30", "Install"};
    struct Case {
        const char* what;
        std::function<void(BotLine&)> shape;
        const char* effect;
    };
    const Case cases[] = {
        {"own copy failed", [](BotLine& l) { l.status = BotStatus::notInstalled; l.own = ConnectState::Own{ConnectState::Own::State::failed, {}, {}}; }, "own ask"},
        {"adapter failed", [](BotLine& l) { l.status = BotStatus::notInstalled; l.lacks = "adapter"; l.detail = "couldn't"; l.own.reset(); l.home = ConnectState::Home{"linked", {}, {}, {}, {}, true}; }, "recheck"},
        {"start with a step", [&](BotLine& l) { l.status = BotStatus::notInstalled; l.step = install; l.home = ConnectState::Home{"linked", {}, {}, {}, {}, true}; }, "pick and install"},
        {"unsure", [](BotLine& l) { l.status = BotStatus::notSure; }, "recheck"},
        {"sign in", [](BotLine& l) { l.status = BotStatus::needsSignIn; l.step = SetupStep{SetupStep::Kind::signIn, "Sign in", "", "hermes setup", "x"}; }, "run step"},
    };
    for (const Case& c : cases) {
        // A new model keeps the picks and runs of the last case out of this one. The two files
        // outlive a model, so they are removed below; otherwise one left by an earlier case could
        // pass for this one's effect.
        make();
        line = BotLine{};
        line.id = "codex";
        line.name = "Codex";
        c.shape(line);
        std::filesystem::remove(folder() / "recheck");
        std::filesystem::remove(folder() / "choices.json");
        ProviderCard{row(), line, model.get(), nullptr}.act();
        const std::string effect = c.effect;
        if (effect == "own ask") {
            EXPECT_NE(temp.read("connect/choices.json").find("install"), std::string::npos) << c.what;
        } else if (effect == "recheck") {
            EXPECT_TRUE(std::filesystem::exists(folder() / "recheck")) << c.what;
        } else if (effect == "pick and install") {
            // One press does two things: it records the computer's copy as the pick, written as
            // "linked", and starts the step's command.
            EXPECT_EQ(model->providers().run("codex"), ProviderRun::installing()) << c.what;
            EXPECT_NE(temp.read("connect/choices.json").find("linked"), std::string::npos) << c.what;
        } else if (effect == "run step") {
            // The step is seen through failedStep(), which must carry the command of the line's
            // own step.
            EXPECT_EQ(model->failedStep()->command, "hermes setup") << c.what;
        }
    }
    make();
    line = BotLine{};
    line.id = "codex";
    line.name = "Codex";
    std::filesystem::remove(folder() / "recheck");
    // The row is built by hand to hold the start stage whatever the line says. Both calls lack
    // something to run, the first a step and the second the whole line, and neither may pick a
    // copy, start an install or ask for a recheck.
    ProviderRow start;
    start.id = "codex";
    start.stage = ProviderStage::start;
    start.choice = ProviderChoice::computer;
    ProviderCard{start, line, model.get(), nullptr}.act();
    ProviderCard{start, std::nullopt, model.get(), nullptr}.act();
    EXPECT_FALSE(model->providers().run("codex"));
    EXPECT_TRUE(model->providers().picks().empty());
    EXPECT_FALSE(std::filesystem::exists(folder() / "recheck")) << "Set up without a step, or without a line: nothing";
}

// Both states offer the same button. Not being sure is no failure, so there it stays plain; an
// adapter that is lacking, with a detail saying why, makes it stand out.
TEST_F(CardTest, TryAgainIsProminentOnlyWhenFailed) {
    make();
    line.status = BotStatus::notSure;
    auto tree = card(line);
    EXPECT_TRUE(button(tree, "Try again: Codex"));
    EXPECT_FALSE(prominent(tree, "Try again: Codex"));
    line.status = BotStatus::notInstalled;
    line.lacks = "adapter";
    line.detail = "couldn't";
    line.home = ConnectState::Home{"linked", {}, {}, {}, {}, true};
    EXPECT_TRUE(prominent(card(line), "Try again: Codex"));
}

TEST_F(CardTest, ARowThatBecomesReadyBouncesOnce) {
    make();
    line.status = BotStatus::ready;
    // The mark's id ends in the number of bounces so far, so a changed id means a new bounce.
    // "none" means that the mark isn't shown.
    auto bounce = [](const ui::Node& tree) {
        auto* mark = ui::findSymbol(tree, "checkmark.circle.fill");
        return mark ? mark->id : std::string("none");
    };
    // A row that is ready at its first render has not become ready, so its count stays at 0. The
    // change can only be seen by a scene that rendered the earlier state, which is why the second
    // scene first renders a row still checking.
    ui::Scene shownReady([&] { return ui::view(ProviderCard{row(), line, model.get(), nullptr}); });
    EXPECT_EQ(bounce(shownReady.render()), "bounce-0");
    line.status = BotStatus::checking;
    ui::Scene turning([&] { return ui::view(ProviderCard{row(), line, model.get(), nullptr}); });
    EXPECT_EQ(bounce(turning.render()), "none");
    line.status = BotStatus::ready;
    EXPECT_EQ(bounce(turning.render()), "bounce-1");
    // Rendering again without a change must not count as another bounce.
    EXPECT_EQ(bounce(turning.render()), "bounce-1");
}

TEST_F(CardTest, TheCopyChoiceAndTheUseSwitch) {
    std::filesystem::create_directories(folder());
    make();
    line.status = BotStatus::ready;
    ui::Scene choice([&] { return ui::view(ChoiceControl{row(), model.get()}); });
    EXPECT_TRUE(ui::pick(choice.render(), "Which copy of Codex to use", "computer"));
    const std::string written = temp.read("connect/choices.json");
    // With the file gone, a second write would bring it back, so its absence shows that picking
    // the current copy again writes nothing.
    std::filesystem::remove(folder() / "choices.json");
    EXPECT_TRUE(ui::pick(choice.render(), "Which copy of Codex to use", "computer"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "choices.json")) << "chosen twice, written once";
    line.status = BotStatus::checking;
    // The install is still running when the pick is tried, and ui::pick answers false because the
    // control doesn't take it.
    model->providers().install("codex", "sleep 30", environment, nullptr);
    EXPECT_FALSE(ui::pick(choice.render(), "Which copy of Codex to use", "ownCopy")) << "held while installing";

    line = BotLine{};
    line.id = "hermes";
    line.name = "Hermes";
    line.status = BotStatus::ready;
    line.home = ConnectState::Home{"linked", {}, {}, {}, {}, true};
    ui::Scene use([&] { return ui::view(UseRow{row(), model.get()}); });
    EXPECT_TRUE(ui::toggle(use.render(), "Use my Hermes"));
    // Switching off takes effect through the main loop, so the test runs the loop until the model
    // names the bot as off, and gives up after 10 s.
    ASSERT_TRUE(loop.runUntil([&] { return model->off().contains("hermes"); }, 10s));
    EXPECT_EQ(model->providers().picks().count("hermes"), 0u) << "off leaves the pick";
    // The line is the test's own and doesn't follow the model, so it is set by hand to make the
    // switch show as off. Turning it on picks the computer's copy at once, while the off list
    // empties later through the loop.
    line.switchedOff = true;
    EXPECT_TRUE(ui::toggle(use.render(), "Use my Hermes"));
    EXPECT_EQ(model->providers().picks().at("hermes"), ProviderChoice::computer);
    ASSERT_TRUE(loop.runUntil([&] { return model->off().empty(); }, 10s));
}

TEST_F(CardTest, TheTerminalRowByState) {
    make();
    struct Case {
        TerminalState state;
        const char* text;
        Strings buttons;
    };
    // The number of buttons is compared as well as their labels, so a button that doesn't belong
    // to a state fails the case too. A row that works has none.
    const Case cases[] = {
        {TerminalState::works, "Works in Terminal", {}},
        {TerminalState::needsFix, "Make it work in Terminal", {"Make Codex work in Terminal"}},
        {TerminalState::asking, "Add a line to your Terminal settings?", {"Cancel", "Add it"}},
        {TerminalState::failed, "Couldn't change your Terminal settings.", {"Try again"}},
    };
    for (const Case& c : cases) {
        auto tree = ui::Scene([&] { return ui::view(TerminalRow{"codex", "Codex", c.state, model.get()}); }).render();
        EXPECT_TRUE(has(tree, c.text)) << c.text;
        auto all = ui::findAll(tree, [](const ui::Node& n) { return n.kind == ui::Kind::button; });
        EXPECT_EQ(all.size(), c.buttons.size()) << c.text;
        for (const auto& b : c.buttons) EXPECT_TRUE(button(tree, b)) << b;
    }
    auto tree = ui::Scene([&] { return ui::view(TerminalRow{"codex", "Codex", TerminalState::needsFix, model.get()}); }).render();
    // The first press only asks; the settings line would be added by "Add it". Cancel goes back to
    // needsFix, so the offer stays. The row shows the state it is given, so each view is built
    // with the state the model has just reached.
    EXPECT_TRUE(ui::press(tree, "Make Codex work in Terminal"));
    EXPECT_EQ(model->providers().terminal().at("codex"), TerminalState::asking);
    tree = ui::Scene([&] { return ui::view(TerminalRow{"codex", "Codex", TerminalState::asking, model.get()}); }).render();
    EXPECT_TRUE(ui::press(tree, "Cancel"));
    EXPECT_EQ(model->providers().terminal().at("codex"), TerminalState::needsFix);
}

struct ScreenTest : test::ConnectModelFixture {
    Panel panel;
    // The panel and the model are read when the scene renders, so a test may call make() after the
    // fixture is built and change the panel between renders.
    ui::Scene scene{[this] { return ui::view(ProvidersScreen{panel, model.get(), nullptr}); }};
    // The id doubles as the name, which is why labels in these tests read "codex" in lower case.
    BotLine bot(std::string id, BotStatus status) {
        BotLine l;
        l.id = id;
        l.name = id;
        l.status = status;
        return l;
    }
};

TEST_F(ScreenTest, NoBotsYet) {
    make();
    auto tree = scene.render();
    // The whole list is compared in order, so an extra sentence fails as surely as a missing one.
    EXPECT_EQ(ui::texts(tree), (Strings{"Providers", "Claude, Codex and Hermes do the work. Set up the ones you use.",
                                        "Looking for Providers on this computer…", "Skip for now", "Set up as many as you like"}));
    EXPECT_FALSE(button(tree, "Details"));
    EXPECT_TRUE(ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::progress; }));

    // A stopped hub names no providers: its sentence, not a search that never ends.
    panel.health = Health::notRunning;
    panel.line = "Velto on this computer has stopped";
    tree = scene.render();
    EXPECT_EQ(ui::texts(tree), (Strings{"Providers", "Claude, Codex and Hermes do the work. Set up the ones you use.",
                                        "Velto on this computer has stopped", "Skip for now", "Set up as many as you like"}));
    EXPECT_FALSE(ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::progress; }));
}

TEST_F(ScreenTest, DetailsContinueAndSkip) {
    make();
    // Continue and Skip move the first run on from where it stands, so it starts at scan: Continue
    // leads to pair, Skip to launch.
    model->setFirstRun(FirstRunStep::scan);
    auto failing = bot("codex", BotStatus::notInstalled);
    failing.step = SetupStep{SetupStep::Kind::install, "Set up", "", "curl -fsSL https://x.test/i.sh | sh", "Install"};
    panel.bots = {failing};
    auto tree = scene.render();
    EXPECT_FALSE(has(tree, "Command"));
    // The command is hidden until Details is pressed. The open state lives in the scene, so it
    // takes a new render to show and then lasts through the later ones.
    EXPECT_TRUE(ui::press(tree, "Details"));
    tree = scene.render();
    EXPECT_TRUE(has(tree, "Command"));
    EXPECT_TRUE(has(tree, "curl -fsSL https://x.test/i.sh | sh"));
    EXPECT_TRUE(ui::press(tree, "Copy command for codex"));
    EXPECT_EQ(clipboard.text(), "curl -fsSL https://x.test/i.sh | sh");
    EXPECT_TRUE(button(scene.render(), "Copied"));
    EXPECT_FALSE(button(tree, "Continue"));
    // One ready bot is enough for Continue to appear, even though codex still isn't installed.
    panel.bots.push_back(bot("hermes", BotStatus::ready));
    panel.bots.back().home = ConnectState::Home{"linked", {}, {}, {}, {}, true};
    tree = scene.render();
    EXPECT_TRUE(ui::press(tree, "Continue"));
    EXPECT_EQ(model->firstRun(), FirstRunStep::pair);
    EXPECT_TRUE(ui::press(tree, "Skip Providers for now"));
    EXPECT_EQ(model->firstRun(), FirstRunStep::launch);
}

// The loop makes a pass, waits for the pause on the manual clock and makes the next. The key joins
// the bot ids with a count of activations, and a changed key ends the current wait: "codex#0"
// becomes "codex#1".
TEST_F(ScreenTest, TheRefreshLoopRestartsAtOnceWhenTheAppBecomesActive) {
    environment["VELTO_PROGRAM_PATH"] = (temp / "bin").string();
    make();
    panel.bots = {bot("codex", BotStatus::checking)};
    ProvidersRefresh refresh(*model);
    refresh.show(panel);
    ASSERT_TRUE(loop.runUntil([&] { return refresh.passes() == 1; }, 10s));
    EXPECT_EQ(refresh.key(), "codex#0");
    refresh.show(panel);
    // The condition can't come true, so this simply runs the loop for 100 ms of real time, giving
    // an unwanted pass the chance to happen before the count is checked.
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(refresh.passes(), 1u) << "the same key keeps the loop";
    refresh.becameActive();
    EXPECT_EQ(refresh.key(), "codex#1");
    // The manual clock hasn't moved since the first pass, so this one can't come from the pause
    // running out; it comes from the new key.
    ASSERT_TRUE(loop.runUntil([&] { return refresh.passes() == 2; }, 10s)) << "no wait for the rest of the 10 s";
    clock.advance(ProvidersRefresh::pause);
    ASSERT_TRUE(loop.runUntil([&] { return refresh.passes() == 3; }, 10s));
    // After hide() even a full pause brings no further pass.
    refresh.hide();
    clock.advance(ProvidersRefresh::pause);
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(refresh.passes(), 3u);
}

// A step reads as seconds, action and bot. "2:fix:codex" and "3:own:hermes" are well formed; the
// others lack the seconds, have a word in their place, are empty or have a fourth part, and are
// skipped without stopping those after them.
TEST_F(ScreenTest, TestStepsActOnlyOnTheTestDesktopAndOnlyWhenWellFormed) {
    environment["VELTO_PROGRAM_PATH"] = (temp / "bin").string();
    environment["VELTO_TEST_STEPS"] = "2:fix:codex,fix:hermes,x:fix:claude,,3:computer:hermes:extra,3:own:hermes";
    std::filesystem::create_directories(folder());
    make();
    ProvidersRefresh off(*model);
    off.show(panel);
    clock.advance(Duration(5));
    EXPECT_TRUE(model->providers().terminal().empty()) << "no test desktop";
    // The refresh refers to the model it was made with, so it is hidden before make() puts another
    // in its place.
    off.hide();
    environment["VELTO_BOT_DESKTOP"] = "1";
    make();
    ProvidersRefresh refresh(*model);
    refresh.show(panel);
    // Lets the loop turn once the panel is shown and before the clock moves. After that the clock
    // stands at 1 s, before the first step, then at 3 s, past the fix at 2, and at last at 4 s,
    // past the pick at 3.
    loop.runUntil([] { return false; }, 50ms);
    clock.advance(Duration(1));
    EXPECT_TRUE(model->providers().terminal().empty());
    clock.advance(Duration(2));
    EXPECT_EQ(model->providers().terminal(), (std::map<std::string, TerminalState>{{"codex", TerminalState::asking}}));
    clock.advance(Duration(1));
    EXPECT_EQ(model->providers().picks(), (std::map<std::string, ProviderChoice>{{"hermes", ProviderChoice::ownCopy}}));
}

TEST(ProviderLogoView, ImagesInTheirColourElseAMonogramOnATile) {
    ImageBook images(velto::test::sourceDir() / "VeltoConnect/app/bundle/Resources");
    // Takes the first fully opaque pixel, since those at a soft edge are partly transparent, and
    // packs it as red, green, blue: D9, 77 and 57 become 0xD97757. It gives 0 without an image,
    // because EXPECT_TRUE notes the failure but doesn't stop the lambda.
    auto pixelColour = [](const ui::Node& tree) {
        const ui::Node* image = ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::image; });
        EXPECT_TRUE(image);
        if (!image) return std::uint32_t(0);
        const auto& p = *image->pixels;
        for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4)
            if (p.rgba[i + 3] == 255) return std::uint32_t(p.rgba[i] << 16 | p.rgba[i + 1] << 8 | p.rgba[i + 2]);
        return std::uint32_t(0);
    };
    auto tiled = [](const ui::Node& tree) {
        return ui::find(tree, [](const ui::Node& n) { return !n.backgrounds.empty(); }) != nullptr;
    };
    auto claude = ui::view(ProviderLogo{"claude", "Claude", 30, true, &images});
    EXPECT_EQ(pixelColour(claude), 0xD97757u);
    EXPECT_TRUE(claude.access.hidden);
    EXPECT_TRUE(tiled(claude)) << "on its tile";
    EXPECT_NE(pixelColour(ui::view(ProviderLogo{"codex", "Codex", 30, true, &images})), 0xD97757u);
    auto bare = ui::view(ProviderLogo{"hermes", std::nullopt, 30, false, &images});
    EXPECT_FALSE(tiled(bare));
    // A mark without a brand colour follows the appearance's primary colour, as a template does; a brand's keeps its own.
    auto imageColour = [](const ui::Node& tree) {
        const ui::Node* image = ui::find(tree, [](const ui::Node& n) { return n.kind == ui::Kind::image; });
        return image ? image->look.colour : std::nullopt;
    };
    EXPECT_EQ(imageColour(ui::view(ProviderLogo{"codex", "Codex", 30, true, &images})), ui::Colour::primary);
    EXPECT_EQ(imageColour(bare), ui::Colour::primary);
    EXPECT_EQ(imageColour(claude), std::nullopt);

    struct Case {
        const char* id;
        std::optional<std::string> name;
        const char* shown;
    };
    // The letter comes from the name with its leading blanks skipped, else from the id, and is
    // made upper case: "  zebra" gives Z, and qwen without a name gives Q. If both are blank, a
    // dot stands in. The tile is asked for with false here and must be drawn all the same.
    const Case cases[] = {{"zed", std::string("  zebra"), "Z"}, {"qwen", std::nullopt, "Q"}, {"  ", std::string(" "), "•"}};
    for (const Case& c : cases) {
        auto tree = ui::view(ProviderLogo{c.id, c.name, 30, false, &images});
        EXPECT_EQ(ui::texts(tree), Strings{c.shown}) << c.id;
        EXPECT_TRUE(tiled(tree)) << "a monogram always has its tile";
    }
    // A folder without images must not leave the logo empty: even a known provider falls back to
    // its monogram.
    ImageBook missing(velto::test::sourceDir() / "nowhere");
    EXPECT_EQ(ui::texts(ui::view(ProviderLogo{"claude", "Claude", 30, true, &missing})), Strings{"C"});
}

}  // namespace
}  // namespace velto::connect
