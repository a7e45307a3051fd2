// The away step, pane and panel row, built from a central model whose away model runs a fake set-up tool,
// read and pressed through their trees.

#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/app/ConnectScenes.h"
#include "VeltoConnect/app/LaunchWindows.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "VeltoConnect/away/AwayPane.h"
#include "VeltoConnect/away/AwayPanelRow.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/away/AwayStep.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"
#include "tests/VeltoConnect/away/AwayTool.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using kit::setup::AwayCheckState;
using kit::setup::AwayKind;
using Strings = std::vector<std::string>;

// One closing line, whatever line breaks the status was written with.
std::string statusLine(std::string status) {
    // The raw strings below run over several lines; left in, their breaks would spread one JSON
    // object over several lines of the tool's output.
    std::erase(status, '\n');
    return "{\"done\":true,\"status\":" + status + "}\n";
}

// A way with "managed" true, which the step may take back, and with two of the six Tailscale
// checks, so the pane's rows can be told apart from the full list it shows when nothing is known.
const std::string tailscaleWorks = R"({"kind":"tailscale","working":"yes","source":"setting","managed":true,
  "address":"https://velto-mac.tail1234.ts.net","checkedAt":"2026-03-04T10:00:00Z",
  "checks":[{"id":"https","title":"Secure address","state":"yes","detail":"velto-mac.tail1234.ts.net"},
            {"id":"phoneAway","title":"Your phone, away from home","state":"waiting","detail":"Open Velto off Wi-Fi."}]})";
// It has no "managed" key, so it stands for a way set up outside the app. The address carries a
// port and a path to show which parts each view keeps: the step's field drops the path, the pane's
// Copy keeps it.
const std::string cloudflareDown = R"({"kind":"cloudflare","working":"no","source":"settings-file",
  "address":"https://velto.example.com:8443/hub","checkedAt":"2026-03-04T10:00:00Z",
  "checks":[{"id":"serving","title":"Tunnel running","state":"no","detail":"The tunnel stopped."}]})";
// With neither "checkedAt" nor "checks", this gives the pane no rows to show.
const std::string customWaiting = R"({"kind":"custom","working":"waiting","address":"https://velto.example.org"})";

// A test calls withTool, then make, then renders a scene, whose view starts a look at the status.
// After idle the view shows what the tool printed; answer changes what the next run prints. The
// tool leaves its last arguments and a line per call in files beside it, and those files are how
// the tests know what was run.
struct AwayViews : test::ConnectModelFixture {
    std::filesystem::path tool;

    // The away model's tool, through the test desktop's launcher switch.
    void withTool(const Strings& chunks, int status = 0, bool gated = false) {
        tool = velto::test::awayTool(temp, chunks, status, gated);
        // The tool keeps its path from case to case, so the old count has to go for each case to
        // start from zero.
        std::filesystem::remove(tool.string() + ".calls");
        environment["VELTO_BOT_DESKTOP"] = "1";
        environment["VELTO_TEST_SETUP_LAUNCHER"] = tool.string();
    }
    // Later runs of the same tool print these.
    void answer(const Strings& chunks, int status = 0, bool gated = false) {
        // The script is replaced in place and the count is left alone, so calls() goes on from the
        // earlier runs.
        velto::test::awayTool(temp, chunks, status, gated);
    }
    AwaySetup& away() { return model->away(); }
    void idle() {
        // A look and a run both have to be over, and the last runUntilIdle lets work they queued
        // finish before the views are read. A timeout is recorded as a failure and returns from
        // this helper, not from the test that called it.
        ASSERT_TRUE(loop.runUntil([&] { return !away().running() && !away().looking(); }, 20s));
        loop.runUntilIdle();
    }
    Strings arguments() {
        Strings out;
        std::string text = velto::test::readWholeFile(tool.string() + ".args");
        // The file holds one argument a line, and text after the last line break is not taken.
        for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
        // Five recorded lines give the first three, such as away, off, --json. The size is checked
        // before the subtraction because an unsigned size below two would wrap round to a huge
        // number.
        out.resize(std::min<std::size_t>(out.size(), out.size() >= 2 ? out.size() - 2 : 0));  // without the root's two
        return out;
    }
    std::size_t calls() {
        // One line is one run of the tool, looks at the status included, so tests that care about
        // a run take the count before it and compare the difference.
        std::string text = velto::test::readWholeFile(tool.string() + ".calls");
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

bool enabled(const ui::Node& tree, std::string_view label) {
    // A button that isn't in the tree also gives false, so a false answer alone doesn't prove that
    // the button is there and grey.
    const ui::Node* b = ui::findButton(tree, label);
    return b && !ui::isDisabled(tree, *b);
}

std::string selectedOption(const ui::Node& tree) {
    // The choice is read from the accessibility value, as a screen reader would get it. The first
    // match counts, and no match gives an empty string.
    const ui::Node* n = ui::find(tree, [](const ui::Node& x) { return x.kind == ui::Kind::button && x.access.value == "Selected"; });
    return n ? n->access.label.value_or("") : "";
}

// ---- The first run's step

TEST_F(AwayViews, StepContinueFollowsTheChoiceAndTheTool) {
    struct Case {
        bool tool;
        const char* option;
        const char* hostname;
        bool canContinue;
    };
    // A null hostname means that nothing is typed. Blanks count as no address: " \t " keeps
    // Continue disabled, while "  velto.example.com" with its leading spaces is good enough.
    // Without the tool Tailscale can't go on, but Home Wi-Fi only can, as it needs nothing set up.
    const Case cases[] = {
        {true, "Tailscale", nullptr, true},         {true, "My own web address", "", false},
        {true, "My own web address", " \t ", false}, {true, "My own web address", "  velto.example.com", true},
        {true, "Home Wi-Fi only", nullptr, true},   {false, "Tailscale", nullptr, false},
        {false, "Home Wi-Fi only", nullptr, true},
    };
    for (const auto& c : cases) {
        // The environment outlives the case, so the switches of the case before must go or the two
        // cases without a tool would still find one.
        environment.erase("VELTO_BOT_DESKTOP");
        environment.erase("VELTO_TEST_SETUP_LAUNCHER");
        if (c.tool) withTool({"{\"done\":false}\n"});
        make();
        ui::Scene scene([&] { return ui::view(AwayStep{model.get()}); });
        idle();
        ASSERT_TRUE(ui::press(scene.render(), c.option)) << c.option;
        if (c.hostname) {
            ASSERT_TRUE(ui::type(scene.render(), "Your web address", c.hostname));
        }
        ui::Node tree = scene.render();
        EXPECT_EQ(selectedOption(tree), c.option);
        EXPECT_EQ(enabled(tree, "Continue"), c.canContinue) << c.option << " '" << (c.hostname ? c.hostname : "") << "'";
        // The sentence depends on the tool alone, so it is expected for Home Wi-Fi only as well,
        // where Continue still works.
        EXPECT_EQ(ui::hasText(tree, "This copy of Connect can't set it up: it came without Velto's setup. Add a way later "
                                    "in Settings."),
                  !c.tool);
        // The model goes before the next case changes the environment and the tool, so that each
        // case is built from its own.
        model.reset();
    }
}

TEST_F(AwayViews, StepTakesTheStatusUntilTheUserPicks) {
    withTool({statusLine(cloudflareDown)});
    make();
    ui::Scene scene([&] { return ui::view(AwayStep{model.get()}); });
    ui::Node first = scene.render();
    EXPECT_TRUE(away().looking());  // the step asks on appearing
    // Until the answer comes, the step stands on Tailscale and lists no "Another address".
    EXPECT_EQ(selectedOption(first), "Tailscale");
    EXPECT_FALSE(ui::findButton(first, "Another address"));
    idle();
    ui::Node adopted = scene.render();
    EXPECT_EQ(selectedOption(adopted), "My own web address");
    const ui::Node* field = ui::find(adopted, [](const ui::Node& n) { return n.kind == ui::Kind::textField; });
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text, "velto.example.com:8443");

    // Once the user picks, a new status moves nothing; a custom status lists "Another address" with its address.
    ASSERT_TRUE(ui::press(adopted, "Tailscale"));
    answer({statusLine(customWaiting)});
    // Passing true asks again although a look has only just ended; without a new answer "Another
    // address" could not turn up below.
    away().look(true);
    idle();
    ui::Node picked = scene.render();
    EXPECT_EQ(selectedOption(picked), "Tailscale");
    EXPECT_TRUE(ui::findButton(picked, "Another address"));
    EXPECT_TRUE(ui::hasText(picked, "velto.example.org"));
}

TEST_F(AwayViews, StepHomeWiFiOnlyTakesBackOnlyAWayTheAppMade) {
    struct Case {
        std::string status;
        bool runsOff;
    };
    // The first status says "managed":true, so there is something of the app's to take back. The
    // second lacks the key, and the third is off already; both must leave the tool alone.
    const Case cases[] = {{tailscaleWorks, true}, {cloudflareDown, false}, {R"({"kind":"off"})", false}};
    for (const auto& c : cases) {
        withTool({statusLine(c.status)});
        make();
        ui::Scene scene([&] { return ui::view(AwayStep{model.get()}); });
        scene.render();
        idle();
        // The look is over by now, so this changes only what a run started by Continue would
        // print.
        answer({statusLine(R"({"kind":"off"})")});
        ASSERT_TRUE(ui::press(scene.render(), "Home Wi-Fi only"));
        ASSERT_TRUE(ui::press(scene.render(), "Continue"));
        idle();
        // One call is the look made when the step appeared; a second can only be the run that
        // turns the way off.
        EXPECT_EQ(calls(), c.runsOff ? 2u : 1u) << c.status;
        if (c.runsOff) {
            EXPECT_EQ(arguments(), (Strings{"away", "off", "--json"}));
        }
        model.reset();
    }
}

TEST_F(AwayViews, StepProgressButtonsAndBack) {
    withTool({"{\"done\":false}\n"});
    make();
    ui::Scene scene([&] { return ui::view(AwayStep{model.get()}); });
    scene.render();
    idle();
    // The gate holds the tool until openGate, which keeps the run going long enough to look at the
    // view. The output then ends without a "done" line, and that makes the run a failure even
    // though the exit status is 0.
    answer({"{\"step\":\"installed\",\"state\":\"yes\"}\n"}, 0, true);
    ASSERT_TRUE(ui::press(scene.render(), "My own web address"));
    ASSERT_TRUE(ui::type(scene.render(), "Your web address", " velto.example.com"));
    ASSERT_TRUE(ui::press(scene.render(), "Continue"));
    EXPECT_TRUE(away().running());
    ui::Node running = scene.render();
    EXPECT_TRUE(ui::hasText(running, "Setting up your web address"));
    EXPECT_FALSE(ui::findButton(running, "Try Again"));
    EXPECT_FALSE(enabled(running, "Continue"));
    // Later stays open during a run, so the user isn't held on the step while the tool works.
    EXPECT_TRUE(enabled(running, "Later"));
    velto::test::openGate(tool);
    idle();
    // The space typed before the host name is gone from the argument. The first try passes a wait
    // of 0; Try Again further down passes 180 for the same command.
    EXPECT_EQ(arguments(), (Strings{"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "0", "--json"}));

    // Failed without a host-name row: the host-name entry with its Try Again, the one button that runs it
    // again (the bar's would do the same run).
    ui::Node failed = scene.render();
    EXPECT_TRUE(ui::hasText(failed, std::string(AwaySetup::didntFinish)));
    EXPECT_TRUE(ui::find(failed, [](const ui::Node& n) { return n.kind == ui::Kind::textField; }));
    EXPECT_EQ(ui::findAll(failed, [](const ui::Node& n) { return n.kind == ui::Kind::button && n.access.label == "Try Again"; }).size(), 1u);
    answer({"{\"done\":true}\n"});
    ASSERT_TRUE(ui::press(failed, "Try Again"));
    idle();
    EXPECT_EQ(arguments(), (Strings{"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "180", "--json"}));
    ui::Node worked = scene.render();
    // After a run that worked, the entry and its button are gone, so the same set-up can't be
    // started from here again.
    EXPECT_FALSE(ui::find(worked, [](const ui::Node& n) { return n.kind == ui::Kind::textField; }));
    EXPECT_FALSE(ui::findButton(worked, "Try Again"));

    ASSERT_TRUE(ui::press(worked, "Back"));
    ui::Node back = scene.render();
    EXPECT_TRUE(ui::hasText(back, "Use it away from home"));
    // Back clears what the run left in the away model (rows, result and kind) but keeps the user's
    // own choice and text. The field still has its leading space, since the trimming was done for
    // the argument and not on what was typed.
    EXPECT_EQ(selectedOption(back), "My own web address");
    const ui::Node* field = ui::find(back, [](const ui::Node& n) { return n.kind == ui::Kind::textField; });
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text, " velto.example.com");
    EXPECT_TRUE(away().rows().empty());
    EXPECT_EQ(away().result(), std::nullopt);
    EXPECT_EQ(away().kind(), std::nullopt);
}

// A row that asks for an install names what that way needs; a failed run that shows no host-name entry
// keeps the bar's Try Again.
TEST_F(AwayViews, StepInstallRowsNameTheirProgramAndAFailedRunCanBeTriedAgain) {
    // The row's title is neutral on purpose for this test: the program's name on the button has to
    // come from the way chosen, not from the tool's words.
    const std::string needsInstall = "{\"step\":\"installed\",\"state\":\"no\",\"title\":\"The program it needs\",\"need\":\"install\"}\n";
    struct Case {
        const char* option;
        const char* button;
        std::size_t tryAgains;
    } cases[] = {{"Tailscale", "Get Tailscale", 1}, {"My own web address", "Get cloudflared", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        withTool({"{\"done\":false}\n"});
        make();
        ui::Scene scene([&] { return ui::view(AwayStep{model.get()}); });
        scene.render();
        idle();
        answer({needsInstall, "{\"done\":false}\n"});
        ASSERT_TRUE(ui::press(scene.render(), c.option));
        // Tailscale has no host name to ask for; the other way needs one before Continue can be
        // pressed.
        if (std::string(c.option) != "Tailscale") ASSERT_TRUE(ui::type(scene.render(), "Your web address", "velto.example.com"));
        ASSERT_TRUE(ui::press(scene.render(), "Continue"));
        idle();
        ui::Node failed = scene.render();
        EXPECT_TRUE(ui::findButton(failed, c.button)) << ui::dump(failed);
        // The button for the other way's program must not show, which a view offering both would
        // get wrong.
        EXPECT_EQ(ui::findButton(failed, std::string(c.button) == "Get Tailscale" ? "Get cloudflared" : "Get Tailscale"), nullptr);
        // Counting the buttons catches a second Try Again as well as a missing one.
        EXPECT_EQ(ui::findAll(failed, [](const ui::Node& n) { return n.kind == ui::Kind::button && n.access.label == "Try Again"; }).size(),
                  c.tryAgains)
            << ui::dump(failed);
    }
}

TEST_F(AwayViews, StepTestSwitchDrivesTheStepAfterThreeSeconds) {
    struct Case {
        const char* value;
        bool desktop;
        std::optional<Strings> run;
    };
    // The part before the colon names the way and the part after it the host, but ":tailscale"
    // with nothing in front runs Tailscale too. A word that names no way and an empty value start
    // nothing. The last case repeats the first value without VELTO_BOT_DESKTOP, and then the
    // switch has no effect.
    const Case cases[] = {
        {"cloudflare:velto.example.com", true, Strings{"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "0", "--json"}},
        {":tailscale", true, Strings{"away", "tailscale", "--wait", "0", "--json"}},
        {"bogus", true, std::nullopt},
        {"", true, std::nullopt},
        {"cloudflare:velto.example.com", false, std::nullopt},
    };
    for (const auto& c : cases) {
        withTool({"{\"done\":true}\n"});
        environment["VELTO_TEST_AWAY"] = c.value;
        if (!c.desktop) environment.erase("VELTO_BOT_DESKTOP");
        make();
        ui::Scene scene([&] { return ui::view(AwayStep{model.get()}); });
        scene.render();
        idle();
        // Taken after the look has ended, so that the look isn't mistaken for the run the switch
        // starts.
        const std::size_t before = calls();
        // The clock is the test's own: 2.9 seconds must start nothing, and the last 0.1 makes
        // exactly three.
        clock.advance(2.9s);
        EXPECT_EQ(calls(), before);
        clock.advance(0.1s);
        idle();
        if (c.run) {
            EXPECT_EQ(calls(), before + 1) << c.value;
            EXPECT_EQ(arguments(), *c.run) << c.value;
            // The heading belongs to the page with the choices, so its absence shows that the step
            // itself moved on and not just that the tool ran.
            EXPECT_FALSE(ui::hasText(scene.render(), "Use it away from home")) << c.value;
        } else {
            EXPECT_EQ(calls(), before) << c.value;
            EXPECT_EQ(selectedOption(scene.render()), "Tailscale") << c.value;
        }
        model.reset();
    }
}

// ---- The pane

TEST_F(AwayViews, PaneDerivedValues) {
    // Builds the picks a pane would hold, so its answers can be checked for a given state without
    // rendering or pressing anything.
    auto P = [](AwayKind choice, bool picked = false, std::string hostname = "", std::string address = "") {
        return AwayPane::Picks{choice, picked, std::move(hostname), std::move(address), false};
    };
    struct Case {
        const char* what;
        std::optional<std::string> status;
        AwayPane::Picks picks;
        bool running;
        Strings rows;
        bool changed;
        std::string title;
        bool canAct;
    };
    const Case cases[] = {
        {"nothing known, off", std::nullopt, P(AwayKind::off), false, {}, false, "Turn Off", false},
        {"nothing known, tailscale", std::nullopt, P(AwayKind::tailscale), false,
         {"installed", "signedIn", "https", "serving", "answersHere", "phoneAway"}, true, "Set Up", true},
        {"working tailscale", tailscaleWorks, P(AwayKind::tailscale), false, {"https", "phoneAway"}, false, "Set Up Again", true},
        {"working tailscale, off picked", tailscaleWorks, P(AwayKind::off), false, {}, true, "Turn Off", true},
        {"cloudflare down, same kind", cloudflareDown, P(AwayKind::cloudflare, true, " velto.example.com "), false,
         {"serving"}, false, "Set Up", true},
        {"cloudflare, blank host", cloudflareDown, P(AwayKind::cloudflare, true, " \t"), false, {"serving"}, false, "Set Up", false},
        {"custom, the same address typed bare", customWaiting, P(AwayKind::custom, true, "", "velto.example.org"), false, {},
         false, "Save", true},
        {"custom, another address", customWaiting, P(AwayKind::custom, true, "", "https://other.example.org"), false, {}, true,
         "Save", true},
        {"custom, http", customWaiting, P(AwayKind::custom, true, "", "http://example.org"), false, {}, true, "Save", false},
        {"custom, a home address", customWaiting, P(AwayKind::custom, true, "", "192.168.1.2"), false, {}, true, "Save", false},
        {"during a run", tailscaleWorks, P(AwayKind::tailscale), true, {"https", "phoneAway"}, false, "Set Up Again", false},
    };
    for (const auto& c : cases) {
        withTool({c.status ? statusLine(*c.status) : "{\"done\":false}\n"});
        make();
        away().look(true);
        idle();
        if (c.running) {
            // The gated tool keeps this run unfinished while the pane's values are read. The rows
            // and title still come from the earlier status; what the run changes is that nothing
            // can be acted on.
            answer({"{\"done\":true}\n"}, 0, true);
            away().showStatus();
            away().run(AwayKind::tailscale, "", "", 0);
        }
        AwayPane pane{model.get()};
        Strings ids;
        for (auto& r : pane.shownRows(c.picks)) ids.push_back(r.id);
        EXPECT_EQ(ids, c.rows) << c.what;
        EXPECT_EQ(pane.changed(c.picks), c.changed) << c.what;
        EXPECT_EQ(pane.mainTitle(c.picks), c.title) << c.what;
        EXPECT_EQ(pane.canAct(c.picks), c.canAct) << c.what;
        if (c.running) {
            // The run has to end while its model still exists, so the gate opens and the loop
            // settles before the reset.
            velto::test::openGate(tool);
            idle();
        }
        model.reset();
    }
}

TEST_F(AwayViews, PaneSaysWhyNothingCanBeCheckedWithoutTheToolAndWhatALookFound) {
    // No set-up tool in the bundle: said, nothing can be set up, and Check Again, still there to press,
    // looks for nothing.
    make();
    // withTool hasn't been called yet, so the environment names no launcher and the model starts
    // without a tool.
    ASSERT_FALSE(away().canSetUp());
    ui::Scene bare([&] { return ui::view(AwayPane{model.get()}); });
    ui::Node tree = bare.render();
    EXPECT_TRUE(ui::hasText(tree, std::string(AwayPane::noTool))) << ui::dump(tree);
    EXPECT_FALSE(ui::hasText(tree, "Not checked"));
    EXPECT_FALSE(enabled(tree, "Set Up"));
    EXPECT_TRUE(enabled(tree, "Check Again"));
    ASSERT_TRUE(ui::press(tree, "Check Again"));
    // A press with no tool must not leave the pane in its checking state, as no answer would come
    // to end it.
    EXPECT_FALSE(away().looking());
    loop.runUntilIdle();
    tree = bare.render();
    EXPECT_TRUE(ui::hasText(tree, std::string(AwayPane::noTool))) << ui::dump(tree);

    // A tool whose look gives no status: the look's own words, and Check Again asks again.
    withTool({"{\"done\":false,\"text\":\"Tailscale isn't answering.\"}\n"});
    make();
    ui::Scene pane([&] { return ui::view(AwayPane{model.get()}); });
    pane.render();
    idle();
    tree = pane.render();
    EXPECT_TRUE(ui::hasText(tree, "Tailscale isn't answering.")) << ui::dump(tree);
    EXPECT_FALSE(ui::hasText(tree, "Not checked"));
    ASSERT_TRUE(ui::press(tree, "Check Again"));
    idle();
    // One look came from the pane appearing and one from the button.
    EXPECT_EQ(calls(), 2u);
}

TEST_F(AwayViews, PaneFollowsTheStatusActsAndAsksBeforeTurningOff) {
    withTool({statusLine(customWaiting)});
    make();
    ui::Scene scene([&] { return ui::view(AwayPane{model.get()}); });
    // The first render starts the look, so this tree is taken while the tool is still working and
    // before idle lets its answer in.
    ui::Node checking = scene.render();
    EXPECT_TRUE(ui::hasText(checking, "Checking…"));
    EXPECT_FALSE(enabled(checking, "Check Again"));
    idle();
    ui::Node shown = scene.render();
    const ui::Node* picker = ui::find(shown, [](const ui::Node& n) { return n.kind == ui::Kind::picker; });
    ASSERT_TRUE(picker);
    // The user has picked nothing, so the picker takes its way from the status.
    EXPECT_EQ(picker->control.selection, "custom");
    EXPECT_TRUE(ui::hasText(shown, "An https address you set up some other way. Velto only checks that it answers."));

    answer({statusLine(R"({"kind":"custom","working":"yes","address":"https://example.org"})")});
    ASSERT_TRUE(ui::type(shown, "Address", "example.org"));
    ASSERT_TRUE(ui::press(scene.render(), "Save"));
    idle();
    EXPECT_EQ(arguments(), (Strings{"away", "custom", "https://example.org", "--json"}));
    // The new status says the way works and its address matches the one typed, so the button
    // changes from Save to Set Up Again.
    EXPECT_TRUE(enabled(scene.render(), "Set Up Again"));

    // Off asks first; the message tells what was set up by whom.
    struct Case {
        bool managed;
        std::string message;
    };
    const Case cases[] = {
        {true, "Velto takes back what it set up on this computer, and phones reach it only at home. You can set it up again here."},
        {false, "Phones reach it only at home. What was set up outside Velto stays as it is."},
    };
    for (const auto& c : cases) {
        // The two statuses differ in "managed" alone, so a different message can only come from
        // who made the set-up.
        answer({statusLine(std::string(R"({"kind":"tailscale","working":"yes","managed":)") + (c.managed ? "true" : "false") + "}")});
        ASSERT_TRUE(ui::press(scene.render(), "Check Again"));
        idle();
        ASSERT_TRUE(ui::pick(scene.render(), "Use", "off"));
        // Counted after Check Again has finished, so that its look isn't taken for the run that
        // turns the way off.
        const std::size_t before = calls();
        ASSERT_TRUE(ui::press(scene.render(), "Turn Off"));
        ui::Node asking = scene.render();
        EXPECT_TRUE(ui::hasText(asking, "Use Velto on home Wi-Fi only?"));
        EXPECT_TRUE(ui::hasText(asking, c.message));
        // The press has opened the question and nothing more; the tool runs once the question is
        // answered.
        EXPECT_EQ(calls(), before);
        // One case confirms and the other cancels, so both ways out are tried: each closes the
        // question, and the confirmed one adds a single call.
        ASSERT_TRUE(ui::press(asking, c.managed ? "Home Wi-Fi Only" : "Cancel"));
        idle();
        EXPECT_EQ(calls(), before + (c.managed ? 1 : 0));
        EXPECT_FALSE(ui::hasText(scene.render(), "Use Velto on home Wi-Fi only?"));
        if (c.managed) {
            EXPECT_EQ(arguments(), (Strings{"away", "off", "--json"}));
        }
    }
}

// A grey "Save" says why; the header line says what is set while another way is picked.
TEST_F(AwayViews, PaneSaysWhyAnAddressCantBeSavedAndWhatIsSetWhileAnotherWayIsPicked) {
    withTool({statusLine(R"({"kind":"custom","working":"yes","address":"https://velto.example.org"})")});
    make();
    ui::Scene scene([&] { return ui::view(AwayPane{model.get()}); });
    scene.render();
    idle();
    const std::string https = "Phones only use an away address with https, like https://velto.example.com.";
    const std::string outside = "Give a web address outside your home network, like https://velto.example.com.";
    struct Case {
        const char* typed;
        std::optional<std::string> why;
    } cases[] = {
        {"https://velto.example.org", std::nullopt},
        {"http://example.org", https},
        {"192.168.1.2", outside},
        {"   ", std::nullopt},  // nothing typed yet: nothing to explain
        {"", std::nullopt},
        {"example.org", std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ui::type(scene.render(), "Address", c.typed));
        const ui::Node tree = scene.render();
        // Where no reason is expected, both comparisons are false and neither sentence may show;
        // where one is expected, the other must be absent.
        EXPECT_EQ(ui::hasText(tree, https), c.why == https) << c.typed;
        EXPECT_EQ(ui::hasText(tree, outside), c.why == outside) << c.typed;
        if (!c.why) continue;
        EXPECT_FALSE(enabled(tree, "Save")) << c.typed;
        if (const ui::Node* said = ui::findText(tree, *c.why)) EXPECT_EQ(said->look.colour, ui::Colour::orange);
    }

    struct Pick {
        const char* way;
        const char* header;
    } picks[] = {
        {"off", "Now: Your address · Works"},
        {"tailscale", "Now: Your address · Works"},
        {"custom", "Your address · Works"},
    };
    // The loop above ended on example.org, which differs from what is set; with that left in the
    // field, the custom pick would count as a change and its header would start with "Now:".
    ASSERT_TRUE(ui::type(scene.render(), "Address", "https://velto.example.org"));
    for (const Pick& p : picks) {
        ASSERT_TRUE(ui::pick(scene.render(), "Use", p.way));
        const ui::Node tree = scene.render();
        EXPECT_TRUE(ui::hasText(tree, p.header)) << p.way << "\n" << ui::dump(tree);
    }
    // Another address typed is a change too, not yet what is set.
    ASSERT_TRUE(ui::type(scene.render(), "Address", "https://other.example.org"));
    EXPECT_TRUE(ui::hasText(scene.render(), "Now: Your address · Works"));
}

// Return in a field does what the button it goes with does, and nothing while that button is disabled.
TEST_F(AwayViews, ReturnInAFieldDoesWhatItsButtonDoes) {
    struct Case {
        const char* what;
        bool pane;
        const char* way;
        const char* field;
        const char* typed;
        Strings ran;
    };
    // An empty last entry means that the tool must not run. Each field is tried once with text its
    // button accepts and once with text that disables it: an http address for the custom way,
    // blanks for the host names.
    const Case cases[] = {
        {"the pane's address", true, "custom", "Address", "example.org", {"away", "custom", "https://example.org", "--json"}},
        {"the pane's address, not usable", true, "custom", "Address", "http://example.org", {}},
        {"the pane's web address", true, "cloudflare", "Web address", " velto.example.com",
         {"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "0", "--json"}},
        {"the pane's web address, blank", true, "cloudflare", "Web address", " ", {}},
        {"the step's web address", false, "My own web address", "Your web address", "velto.example.com",
         {"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "0", "--json"}},
        {"the step's web address, blank", false, "My own web address", "Your web address", "\t", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withTool({"{\"done\":false}\n"});
        make();
        ui::Scene scene([&]() -> ui::Node {
            if (c.pane) return ui::view(AwayPane{model.get()});
            return ui::view(AwayStep{model.get()});
        });
        scene.render();
        idle();
        // The look on appearing is already in this count, so a difference of one is the run that
        // Return started.
        const std::size_t before = calls();
        answer({"{\"done\":true}\n"});
        if (c.pane) ASSERT_TRUE(ui::pick(scene.render(), "Use", c.way));
        else ASSERT_TRUE(ui::press(scene.render(), c.way));
        ASSERT_TRUE(ui::type(scene.render(), c.field, c.typed));
        // The field must take Return even when its text is no good; it is the call count below
        // that shows whether anything was started.
        ASSERT_TRUE(ui::submit(scene.render(), c.field)) << "Return in the field does nothing";
        idle();
        EXPECT_EQ(calls(), before + (c.ran.empty() ? 0 : 1));
        if (!c.ran.empty()) {
            EXPECT_EQ(arguments(), c.ran);
        }
        model.reset();
    }
}

TEST_F(AwayViews, PaneCopiesTheStoredAddressAndSaysSoForOneAndAHalfSeconds) {
    withTool({statusLine(cloudflareDown)});
    make();
    // The window as the application builds it: the mark's end draws it again.
    ConnectScenes scenes(*model, ImageBook::shared());
    int redraws = 0;
    scenes.redraw = [&] { ++redraws; };
    ui::Scene scene([&] { return scenes.away(); });
    scene.render();
    idle();
    ui::Node tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "velto.example.com:8443"));
    ASSERT_TRUE(ui::press(tree, "Copy"));
    // The row shows host and port, but the clipboard gets the whole stored address with its scheme
    // and path.
    EXPECT_EQ(clipboard.text(), "https://velto.example.com:8443/hub");
    EXPECT_TRUE(ui::findButton(scene.render(), "Copied"));
    // The tests' board, like a desktop without xclip or wl-copy, keeps it inside.
    EXPECT_TRUE(ui::hasText(scene.render(), std::string(insideOnlyWords)));
    // The first press was at 0 s and this second one is at 1 s. The word is still there at 1.49 s
    // and goes at 1.5 s, so pressing again doesn't make it last longer.
    clock.advance(1s);
    ASSERT_TRUE(ui::press(scene.render(), "Copied"));
    clock.advance(0.49s);
    EXPECT_TRUE(ui::findButton(scene.render(), "Copied"));
    // Scenes here are rendered by hand, so the count is what shows that the end of the mark asks
    // for a redraw by itself.
    const int before = redraws;
    clock.advance(0.01s);
    EXPECT_GT(redraws, before);
    EXPECT_TRUE(ui::findButton(scene.render(), "Copy"));  // the first press's reset
    EXPECT_FALSE(ui::hasText(scene.render(), std::string(insideOnlyWords)));
    // This reaches 2.5 s, one and a half seconds after the second press, and the button must still
    // read Copy.
    clock.advance(1s);
    EXPECT_TRUE(ui::findButton(scene.render(), "Copy"));

    // Another way picked: no address row.
    ASSERT_TRUE(ui::pick(scene.render(), "Use", "tailscale"));
    // The address belongs to the way that is set, so there is nothing to copy while a different
    // one is picked.
    EXPECT_FALSE(ui::findButton(scene.render(), "Copy"));
}

// ---- The panel row

TEST_F(AwayViews, PanelRowWordsToneAndButton) {
    struct Case {
        const char* what;
        std::optional<std::string> status;
        int exit;
        std::string title, word, symbol;
        std::optional<ui::Colour> lit;
        std::string button;
        bool prominent;
    };
    // An empty "lit" means the circle keeps its plain grey fill. With "waiting", a "checkedAt"
    // time makes the difference between "Not checked" and "Unknown". Only "no" asks for attention,
    // with orange and a prominent Fix. Off counts as working and is green, with words of its own.
    const Case cases[] = {
        {"look failed", std::nullopt, 1, "Away from home", "Unknown", "globe", std::nullopt, "Change", false},
        {"tailscale works", tailscaleWorks, 0, "Tailscale", "Works", "point.3.filled.connected.trianglepath.dotted",
         ui::Colour::green, "Change", false},
        {"cloudflare down", cloudflareDown, 0, "My own web address", "Doesn't answer", "link", ui::Colour::orange, "Fix", true},
        {"waiting, never checked", R"({"kind":"custom","working":"waiting"})", 0, "Another address", "Not checked", "globe",
         std::nullopt, "Change", false},
        {"waiting, checked", R"({"kind":"custom","working":"waiting","checkedAt":"2026-03-04T10:00:00Z"})", 0,
         "Another address", "Unknown", "globe", std::nullopt, "Change", false},
        {"off", R"({"kind":"off","working":"yes"})", 0, "Home Wi-Fi only", "Phones reach it at home only", "wifi",
         ui::Colour::green, "Change", false},
    };
    for (const auto& c : cases) {
        withTool({c.status ? statusLine(*c.status) : ""}, c.exit);
        make();
        ui::Scene scene([&] { return ui::view(AwayPanelRow{model.get()}); });
        ui::Node first = scene.render();
        EXPECT_TRUE(ui::hasText(first, "Checking…")) << c.what;
        idle();
        ui::Node tree = scene.render();
        EXPECT_TRUE(ui::hasText(tree, c.title)) << c.what;
        EXPECT_TRUE(ui::hasText(tree, c.word)) << c.what;
        EXPECT_TRUE(ui::findSymbol(tree, c.symbol)) << c.what;
        const ui::Node* circle = ui::find(tree, [](const ui::Node& n) { return n.madeBy == "SymbolCircle"; });
        // The backgrounds are checked first because the next line reads element 0, which an empty
        // list doesn't have.
        ASSERT_TRUE(circle && !circle->backgrounds.empty()) << c.what;
        EXPECT_EQ(circle->backgrounds[0].shape.fill, c.lit ? *c.lit : ui::Colour::quaternaryFill) << c.what;
        const ui::Node* button = ui::findButton(tree, c.button);
        ASSERT_TRUE(button) << c.what;
        // Prominence is compared for each case, so a quiet Change that turned prominent fails just
        // as a dull Fix does.
        EXPECT_EQ(button->control.buttonStyle->look == ui::ButtonStyle::Look::glassProminent, c.prominent) << c.what;
        model.reset();
    }
}

TEST_F(AwayViews, PanelRowOpensTheAwayWindowOnceTheShellCan) {
    withTool({statusLine(tailscaleWorks)});
    make();
    ui::Scene scene([&] { return ui::view(AwayPanelRow{model.get()}); });
    scene.render();
    idle();
    ASSERT_TRUE(ui::press(scene.render(), "Change"));
    // The model has no openScene yet, so the press is kept as a wish for the shell to carry out
    // later.
    EXPECT_TRUE(model->windows.panelWaiting);

    Strings calls;
    model->windows.panelWaiting = false;
    model->closeScene = [&](const std::string& id) { calls.push_back("close " + id); };
    model->openScene = [&](const std::string& id) { calls.push_back("open " + id); };
    ASSERT_TRUE(ui::press(scene.render(), "Change"));
    // The other windows close first, in list order, and the away window opens last; as it was
    // opened at once, no wish is left waiting.
    EXPECT_EQ(calls, (Strings{"close welcome", "close panel", "open away"}));
    EXPECT_FALSE(model->windows.panelWaiting);
    // A second appearance within a minute asks nothing new.
    ui::Scene again([&] { return ui::view(AwayPanelRow{model.get()}); });
    // The test's clock hasn't moved since the first look, so its answer still counts as fresh for
    // a second row.
    again.render();
    EXPECT_FALSE(away().looking());
}

TEST(LaunchWindows, OthersKeepTheListOrder) {
    EXPECT_EQ(LaunchWindows::others("away"), (Strings{"welcome", "panel"}));
    EXPECT_EQ(LaunchWindows::others("welcome"), (Strings{"panel", "away"}));
    // An id that isn't in the list takes nothing out, so all three come back.
    EXPECT_EQ(LaunchWindows::others("other"), (Strings{"welcome", "panel", "away"}));
}

}  // namespace
}  // namespace velto::connect
