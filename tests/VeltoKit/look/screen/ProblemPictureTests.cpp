/*
 * Draws a problem view through a scene into a PNG file and checks only that a plausible image came
 * out, not what its pixels show.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "Platform/workspace/Clipboard.h"
#include "VeltoKit/look/ProblemView.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

TEST(ProblemPicture, AnOpenProblemIsDrawnToAPng) {

    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    platform::Clipboard board;
    ProblemView view({"Claude Code couldn't start on this Mac.", "spawn /Users/ann/.velto/bin/claude ENOENT\nexit status 127",
                      ProblemAction::tryAgain},
                     {"Velto Connect 1.4 (build 212) on Mac", "Claude", "Ann's MacBook"}, ui::Colour::red,
                     ui::Colour::secondary, ui::Font::callout, true, {}, true, [](ProblemAction) {}, clock, {}, &board);
    ui::Scene scene([&] { return ui::view(view).padding(12).frame(ui::Frame{.width = 360, .alignment = ui::Align::leading}); });
    std::filesystem::path png = test::binaryDir() / "problem-view-open.png";
    // A picture left by an earlier run would pass the checks below even if nothing were written
    // now. A missing file is no error for remove.
    std::filesystem::remove(png);
    auto written = ui::screen::writeSnapshot(scene, png, ui::screen::SnapshotOptions{.width = 360, .scale = 2});
    ASSERT_TRUE(written.ok()) << written.error().message;
    std::string bytes = test::readWholeFile(png);
    ASSERT_GT(bytes.size(), 3000u);
    // The first byte of a PNG isn't a letter, so the name starts at index 1; on an empty string
    // this substr would throw, which the size check rules out.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace velto::kit
