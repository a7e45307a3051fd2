// Pictures of the away step's progress screen during a Tailscale run and of the away pane with a
// Cloudflare status, drawn with no display from a central model whose away model runs a fake set-up tool.

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Symbols.h"
#include "Platform/ui/screen/Window.h"
#include "VeltoConnect/away/AwayPane.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/away/AwayStep.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"
#include "tests/VeltoConnect/away/AwayTool.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;

struct AwayPictures : test::ConnectModelFixture {
    std::filesystem::path tool;

    void withTool(const std::vector<std::string>& chunks, bool gated) {
        tool = velto::test::awayTool(temp, chunks, 0, gated);
        environment["VELTO_BOT_DESKTOP"] = "1";
        environment["VELTO_TEST_SETUP_LAUNCHER"] = tool.string();
    }
    // Every symbol the picture holds is one the screen can draw.
    static void expectDrawnSymbols(const ui::Node& tree) {
        for (const ui::Node* n : ui::findAll(tree, [](const ui::Node& x) { return x.kind == ui::Kind::symbol; }))
            EXPECT_TRUE(ui::screen::knowsSymbol(n->text)) << n->text;
    }
    // The height of a picture that `snapshot` wrote, from its PNG header.
    static int pictureHeight(const std::string& name) {
        const std::string png = velto::test::readWholeFile(velto::test::binaryDir() / name);
        if (png.size() < 24) return -1;
        int h = 0;
        for (int i = 20; i < 24; ++i) h = h * 256 + static_cast<unsigned char>(png[static_cast<std::size_t>(i)]);
        return h;
    }
    void snapshot(ui::Scene& scene, const std::string& name, int width, std::vector<ui::screen::TextFrame>* frames = nullptr) {
        expectDrawnSymbols(scene.render());
        std::filesystem::path png = velto::test::binaryDir() / name;
        std::filesystem::remove(png);
        auto written = ui::screen::writeSnapshot(scene, png,
                                                 ui::screen::SnapshotOptions{.width = width, .scale = 2, .textFrames = frames});
        ASSERT_TRUE(written.ok()) << written.error().message;
        EXPECT_EQ(velto::test::readWholeFile(png).substr(1, 3), "PNG");
    }
};

TEST_F(AwayPictures, TheStepsTailscaleRunAndThePanesCloudflareStatus) {

    withTool({"{\"done\":false}\n"}, false);
    make();
    ui::Scene step([&] { return ui::view(AwayStep{model.get()}); });
    step.render();
    ASSERT_TRUE(loop.runUntil([&] { return !model->away().looking(); }, 20s));
    // The run prints its rows and waits, so the picture shows it going on.
    velto::test::awayTool(temp,
             {"{\"step\":\"installed\",\"state\":\"yes\",\"title\":\"Tailscale on this computer\",\"detail\":\"Version 1.80\"}\n"
              "{\"step\":\"signedIn\",\"state\":\"yes\",\"title\":\"Signed in\",\"detail\":\"ana@example.com\"}\n"
              "{\"step\":\"https\",\"state\":\"yes\",\"title\":\"Secure address\",\"address\":\"https://velto-mac.tail1234.ts.net\"}\n"
              "{\"step\":\"serving\",\"state\":\"working\",\"title\":\"Shares Velto\",\"detail\":\"Starting…\"}\n"
              "{\"step\":\"phoneAway\",\"state\":\"waiting\",\"title\":\"Your phone, away from home\",\"detail\":\"Open Velto "
              "on the phone off Wi-Fi.\",\"need\":\"install\",\"open\":\"https://tailscale.com/download/ios\"}\n"},
             0, true);
    ASSERT_TRUE(ui::press(step.render(), "Continue"));
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto& rows = model->away().rows();
            return !rows.empty() && rows.back().id == "phoneAway" && rows.back().state == kit::setup::AwayCheckState::waiting;
        },
        20s));
    snapshot(step, "connect-away-step.png", 420);
    velto::test::openGate(tool);
    ASSERT_TRUE(loop.runUntil([&] { return !model->away().running(); }, 20s));
    model.reset();

    withTool({"{\"done\":true,\"status\":{\"kind\":\"cloudflare\",\"working\":\"yes\",\"source\":\"setting\",\"managed\":true,"
              "\"address\":\"https://velto.example.com/\",\"checkedAt\":\"2026-03-04T10:00:00Z\",\"checks\":["
              "{\"id\":\"installed\",\"title\":\"Cloudflare's tunnel program\",\"state\":\"yes\",\"detail\":\"cloudflared 2025.2\"},"
              "{\"id\":\"signedIn\",\"title\":\"Signed in to Cloudflare\",\"state\":\"yes\",\"detail\":\"\"},"
              "{\"id\":\"https\",\"title\":\"Your web address\",\"state\":\"yes\",\"detail\":\"velto.example.com\"},"
              "{\"id\":\"serving\",\"title\":\"Tunnel running\",\"state\":\"yes\",\"detail\":\"\"},"
              "{\"id\":\"phoneAway\",\"title\":\"Your phone, away from home\",\"state\":\"waiting\",\"detail\":\"Not seen off "
              "Wi-Fi yet.\"}]}}\n"},
             false);
    make();
    ui::Scene pane([&] { return ui::view(AwayPane{model.get()}); });
    pane.render();
    ASSERT_TRUE(loop.runUntil([&] { return !model->away().looking(); }, 20s));
    loop.runUntilIdle();
    ASSERT_TRUE(ui::findButton(pane.render(), "Copy"));
    snapshot(pane, "connect-away-pane.png", 480);

    // The question before turning it off comes where the buttons are: the window keeps its height, so it
    // neither jumps when the question comes nor stays moved when it goes.
    ASSERT_TRUE(ui::pick(pane.render(), "Use", "off"));
    snapshot(pane, "connect-away-choosing-off.png", 480);
    ASSERT_TRUE(ui::press(pane.render(), "Turn Off"));
    ASSERT_TRUE(ui::hasText(pane.render(), "Use Velto on home Wi-Fi only?"));
    snapshot(pane, "connect-away-asking-off.png", 480);
    EXPECT_EQ(pictureHeight("connect-away-asking-off.png"), pictureHeight("connect-away-choosing-off.png"));
    EXPECT_FALSE(ui::findButton(pane.render(), "Check Again")) << "the buttons give way to the question";

    // An address the phones can't use says why under its field.
    ASSERT_TRUE(ui::press(pane.render(), "Cancel"));
    ASSERT_TRUE(ui::pick(pane.render(), "Use", "custom"));
    ASSERT_TRUE(ui::type(pane.render(), "Address", "http://velto.example.org"));
    snapshot(pane, "connect-away-plain-http.png", 480);
}

// A Cloudflare run that stopped for want of its program: the row names cloudflared, and the host name's
// own Try Again is the screen's only one.
TEST_F(AwayPictures, TheStepsCloudflareRunThatNeedsItsProgram) {
    withTool({"{\"done\":false}\n"}, false);
    make();
    ui::Scene step([&] { return ui::view(AwayStep{model.get()}); });
    step.render();
    ASSERT_TRUE(loop.runUntil([&] { return !model->away().looking(); }, 20s));
    velto::test::awayTool(temp,
                          {"{\"step\":\"installed\",\"state\":\"no\",\"title\":\"Cloudflare's tunnel program\",\"detail\":\"Not on "
                           "this computer.\",\"need\":\"install\",\"open\":\"https://developers.cloudflare.com/\"}\n",
                           "{\"done\":false}\n"},
                          0, false);
    ASSERT_TRUE(ui::press(step.render(), "My own web address"));
    ASSERT_TRUE(ui::type(step.render(), "Your web address", "velto.example.com"));
    ASSERT_TRUE(ui::press(step.render(), "Continue"));
    ASSERT_TRUE(loop.runUntil([&] { return !model->away().running() && model->away().result(); }, 20s));
    loop.runUntilIdle();
    const ui::Node tree = step.render();
    ASSERT_TRUE(ui::findButton(tree, "Get cloudflared"));
    EXPECT_EQ(ui::findAll(tree, [](const ui::Node& n) { return n.kind == ui::Kind::button && n.access.label == "Try Again"; }).size(), 1u);
    snapshot(step, "connect-away-cloudflare-needs-program.png", 420);
}

// A pane over a tool whose runs end saying `said`.
struct AwayRunPictures : AwayPictures {
    ui::Scene pane{[this] { return ui::view(AwayPane{model.get()}); }};
    // The pane drawn once the tool's first look is done.
    void shownSaying(const std::string& said) {
        withTool({"{\"done\":false,\"text\":\"" + said + "\"}\n"}, false);
        make();
        pane.render();
        ASSERT_TRUE(loop.runUntil([&] { return !model->away().looking(); }, 20s));
        loop.runUntilIdle();
    }
    void runEnded() {
        ASSERT_TRUE(loop.runUntil([&] { return !model->away().running() && model->away().result(); }, 20s));
        loop.runUntilIdle();
    }
};

// What a failed run said is drawn under the rows, whole and in the failure colour.
TEST_F(AwayRunPictures, AFailedRunsSentenceShowsUnderTheRows) {
    const std::string said = "Tailscale isn't on this Mac. Install it from tailscale.com, then try again.";
    ASSERT_NO_FATAL_FAILURE(shownSaying(said));
    ASSERT_TRUE(ui::pick(pane.render(), "Use", "tailscale"));
    ASSERT_TRUE(ui::press(pane.render(), "Set Up"));
    ASSERT_NO_FATAL_FAILURE(runEnded());
    const ui::Node tree = pane.render();
    const auto texts = ui::findAll(tree, [&](const ui::Node& n) { return n.kind == ui::Kind::text && n.text == said; });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.back()->look.colour, ui::Colour::orange);

    std::vector<ui::screen::TextFrame> frames;
    snapshot(pane, "connect-away-failed-run.png", 480, &frames);
    // The header's line says what the last look found; the run's sentence is the second, under the rows.
    std::vector<const ui::screen::TextFrame*> drawn;
    for (const auto& f : frames)
        if (f.text == said) drawn.push_back(&f);
    ASSERT_EQ(drawn.size(), 2u) << "the run's sentence isn't drawn";
    const ui::screen::TextFrame* result = drawn.back();
    EXPECT_FALSE(result->cut);
    EXPECT_GT(result->frame.h, 0);
    EXPECT_GT(result->frame.w, 100);
    const auto phone = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.text == "Tailscale for iPhone"; });
    ASSERT_NE(phone, frames.end());
    EXPECT_GT(result->frame.y, phone->frame.y);
    // Inside what the pane's scroll area shows, above the buttons.
    const auto setUp = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.text == "Set Up"; });
    ASSERT_NE(setUp, frames.end());
    EXPECT_LT(result->frame.y + result->frame.h, setUp->frame.y);
}

// A sentence of one line starts at the left edge as the rows above it do, not in the middle.
TEST_F(AwayRunPictures, AShortSentenceStartsWhereTheRowsStart) {
    const std::string said = "That address doesn't answer.";
    ASSERT_NO_FATAL_FAILURE(shownSaying(said));
    ASSERT_TRUE(ui::pick(pane.render(), "Use", "custom"));
    ASSERT_TRUE(ui::type(pane.render(), "Address", "https://velto.example.org"));
    ASSERT_TRUE(ui::press(pane.render(), "Save"));
    ASSERT_NO_FATAL_FAILURE(runEnded());

    std::vector<ui::screen::TextFrame> frames;
    snapshot(pane, "connect-away-short-sentence.png", 480, &frames);
    // The last of its kind: the header's line may say the same sentence.
    auto frameOf = [&](const std::string& text) {
        const auto it = std::find_if(frames.rbegin(), frames.rend(), [&](const auto& f) { return f.text == text; });
        EXPECT_NE(it, frames.rend()) << text;
        return it == frames.rend() ? ui::screen::TextFrame{} : *it;
    };
    const auto result = frameOf(said);
    const auto row = frameOf("Secure address");
    const auto footer = frameOf("An https address you set up some other way. Velto only checks that it answers.");
    EXPECT_GT(result.frame.y, row.frame.y);
    EXPECT_NEAR(result.frame.x, footer.frame.x, 1) << "the sentence stands at " << result.frame.x << ", the footer at " << footer.frame.x;
}

// The window is as tall as what it shows: a pane of a few lines has its buttons under them, and a long
// form is held to its scroll area's cap.
TEST_F(AwayRunPictures, TheWindowFitsWhatThePaneShows) {
    ASSERT_NO_FATAL_FAILURE(shownSaying("Not set up."));
    const struct {
        const char* way;
        const char* last;
        bool capped;
    } cases[] = {
        {"off", "Phones reach Velto only on your home Wi-Fi.", false},
        {"tailscale", "Scan with the phone's camera, sign in with the same account, then open Velto off Wi-Fi.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_TRUE(ui::pick(pane.render(), "Use", c.way));
        std::vector<ui::screen::TextFrame> frames;
        const std::string name = std::string("connect-away-fits-") + c.way + ".png";
        snapshot(pane, name, 480, &frames);
        const auto last = std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.text == c.last; });
        const auto check = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.text == "Check Again"; });
        ASSERT_NE(check, frames.end());
        // Two points a pixel: 16 + the header + 12 + the form's 540 at most + 12 + the buttons + 16.
        EXPECT_LE(pictureHeight(name), 2 * 715);
        if (c.capped) continue;
        ASSERT_NE(last, frames.end());
        // Over the buttons lies only the room the question before turning off takes when it comes.
        EXPECT_LT(check->frame.y - (last->frame.y + last->frame.h), 120) << "a gap between the form and its buttons";
        EXPECT_LE(pictureHeight(name), 2 * 300);
    }
}

}  // namespace
}  // namespace velto::connect
