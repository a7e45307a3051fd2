/*
 * Checks the query helpers against small node trees: which texts they find, and how pressing,
 * toggling, picking, typing and submitting reach a control by its label and run its callback. The
 * callbacks write into state the test owns, so a test acts on a tree and then reads that state.
 * Where a step depends on an earlier change, the tree is built again first.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Query.h"

namespace velto::ui {
namespace {

struct Model {
    // The buttons add 1, 10 and 100, so the amount added tells which one ran.
    int pressed = 0;
    bool shared = false;
    std::string picked = "daily";
    std::string typed;
    int submitted = 0;
};

// The callbacks hold `m` by reference, so the model must outlive the tree.
Node panel(Model& m, bool locked) {
    return VStack({
        Text("Title").accessibilityHeading(),
        Text("secret").hidden(),
        VStack({Text("gone")}).hidden(),
        Button(Label("Copy", "doc.on.doc"), [&m] { ++m.pressed; }).accessibility("Copy pairing code"),
        Button("Quit", [&m] { m.pressed += 10; }).accessibility("Quit Velto Connect"),
        VStack({Button("Install", [&m] { m.pressed += 100; })}).disabled(locked),
        Toggle("Share Files", m.shared, [&m](bool v) { m.shared = v; }).labelsHidden(),
        Picker("Check", {{"daily", "Every day"}, {"weekly", "Every week"}}, m.picked, [&m](const std::string& t) { m.picked = t; }),
        TextField("Update address", m.typed, [&m](const std::string& t) { m.typed = t; }).onSubmit([&m] { ++m.submitted; }),
    });
}

TEST(Query, TextsAreWhatAPersonSees) {
    Model m;
    Node tree = panel(m, false);
    // Spoken labels, the picker's choices and the empty field's name are not in the list, nor is
    // anything under a hidden node.
    EXPECT_EQ(texts(tree), (std::vector<std::string>{"Title", "Copy", "Quit", "Install", "Share Files", "Check"}));
    EXPECT_TRUE(hasText(tree, "Title"));
    EXPECT_FALSE(hasText(tree, "secret"));
    EXPECT_FALSE(hasText(tree, "gone"));
    EXPECT_NE(findSymbol(tree, "doc.on.doc"), nullptr);
}

TEST(Query, ControlsAnswerToTheirSpokenLabelAndTheirText) {
    Model m;
    Node tree = panel(m, false);
    struct Case {
        const char* label;
        int adds;
    };
    for (Case c : {Case{"Copy pairing code", 1}, Case{"Copy", 1}, Case{"Quit Velto Connect", 10}, Case{"Quit", 10}, Case{"Install", 100}}) {
        // The count runs on through the loop (1, 2, 12, 22, 122), so each case compares the
        // difference.
        int before = m.pressed;
        EXPECT_TRUE(press(tree, c.label)) << c.label;
        EXPECT_EQ(m.pressed - before, c.adds) << c.label;
    }
    EXPECT_FALSE(press(tree, "Nothing like it"));
}

TEST(Query, DisabledAroundAControlBlocksIt) {
    Model m;
    Node tree = panel(m, true);
    const Node* install = findButton(tree, "Install");
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(isDisabled(tree, *install));
    EXPECT_FALSE(press(tree, "Install"));
    EXPECT_EQ(m.pressed, 0);
}

TEST(Query, TogglePickAndType) {
    Model m;
    EXPECT_TRUE(toggle(panel(m, false), "Share Files"));
    EXPECT_TRUE(m.shared);
    // This panel is built with `shared` already true, so the same call now turns it off.
    EXPECT_TRUE(toggle(panel(m, false), "Share Files"));
    EXPECT_FALSE(m.shared);
    EXPECT_TRUE(pick(panel(m, false), "Check", "weekly"));
    EXPECT_EQ(m.picked, "weekly");
    EXPECT_FALSE(pick(panel(m, false), "Check", "hourly"));
    EXPECT_TRUE(type(panel(m, false), "Update address", "https://example.org/m.json"));
    EXPECT_EQ(m.typed, "https://example.org/m.json");
    EXPECT_TRUE(submit(panel(m, false), "Update address"));
    EXPECT_EQ(m.submitted, 1);
}

TEST(Query, PressingAFoldFlipsIt) {
    bool open = false;
    // `open` is read afresh at each call, so the tree built after the press has the inside text.
    auto build = [&] { return Fold(Text("Details"), open, [&](bool v) { open = v; }, [] { return Text("inside"); }); };
    EXPECT_FALSE(hasText(build(), "inside"));
    EXPECT_TRUE(press(build(), "Details"));
    EXPECT_TRUE(hasText(build(), "inside"));
}

}  // namespace
}  // namespace velto::ui
