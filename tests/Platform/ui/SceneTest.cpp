/*
 * Renders scenes repeatedly to check what outlives a rebuild: a view's state, kept by its place or
 * its explicit identity, and the environment values passed down to it. A press changes stored
 * state but not the tree already rendered, so the tests render again before they read the result.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"

namespace velto::ui {
namespace {

// A view with one piece of state: how many times its button was pressed.
struct Counter {
    static constexpr std::string_view viewName = "Counter";
    std::string label;
    Node body(ViewState& state) const {
        int count = state.get<int>("count").value_or(0);
        // The handler keeps the count from this build: pressing the same tree twice would store 1
        // both times, so a second press needs a new render.
        return VStack({Text(label + " " + std::to_string(count)), Button(label, [state, count] { state.set("count", count + 1); })});
    }
};

TEST(ViewState, SurvivesRebuildsAndStaysWithItsPlace) {
    Scene scene([] { return VStack({view(Counter{"a"}), view(Counter{"b"})}); });
    Node tree = scene.render();
    ASSERT_TRUE(press(tree, "a"));
    tree = scene.render();
    ASSERT_TRUE(press(tree, "a"));
    ASSERT_TRUE(press(tree, "b"));
    tree = scene.render();
    EXPECT_TRUE(hasText(tree, "a 2"));
    EXPECT_TRUE(hasText(tree, "b 1"));
}

TEST(ViewState, IsDroppedWhenTheViewLeavesAndStartsAfresh) {
    bool shown = true;
    Scene scene([&] { return VStack({shown ? view(Counter{"a"}) : Empty()}); });
    ASSERT_TRUE(press(scene.render(), "a"));
    EXPECT_TRUE(hasText(scene.render(), "a 1"));
    shown = false;
    // This render is what lets the scene see the view gone; without it, the count would have no
    // reason to restart at 0.
    EXPECT_FALSE(hasText(scene.render(), "a 1"));
    shown = true;
    EXPECT_TRUE(hasText(scene.render(), "a 0"));
}

TEST(ViewState, FollowsExplicitIdentityWhenRowsMove) {
    std::vector<std::string> order{"x", "y"};
    Scene scene([&] {
        std::vector<Node> rows;
        // With the id as identity the count follows the row: y, pressed once in second place,
        // still shows 1 when it comes first.
        for (auto& id : order) rows.push_back(view(Counter{id}).identity(id));
        return VStack(std::move(rows));
    });
    ASSERT_TRUE(press(scene.render(), "y"));
    order = {"y", "x"};
    Node tree = scene.render();
    EXPECT_EQ(texts(tree), (std::vector<std::string>{"y 1", "y", "x 0", "x"}));
}

TEST(ViewState, ModifiersOnAViewActAroundItsBody) {
    Scene scene([] { return VStack({view(Counter{"a"}).padding(8).help("tip")}); });
    Node tree = scene.render();
    const Node& placed = tree.children.at(0);
    // The modifiers land on a group around the view, and the body's own node is its child.
    EXPECT_EQ(placed.kind, Kind::group);
    EXPECT_EQ(placed.helpText, "tip");
    EXPECT_EQ(placed.children.at(0).madeBy, "Counter");
}

struct ReadsEnvironment {
    static constexpr std::string_view viewName = "ReadsEnvironment";
    Node body(ViewState& state) const {
        static const EnvKey<bool> card{"card", false};
        return Text(std::string(state.environment().get(card) ? "card" : "plain") +
                    (state.environment().get(isEnabled) ? "" : " disabled"));
    }
};

TEST(Environment, FlowsDownToTheViewsInside) {
    // A separate object from the key in `body`, with the same name and default; the test expects
    // the value set with this one to be read with that one.
    static const EnvKey<bool> card{"card", false};
    Scene scene([] {
        return VStack({view(ReadsEnvironment{}), VStack({view(ReadsEnvironment{})}).environmentValue(card, true),
                       VStack({view(ReadsEnvironment{})}).disabled()});
    });
    EXPECT_EQ(texts(scene.render()), (std::vector<std::string>{"plain", "card", "plain disabled"}));
}

}  // namespace
}  // namespace velto::ui
