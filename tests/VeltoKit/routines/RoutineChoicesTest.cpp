/*
 * Checks how a bot's controls become the model and effort choices of a routine, and how those
 * choices are put into words. A RoutineChoices is built from a bot's name and controls, or from a
 * null pointer when the bot is unknown, and then judges a saved model and effort against what is
 * offered. Hermes jobs go through their own builder, which reshapes the model list and orders the
 * efforts. The last test joins this to a routine and to the bot picked in a draft.
 */
#include "VeltoKit/routines/RoutineChoices.h"

#include <gtest/gtest.h>

#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutineDraft.h"

namespace velto::kit {
namespace {

TEST(RoutineChoices, EffortWords) {
    struct Case {
        std::string value;
        std::optional<std::string> name;
        std::string words;
    };
    // A known value beats the name given with it and ignores case, so "HIGH" named "Whatever" is
    // still High effort. An unknown value uses its name, or else itself, with a capital first
    // letter. The word effort is added unless the text already contains it in some case, which is
    // why EFFORTLESS stays as it is.
    const Case cases[] = {
        {"HIGH", "Whatever", "High effort"}, {"none", std::nullopt, "No extra thinking"},
        {"xhigh", std::nullopt, "Extra high effort"}, {"MAX", std::nullopt, "Max effort"},
        {"turbo", "Turbo effort", "Turbo effort"}, {"turbo", std::nullopt, "Turbo effort"},
        {"turbo", "thinking hard", "Thinking hard effort"}, {"x", "EFFORTLESS", "EFFORTLESS"},
        {"", std::nullopt, " effort"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoutineChoices::effortWords(c.value, c.name, "en_US"), c.words) << c.value;
}

BotControl control(std::string category, std::string value, std::vector<ControlChoice> choices) {
    // Items in a braced list are evaluated left to right, so both copies of category are made
    // before it is moved from. Keep the move last of the three.
    return BotControl{category, category, std::move(category), std::move(value), std::move(choices), std::nullopt};
}

TEST(RoutineChoices, FromABotsControls) {
    const std::vector<BotControl> controls{
        control("other", "x", {{"x", "X"}}),
        control("thought_level", "default", {{"default", "Default"}, {"high", "High"}}),
        control("model", "b", {{"a", "Model A"}, {"b", "Model B"}}),
        control("model", "z", {{"z", "Z"}}),
    };
    RoutineChoices c("Claude", controls);
    // The first model control wins; the later one offering "z" adds nothing.
    EXPECT_EQ(c.models, (std::vector<ControlChoice>{{"a", "Model A"}, {"b", "Model B"}}));
    // The "default" entry is not a pick of its own, but it still supplies the words for the usual
    // effort.
    EXPECT_EQ(c.efforts, (std::vector<ControlChoice>{{"high", "High"}}));
    EXPECT_EQ(c.usualModel, (ControlChoice{"b", "Model B"}));
    EXPECT_EQ(c.usualEffortWords(), "Usual (Default effort)");
    EXPECT_EQ(c.usualModelWords(), "Usual (Model B)");
    EXPECT_TRUE(c.known);
    // A saved model that is no longer offered is added at the end and marked, so the picker can
    // still show it. One that is offered leaves the list unchanged.
    EXPECT_EQ(c.modelPicks(std::string("gone")),
              (std::vector<ControlChoice>{{"a", "Model A"}, {"b", "Model B"}, {"gone", "gone (no longer offered)"}}));
    EXPECT_EQ(c.modelPicks(std::string("a")), c.models);
    EXPECT_EQ(c.effortPicks(std::string("xhigh")).back(), (ControlChoice{"xhigh", "Extra high effort (no longer offered)"}));
    EXPECT_EQ(c.words(std::string("a"), std::string("high")), "Model A \u00b7 High effort");
    // An empty model string counts as no choice, the same as nullopt.
    EXPECT_EQ(c.words(std::string(""), std::nullopt), "Uses the bot's usual settings");
    EXPECT_EQ(c.problem(std::string("gone"), std::string("xhigh")),
              "Claude doesn't offer the model gone any more, so it runs on its usual model. "
              "Claude doesn't offer extra high effort any more, so it runs on its usual effort.");
    EXPECT_EQ(c.problem(std::string("a"), std::string("high")), std::nullopt);

    RoutineChoices noModel("Codex", {control("thought_level", "high", {{"high", "High"}})});
    EXPECT_FALSE(noModel.offersModels());
    // This bot's controls are known and include no model, so a named model is a problem. The
    // unknown bot below accepts whatever is named and reports none.
    EXPECT_TRUE(noModel.problem(std::string("m"), std::nullopt));

    RoutineChoices unknown(nullptr);
    EXPECT_EQ(unknown.botName, "The bot");
    EXPECT_FALSE(unknown.known);
    EXPECT_TRUE(unknown.offersModel(std::string("anything")));
    EXPECT_EQ(unknown.problem(std::string("m"), std::string("e")), std::nullopt);
    EXPECT_EQ(unknown.usualModelWords(), "Usual model");
}

TEST(RoutineChoices, HermesModelsAndEfforts) {
    const std::vector<ControlChoice> models{{"p:x", "P \u00b7 X"}, {"p:y", "P \u00b7 Y"}, {"q:z", "Q \u00b7 Z"}, {"p:x", "again"}};
    // The current value "p:x" carries a provider, so the list keeps that provider's models and
    // strips the prefix from value and name. "q:z" is left out, and the repeated "p:x" yields to
    // the first.
    auto withProvider = RoutineChoices::hermesCron("Hermes", {control("model", "p:x", models)});
    EXPECT_EQ(withProvider.models, (std::vector<ControlChoice>{{"x", "X"}, {"y", "Y"}}));
    EXPECT_EQ(withProvider.usualModel, (ControlChoice{"x", "X"}));
    EXPECT_EQ(withProvider.efforts.size(), 8u) << "no effort control: the whole ladder";
    // A current value without a provider keeps the models of both providers, prefixes included;
    // the repeat is still dropped.
    auto plain = RoutineChoices::hermesCron("Hermes", {control("model", "x", models)});
    EXPECT_EQ(plain.models, (std::vector<ControlChoice>{models[0], models[1], models[2]}));
    // Efforts follow the ladder's order, not the control's: high, low becomes low, high. "turbo"
    // is not on the ladder and is dropped.
    auto efforts = RoutineChoices::hermesCron("Hermes", {control("thought_level", "", {{"high", ""}, {"low", ""}, {"turbo", ""}})});
    EXPECT_EQ(efforts.efforts, (std::vector<ControlChoice>{{"low", "Low"}, {"high", "High"}}));
    // When none of the offered efforts is on the ladder, the full ladder is used instead of an
    // empty list.
    auto turbo = RoutineChoices::hermesCron("Hermes", {control("thought_level", "", {{"turbo", ""}})});
    EXPECT_EQ(turbo.efforts.front(), (ControlChoice{"none", "None"}));
    EXPECT_EQ(turbo.efforts[5], (ControlChoice{"xhigh", "Extra high"}));
}

TEST(RoutineChoices, WordsOfARoutineAndADraftsBot) {
    Routine r;
    r.model = "m";
    r.effort = "xhigh";
    // Without choices to look in, the model is shown by its raw value, while the effort can still
    // be worded.
    EXPECT_EQ(choiceWordsOf(r, std::nullopt), "m \u00b7 Extra high effort");
    RoutineDraft d;
    d.bot = BotID::codex();
    Bot codex{.id = BotID::codex(), .name = "Codex", .controls = {control("model", "m", {{"m", "Big M"}})}};
    Bot claude{.id = BotID::claude(), .name = "Claude"};
    EXPECT_EQ(choicesOf(d, {claude, codex}).botName, "Codex");
    EXPECT_EQ(choiceWordsOf(r, choicesOf(d, {claude, codex})), "Big M \u00b7 Extra high effort");
    // The draft's bot is not in this list, so the result falls back to the unknown bot's name
    // instead of taking Claude's.
    EXPECT_EQ(choicesOf(d, {claude}).botName, "The bot");
}

}  // namespace
}  // namespace velto::kit
