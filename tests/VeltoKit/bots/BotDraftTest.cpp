/*
 * Checks the form for making or editing a bot: which problems it reports, when it can be saved,
 * and how it is filled from an existing bot or from a starter. The draft holds the text as typed,
 * and the checks do their own trimming and counting, so saving can be refused without any message
 * to show. Starters come from one shared list and overwrite some fields of a draft while leaving
 * others, which makes the order of fills matter.
 */
#include "VeltoKit/bots/BotDraft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/bots/BotStarters.h"

namespace velto::kit {
namespace {

std::string times(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Gives a draft that can be saved as it stands when the name is fine, so each test breaks one
// thing at a time.
BotDraft named(std::string name, std::string provider = "claude") {
    BotDraft d;
    d.name = std::move(name);
    d.provider = std::move(provider);
    return d;
}

TEST(BotDraft, NameChecks) {
    // A thumbs-up with a skin tone is one character as the user sees it, however many bytes.
    const std::string thumb = "\U0001F44D\U0001F3FD";
    struct Case {
        std::string name;
        std::vector<std::string> others;
        std::optional<std::string> problem;
        bool canSave;
    };
    // Forty letters pass although the message says "under 40". Outer blanks don't count: three
    // spaces on each side of 39 letters make 45 characters but a name of 39. Clashes ignore case,
    // also for É. The typed name loses its line feed before it is compared and quoted, but another
    // bot's name loses only its spaces, so "Writer" and "Writer\n" don't clash. An empty name has
    // no message and still can't be saved.
    const Case cases[] = {
        {times("a", 40), {}, std::nullopt, true},
        {times("a", 41), {}, "Keep the name under 40 letters.", false},
        {times(thumb, 40), {}, std::nullopt, true},
        {times(thumb, 41), {}, "Keep the name under 40 letters.", false},
        {"   " + times("b", 39) + "   ", {}, std::nullopt, true},
        {"writer", {"Scout", "  Writer"}, "There is already a bot called writer.", false},
        {"Writer\n", {"  Writer"}, "There is already a bot called Writer.", false},
        {"Writer", {"Writer\n"}, std::nullopt, true},
        {"", {""}, std::nullopt, false},
        {" \t\n", {}, std::nullopt, false},
        {"ÉMILE", {"émile"}, "There is already a bot called ÉMILE.", false},
    };
    for (const auto& c : cases) {
        BotDraft d = named(c.name);
        EXPECT_EQ(d.nameProblem(c.others), c.problem) << c.name;
        EXPECT_EQ(d.canSave(c.others), c.canSave) << c.name;
    }
}

TEST(BotDraft, InstructionsAndProviderChecks) {
    BotDraft d = named("Quill");
    // 3999 spaces and 4001 letters make exactly 8000, the most allowed. Nothing is trimmed here,
    // so the line feed added below is character 8001.
    d.instructions = times(" ", 3999) + times("x", 4001);
    EXPECT_EQ(d.instructionsProblem(), std::nullopt);
    EXPECT_TRUE(d.canSave({}));
    d.instructions += "\n";
    EXPECT_EQ(d.instructionsProblem(), "Keep the instructions under 8000 letters.");
    EXPECT_FALSE(d.canSave({}));

    EXPECT_FALSE(named("Quill", "").canSave({})) << "a provider must be picked";
    EXPECT_TRUE(named("Quill", " ").canSave({})) << "the provider is taken as it is";
}

TEST(BotDraft, FromAMadeBotKeepsItsSettings) {
    // Filled by position, so a field added or moved in MadeBot shifts these values.
    MadeBot made{"quill", "Quill", "claude", BotLook{"pencil", "purple"}, "m2", "high", "Write well.", "ask", {"/p"}, true};
    BotDraft d(made);
    EXPECT_EQ(d.name, "Quill");
    EXPECT_EQ(d.provider, "claude");
    EXPECT_EQ(d.model, "m2");
    EXPECT_EQ(d.effort, "high");
    EXPECT_EQ(d.instructions, "Write well.");
    EXPECT_EQ(d.approval, "ask");
    EXPECT_EQ(d.places, std::vector<std::string>{"/p"});
    EXPECT_EQ(d.look, (BotLook{"pencil", "purple"}));
    // A new draft starts on "auto", so the "ask" above must have come from the made bot.
    EXPECT_EQ(BotDraft().approval, "auto");
}

TEST(BotApproval, Words) {
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(allBotApprovals().size(), 2u);
    EXPECT_EQ(rawValue(allBotApprovals()[0]), "ask");
    EXPECT_EQ(label(BotApproval::ask), "Ask first");
    EXPECT_EQ(label(BotApproval::autoApprove), "Auto");
    EXPECT_EQ(says(BotApproval::autoApprove), "It works without asking. Sending, spending and deleting for good still ask.");
    // The stored word is "auto" while the enumerator is autoApprove. Matching is by exact case, so
    // the label "Auto" doesn't read back.
    EXPECT_EQ(botApproval("auto"), BotApproval::autoApprove);
    EXPECT_EQ(botApproval("Auto"), std::nullopt);
}

// The reference points into the shared list and stays good after the call because all() hands out
// the same object each time. An unknown id throws, which gtest reports as a failed test.
const BotStarter& starter(std::string_view id) {
    for (const auto& s : BotStarters::all())
        if (s.id == id) return s;
    throw std::runtime_error("no starter");
}

TEST(BotStarters, TheSixInOrder) {
    std::vector<std::string> ids;
    for (const auto& s : BotStarters::all()) {
        ids.push_back(s.id);
        EXPECT_EQ(s.approval, "auto");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"researcher", "writer", "coder", "inbox-helper", "planner", "blank"}));
    // Compares addresses, not contents: a list rebuilt on each call would leave the references
    // from starter() dangling.
    EXPECT_EQ(&BotStarters::all(), &BotStarters::all());
    EXPECT_EQ(starter("coder").symbol, "chevron.left.forwardslash.chevron.right");
    EXPECT_TRUE(starter("blank").instructions.empty());
}

TEST(BotStarters, FillingADraft) {
    BotDraft d;
    // Set to something other than the starter's "auto", so the check below proves that filling
    // replaces the approval.
    d.approval = "ask";
    d.fill(starter("writer"));
    EXPECT_EQ(d.name, "Writer");
    EXPECT_EQ(d.look, (BotLook{"pencil.line", "purple"}));
    EXPECT_EQ(d.approval, "auto");
    // rfind with position 0 can match at the start alone, so this is a starts-with test. The name
    // is put in place of {{name}} at the moment of filling.
    EXPECT_EQ(d.instructions.rfind("You are Writer, a writer", 0), 0u);
    EXPECT_EQ(d.instructions.find("{{name}}"), std::string::npos);

    d.name = "Quill";
    EXPECT_EQ(d.instructions.rfind("You are Writer", 0), 0u) << "a rename leaves the instructions alone";

    BotDraft c;
    c.provider = "codex";
    c.model = "m1";
    c.effort = "high";
    c.places = {"/work"};
    c.fill(starter("coder"));
    // Blank comes second so there is something to clear: the coder's name, instructions and look
    // go, while provider, model, effort and places, which the person picked, survive both fills.
    c.fill(starter("blank"));
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.instructions, "");
    EXPECT_EQ(c.look, std::nullopt);
    EXPECT_EQ(c.provider, "codex");
    EXPECT_EQ(c.model, "m1");
    EXPECT_EQ(c.effort, "high");
    EXPECT_EQ(c.places, std::vector<std::string>{"/work"});
}

TEST(BotStarters, OnlyTheIdBlankIsBlank) {
    const char* text =
        R"({"id":"blank","name":"Mine","does":"d","symbol":"s","color":"red","approval":"ask","instructions":"Be {{name}}."})";
    auto blank = platform::json::decode<BotStarter>(text);
    ASSERT_TRUE(blank);
    BotDraft d;
    d.fill(starter("planner"));
    // The blank starter has instructions and a name of its own, but its id decides: the planner's
    // instructions are emptied, not replaced by "Be Mine.". Its approval is still taken over.
    d.fill(*blank);
    EXPECT_EQ(d.instructions, "");
    EXPECT_EQ(d.approval, "ask");
    EXPECT_EQ(platform::json::text(blank->toJson()), text);

    std::string capital = text;
    // Replaces the first match, which is the id because it leads the text. Nothing else differs,
    // so the change in behaviour comes from that one capital letter.
    capital.replace(capital.find("blank"), 5, "Blank");
    auto notBlank = platform::json::decode<BotStarter>(capital);
    ASSERT_TRUE(notBlank);
    EXPECT_FALSE(notBlank->isBlank());
    d.fill(*notBlank);
    EXPECT_EQ(d.instructions, "Be Mine.");
    EXPECT_EQ(d.look, (BotLook{"s", "red"}));

    EXPECT_FALSE(platform::json::decode<BotStarter>(R"({"id":"blank"})")) << "every key is required";
}

}  // namespace
}  // namespace velto::kit
