// A picture of the providers screen, drawn with no display: a ready card with its Terminal row, an installing card
// and a card signing in with its sign-in card, from a real model in those states.

#include <gtest/gtest.h>

#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "VeltoConnect/panel/ProvidersScreen.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
struct ProvidersPicture : test::ConnectModelFixture {};

// The bot lines and the panel are filled in by hand, while the model is driven through a look, an
// install and a sign-in so that the screen finds live state behind each card.
TEST_F(ProvidersPicture, ReadyInstallingAndSigningInAreDrawnToAPng) {

    temp.write("bin/codex", "#!/bin/sh\necho 'codex-cli 0.46.0'\n", true);
    // Prints its marker twice with nothing in between, whatever it is asked.
    temp.write("shell", "#!/bin/sh\nprintf '__velto_where____velto_where__'\n", true);
    environment["VELTO_PROGRAM_PATH"] = (temp / "bin").string();
    environment["SHELL"] = (temp / "shell").string();
    environment["VELTO_BOT_DESKTOP"] = "1";
    // Prints the address that becomes the prompt, then sleeps so that the sign-in is still open
    // when the picture is drawn.
    environment["VELTO_TEST_SIGNIN_COMMAND"] = "echo 'https://sign.test/oauth/authorize?state=1'; sleep 30";
    std::filesystem::create_directories(folder());
    auto& m = make();

    BotLine codex;
    codex.id = "codex";
    codex.name = "Codex";
    codex.status = BotStatus::ready;
    codex.own = ConnectState::Own{};
    BotLine hermes;
    hermes.id = "hermes";
    hermes.name = "Hermes";
    hermes.status = BotStatus::notInstalled;
    hermes.home = ConnectState::Home{"linked", {}, {}, {}, {}, true};
    hermes.step = SetupStep{SetupStep::Kind::install, "Set up", "", "sleep 30", "Install Hermes"};
    BotLine claude;
    claude.id = "claude";
    claude.name = "Claude";
    claude.status = BotStatus::needsSignIn;
    claude.step = SetupStep{SetupStep::Kind::signIn, "Sign in", "", "claude auth login", "Sign in to Claude"};

    m.providers().pick(ProviderChoice::computer, "codex", nullptr);
    bool looked = false;
    // Model and flag are passed as parameters, not captured: the lambda is a temporary that is
    // gone after this statement, while a coroutine keeps its parameters in its own frame.
    auto task = platform::spawn(loop, [](ConnectModel& m, bool& done) -> asio::awaitable<void> {
        std::vector<std::string> ids{"codex"};
        co_await m.providers().look(std::move(ids));
        done = true;
    }(m, looked));
    ASSERT_TRUE(loop.runUntil([&] { return looked; }, 20s));
    ASSERT_EQ(m.providers().terminal().at("codex"), TerminalState::needsFix);
    // The sleep keeps this install unfinished while the picture is drawn.
    m.providers().install("hermes", "sleep 30", environment, nullptr);
    m.runStep(*claude.step, "claude");
    // The session is tested before its prompt is read, since there may be none yet.
    ASSERT_TRUE(loop.runUntil([&] { return m.signIn().session("claude") && m.signIn().session("claude")->prompt; }, 20s));
    // Read only once the prompt is there, and before the line is copied into panel.bots; a later
    // change would not reach the card.
    claude.phase = m.phases().at("claude");

    Panel panel;
    panel.health = Health::online;
    panel.bots = {codex, hermes, claude};
    ImageBook images(velto::test::sourceDir() / "VeltoConnect/app/bundle/Resources");
    ui::Scene scene([&] { return ui::view(ProvidersScreen{panel, &m, &images}); });
    const std::filesystem::path png = velto::test::binaryDir() / "connect-providers.png";
    std::filesystem::remove(png);
    auto written = ui::screen::writeSnapshot(scene, png, ui::screen::SnapshotOptions{.width = 420, .scale = 2});
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(velto::test::readWholeFile(png).substr(1, 3), "PNG");
    // The sign-in command may still be sleeping, so it is ended here.
    m.cancelSignIn("claude");
}

}  // namespace
}  // namespace velto::connect
