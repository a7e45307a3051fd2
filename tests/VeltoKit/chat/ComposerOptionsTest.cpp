/*
 * Checks what the composer offers for a bot's controls: which come first, which value is shown,
 * which models can be picked and which usage is reported. Controls are plain values built by
 * control(), and the chat's own choices come as a map of settings laid over them. The same rule,
 * setting first and then the control's value, shows up both in the current value and in the model
 * groups.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/chat/ComposerOptions.h"
#include "tests/VeltoKit/chat/ChatTesting.h"

namespace velto::kit::test {
namespace {

// The name is a copy of the id, so tests that compare by id need no separate names.
BotControl control(std::string id, std::string category, std::vector<ControlChoice> choices = {},
                   std::string value = "") {
    BotControl c;
    c.id = std::move(id);
    c.name = c.id;
    c.category = std::move(category);
    c.value = std::move(value);
    c.choices = std::move(choices);
    return c;
}

std::vector<std::string> idsOf(const std::vector<BotControl>& controls) {
    std::vector<std::string> out;
    for (const auto& c : controls) out.push_back(c.id);
    return out;
}

// Sorting goes by category, and controls of the same category keep the order they came in.
TEST(ComposerOptions, MainControlsComeModelThinkingModeAndTheRestStayInOrder) {
    struct Case {
        const char* name;
        std::vector<BotControl> controls;
        std::vector<std::string> main, extras;
    };
    // In the second case a and b are both models and stay a, b ahead of t and m, though m came
    // first. Categories are compared with case, so "Model" lands in the extras.
    const std::vector<Case> cases = {
        {"mode, extra, model", {control("m", "mode"), control("x", "extra"), control("model", "model")},
         {"model", "m"}, {"x"}},
        {"all three backwards, two models",
         {control("m", "mode"), control("t", "thought_level"), control("a", "model"), control("b", "model")},
         {"a", "b", "t", "m"}, {}},
        {"a capital M is no main category", {control("M", "Model"), control("e", "effort")}, {}, {"M", "e"}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComposerOptions options(c.controls);
        EXPECT_EQ(idsOf(options.main), c.main);
        EXPECT_EQ(idsOf(options.extras), c.extras);
        EXPECT_EQ(options.isEmpty(), c.main.empty() && c.extras.empty());
    }
}

// A setting counts even when no choice offers it any more; the raw value then stands in for the
// name. A setting stored under another key leaves the control's own "fast" in place.
TEST(ComposerOptions, TheCurrentValueIsTheChatsElseTheControlsWithItsChoicesName) {
    const BotControl model = control("model", "model", {{"fast", "Fast"}, {"deep", "Deep"}}, "fast");
    struct Case {
        std::map<std::string, std::string> settings;
        std::string current, name;
    };
    const std::vector<Case> cases = {
        {{}, "fast", "Fast"},
        {{{"model", "deep"}}, "deep", "Deep"},
        {{{"model", "retired"}}, "retired", "retired"},  // no choice has it
        {{{"other", "deep"}}, "fast", "Fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(ComposerOptions::current(model, c.settings), c.current);
        EXPECT_EQ(ComposerOptions::currentName(model, c.settings), c.name);
    }
}

TEST(ComposerOptions, SheetSizeIsFullOnlyForExactlyFull) {
    // stored() turns a missing or unknown text into half, while fromRaw() reports unknown text as
    // nullopt. Both compare with case.
    EXPECT_EQ(SheetSize::stored("full"), SheetSize::full);
    for (const std::optional<std::string>& stored : {std::optional<std::string>(), std::optional<std::string>("half"),
                                                     std::optional<std::string>("FULL"), std::optional<std::string>("")})
        EXPECT_EQ(SheetSize::stored(stored), SheetSize::half) << stored.value_or("(none)");
    EXPECT_EQ(SheetSize::fromRaw("full"), SheetSize::full);
    EXPECT_EQ(SheetSize::fromRaw("Half"), std::nullopt);
    EXPECT_EQ(SheetSize(SheetSize::half).rawValue(), "half");
}

TEST(ComposerOptions, ModelGroupsOfferEachBotsFirstModelControlWithChoices) {
    Bot claude = namedBot(BotID::claude(), "Claude");
    // The mode control comes first on purpose, so that the model has to be found by category; the
    // expected group therefore holds controls[1].
    claude.controls = {control("mode", "mode"), control("model", "model", {{"opus", "Opus"}}, "opus")};
    Bot codex = namedBot(BotID::codex(), "Codex");
    codex.controls = {control("model", "model", {{"gpt", "GPT"}, {"mini", "Mini"}}, "gpt")};
    Bot hermes = namedBot(BotID::hermes(), "Hermes");
    // The first model control has no choices: no group, though a later one has.
    hermes.controls = {control("model", "model", {}, "x"), control("model2", "model", {{"y", "Y"}}, "y")};
    const std::vector<Bot> bots = {claude, codex, hermes};
    const std::map<std::string, std::string> settings{{"model", "mini"}};

    // With false every bot that has a group is offered. The settings apply to the given bot alone:
    // Codex shows "mini" in place of its own "gpt", and Claude has nothing selected.
    const auto all = modelGroups(bots, BotID::codex(), false, settings);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (ModelGroup{BotID::claude(), "Claude", claude.controls[1], std::nullopt}));
    EXPECT_EQ(all[1], (ModelGroup{BotID::codex(), "Codex", codex.controls[0], std::string("mini")}));

    // With true only the given bot's group is left, and without settings the control's own value
    // is the selected one.
    const auto open = modelGroups(bots, BotID::claude(), true, {});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].selected, "opus");
    // An unknown bot gives no group, and neither does Hermes, whose first model control is empty.
    EXPECT_TRUE(modelGroups(bots, BotID::fromRaw("gone"), true, {}).empty());
    EXPECT_TRUE(modelGroups(bots, BotID::hermes(), true, {}).empty());
}

TEST(ComposerOptions, LatestUsageIsTheNewestBotReplyThatReportsSome) {
    // An empty update text leaves the message without updates, which stands for a reply that
    // reports no usage.
    auto reply = [](std::string id, std::string update, Message::Role role = Message::Role::bot) {
        Message m = message(std::move(id), "c");
        m.role = role;
        if (!update.empty()) m.updates = {acp(update)};
        return m;
    };
    const std::string used10 = R"({"sessionUpdate":"usage_update","used":10,"size":100})";
    const std::string sizeZero = R"({"sessionUpdate":"usage_update","used":5,"size":0})";
    const std::string used30 = R"({"sessionUpdate":"usage_update","used":30,"size":100})";
    struct Case {
        const char* name;
        std::vector<Message> messages;
        std::optional<Usage> usage;
    };
    // The search runs from the end of the list and passes over what doesn't count. In the second
    // case reply 3 reports nothing, so 30 of 100 from reply 2 is taken; in the first, size 0 is
    // passed over and 10 of 100 remains.
    const std::vector<Case> cases = {
        {"a newer size 0 is skipped", {reply("1", used10), reply("2", sizeZero)}, Usage{10, 100}},
        {"the newest wins", {reply("1", used10), reply("2", used30), reply("3", "")}, Usage{30, 100}},
        {"the user's messages don't count", {reply("1", used10), reply("2", used30, Message::Role::you)}, Usage{10, 100}},
        {"none", {reply("1", "")}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(latestUsage(c.messages), c.usage);
    }
}

}  // namespace
}  // namespace velto::kit::test
