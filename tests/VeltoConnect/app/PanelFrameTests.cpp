/*
 * Checks the panel's height caps and two of its small views, the header and the trouble block. The
 * caps are plain calls compared with a table. The views are resolved against a fresh state store
 * into a node tree, and the tests query that tree for texts, colours and accessibility data, so no
 * window is needed.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/app/ConnectPanel.h"

namespace velto::connect {
namespace {

using ui::Node;

// Between its limits each cap follows the height: 500 gives 300 and 240, while 300 stops at the
// floor of 160 for both. No height gives the same caps as a very high screen, and tall ignores the
// height. In a failure message, -1 stands for no height.
TEST(PanelCaps, FollowTheVisibleScreen) {
    struct Case {
        std::optional<float> visible;
        bool tall;
        float main, firstRun;
    } cases[] = {{700, false, 420, 440}, {500, false, 300, 240}, {300, false, 160, 160}, {2000, false, 420, 480},
                 {std::nullopt, false, 420, 480}, {300, true, 1600, 1600}, {std::nullopt, true, 1600, 1600}};
    for (auto& c : cases) {
        EXPECT_EQ(PanelCaps::main(c.visible, c.tall), c.main) << c.visible.value_or(-1) << c.tall;
        EXPECT_EQ(PanelCaps::firstRun(c.visible, c.tall), c.firstRun) << c.visible.value_or(-1) << c.tall;
    }
}

TEST(PanelHeader, NameAndStatusReadAsOne) {
    ui::StateStore store;
    Node tree = ui::resolve(ui::view(Header{"Studio Mac", {"Needs attention", Tone::attention}, "Last heard 2 min ago"}), store);
    EXPECT_EQ(ui::texts(tree), (std::vector<std::string>{"Studio Mac", "Needs attention"}));
    EXPECT_EQ(tree.access.label, "Studio Mac, Needs attention");
    EXPECT_TRUE(tree.access.combined);
    EXPECT_TRUE(ui::find(tree, [](const Node& n) { return n.helpText == "Last heard 2 min ago"; }));
}

// The block's last field picks the colour, and a missing time leaves no empty text behind.
TEST(TroubleBlock, LoudTroubleInThePrimaryColour) {
    ui::StateStore store;
    Node loud = ui::resolve(ui::view(TroubleBlock{{"Velto on this computer didn't answer in time.", "5 min. ago", true}}), store);
    EXPECT_EQ(ui::texts(loud), (std::vector<std::string>{"Last trouble", "Velto on this computer didn't answer in time.", "5 min. ago"}));
    EXPECT_EQ(ui::findText(loud, "Velto on this computer didn't answer in time.")->look.colour, ui::Colour::primary);
    Node quiet = ui::resolve(ui::view(TroubleBlock{{"Lost the connection.", std::nullopt, false}}), store);
    EXPECT_EQ(ui::texts(quiet), (std::vector<std::string>{"Last trouble", "Lost the connection."}));
    EXPECT_EQ(ui::findText(quiet, "Lost the connection.")->look.colour, ui::Colour::secondary);
}

}  // namespace
}  // namespace velto::connect
