#include "VeltoKit/problems/ProblemText.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VeltoKit/problems/PlainProblem.h"
#include "tests/support/TempDir.h"

using namespace velto::kit;

TEST(ProblemText, RedactsSecretsAndLeavesTheRest) {
    const std::string hex40 = "3f9a0c1b2d4e5f60718293a4b5c6d7e8f9012345";
    struct Case {
        std::string in;
        std::string out;
    };
    std::vector<Case> cases{
        {"", ""},
        {"Velto hit a problem, so try again.", "Velto hit a problem, so try again."},
        {"fetch https://ann:hunter2@hub.example.com/x failed", "fetch https://[hidden]@hub.example.com/x failed"},
        {"fetch https://ann@hub.example.com/x", "fetch https://ann@hub.example.com/x"},
        {"Authorization: Bearer abcdefgh12345", "Authorization: [hidden]"},
        {"sent bearer abcdefgh12345 along", "sent bearer [hidden] along"},
        {"sent Basic abc123 along", "sent Basic abc123 along"},
        {R"({"access_token": "abc.def", "user": "ann"})", R"({"access_token": [hidden], "user": "ann"})"},
        {"password=hunter2&user=ann", "password=[hidden]&user=ann"},
        {"API_KEY='x y z'; next", "API_KEY=[hidden]; next"},
        {"uses sk-ant-api03-abcdefghijklmnop now", "uses [hidden] now"},
        {"github_pat_11ABCDEFG0123456789_abcdefghij", "[hidden]"},
        {"ghp_ABCDEFGHIJ0123456789xyz", "[hidden]"},
        {"xoxb-1234567890-abc", "[hidden]"},
        {"AKIAABCDEFGHIJKLMNOP is it", "[hidden] is it"},
        {"AKIAABCDEFGHIJKLMNOPQ", "AKIAABCDEFGHIJKLMNOPQ"},
        {"AIzaSyA-0123456789abcdefghijklmnopqrs", "[hidden]"},
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_nature-1 end", "jwt [hidden] end"},
        {"commit " + hex40, "commit [hidden]"},
        {"file /tmp/" + hex40, "file /tmp/" + hex40},
        {"v." + hex40, "v." + hex40},
        {std::string(40, 'a'), std::string(40, 'a')},
        {std::string(40, '7'), std::string(40, '7')},
        {"x -----BEGIN RSA PRIVATE KEY-----\nMIIB\n-----END RSA PRIVATE KEY----- y", "x [hidden] y"},
        {"-----BEGIN PRIVATE KEY-----\nMIIB and the rest", "[hidden]"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n-----END OPENSSH PRIVATE KEY-----\nafter", "[hidden]\nafter"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProblemText::redact(c.in), c.out) << c.in;
}

TEST(ProblemText, DeveloperWords) {
    EXPECT_TRUE(ProblemText::hasDeveloperWords("Run NPM install again"));
    EXPECT_TRUE(ProblemText::hasDeveloperWords("Look in ~/Library for it"));
    EXPECT_TRUE(ProblemText::hasDeveloperWords("state.JSON is broken"));
    EXPECT_FALSE(ProblemText::hasDeveloperWords("Sign in again to keep going."));
}

TEST(ProblemAction, WordsAndLabels) {
    EXPECT_EQ(ProblemAction::fromWord("try-again"), ProblemAction(ProblemAction::tryAgain));
    EXPECT_EQ(ProblemAction::fromWord("set-up")->label(), "Set up");
    EXPECT_EQ(ProblemAction::fromWord("sign-in")->label(), "Sign in");
    EXPECT_FALSE(ProblemAction::fromWord("Try-Again"));
    EXPECT_FALSE(ProblemAction::fromWord(std::nullopt));
    EXPECT_EQ(ProblemAction(ProblemAction::tryAgain).rawValue(), "try-again");
}

namespace {

const char* const copyIntro =
    "Velto is a personal app (Velto on Mac and iPhone, Connect in the tray of a Linux desktop, a website) that lets a person "
    "talk to AI bots such as Claude and Codex running on their own computers, and it showed the error below.";

}  // namespace

TEST(ProblemText, LongRunsOfNameCharactersStillRedactByName) {
    // A secret's name is looked for from the start of its run, so a long run is read once.
    const std::string run(9000, 'k');
    EXPECT_EQ(ProblemText::redact(run), run);
    EXPECT_EQ(ProblemText::redact(run + ".api_key=abc " + run), run + ".api_key=[hidden] " + run);
    EXPECT_EQ(ProblemText::redact(R"(x"token": "abc")"), R"(x"token": [hidden])");
}

// Runs of name characters dense with secret words: the run is the name only where a separator follows
// its end, wherever the words stand in it, and however long it is.
TEST(ProblemText, RunsDenseWithSecretWordsAreNamesOnlyWhenASeparatorFollows) {
    std::string dense;
    for (int i = 0; i < 2000; ++i) dense += i % 3 ? "token_" : "Key.pwd-";
    struct Case {
        std::string text, redacted;
    };
    const Case cases[] = {
        {dense, dense},
        {dense + "=abc", dense + "=[hidden]"},
        {"\"" + dense + "\": \"abc\"", "\"" + dense + "\": [hidden]"},
        {dense + " " + dense + ":x", dense + " " + dense + ":[hidden]"},
        {dense + "x" + dense, dense + "x" + dense},
        {"a" + dense + " = 'v w'", "a" + dense + " = [hidden]"},
        {dense + "/" + dense + "=v", dense + "/" + dense + "=[hidden]"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProblemText::redact(c.text), c.redacted) << c.text.substr(dense.size());
}

// Short texts built from secret words, quotation marks, separators and values, kept with what redaction
// gave for them when each rule was matched by the regular expression alone.
TEST(ProblemText, KeptRedactionsStayTheSame) {
    auto pairs = nlohmann::json::parse(velto::test::readWholeFile(velto::test::sourceDir() / "tests/VeltoKit/problems/RedactionPairs.json"));
    ASSERT_FALSE(pairs.empty());
    for (const auto& pair : pairs)
        EXPECT_EQ(ProblemText::redact(pair[0].get<std::string>()), pair[1].get<std::string>()) << pair[0];
}

TEST(ProblemText, CopyForAIWithABotHasEightLines) {
    PlainProblem p{"  Couldn't reach claude token=abc123\n", "\n curl -H 'Authorization: Bearer abcdefgh12345' \n",
                   ProblemAction::tryAgain};
    ProblemContext c{"Velto Connect 1.4 (build 212) on Linux", "Claude", "Ann's MacBook"};
    EXPECT_EQ(ProblemText::copyForAI(p, c),
              std::string(copyIntro) +
                  "\nWhat failed: Couldn't reach claude token=[hidden]"
                  "\nExact technical text:"
                  "\ncurl -H 'Authorization: [hidden]'"
                  "\nApp: Velto Connect 1.4 (build 212) on Linux"
                  "\nBot: Claude"
                  "\nComputer: Ann's MacBook"
                  "\nSecrets, keys, tokens and passwords were removed and show as [hidden].");
}

TEST(ProblemText, CopyForAIWithoutBotOrDetailHasSevenLines) {
    ProblemContext c{"Velto Connect unknown version on Linux", std::nullopt, "mac-mini"};
    const std::string expected = std::string(copyIntro) +
                                 "\nWhat failed: Velto hit a problem, so try again."
                                 "\nExact technical text:"
                                 "\n(Velto gave nothing more for this one.)"
                                 "\nApp: Velto Connect unknown version on Linux"
                                 "\nComputer: mac-mini"
                                 "\nSecrets, keys, tokens and passwords were removed and show as [hidden].";
    for (std::optional<std::string> detail : {std::optional<std::string>(), std::optional<std::string>(" \n\t\u2028 ")}) {
        std::string text = ProblemText::copyForAI({"Velto hit a problem, so try again.", detail, std::nullopt}, c);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    }
}

TEST(ProblemContext, NamesTheAppFromItsBundleAndTheComputer) {
    using velto::platform::PropertyList;
    PropertyList::Dictionary both{{"CFBundleShortVersionString", PropertyList(std::string("1.4"))},
                                  {"CFBundleVersion", PropertyList(std::string("212"))}};
    PropertyList::Dictionary numberBuild{{"CFBundleShortVersionString", PropertyList(std::string("1.4"))},
                                         {"CFBundleVersion", PropertyList(std::int64_t(212))}};
    struct Case {
        PropertyList info;
        std::optional<std::string> given, found;
        ProblemContext want;
    } cases[] = {
        {PropertyList(both), std::nullopt, "Ann's Mac", {"Velto Connect 1.4 (build 212) on Linux", "Codex", "Ann's Mac"}},
        {PropertyList(numberBuild), "studio", "Ann's Mac", {"Velto Connect 1.4 on Linux", "Codex", "studio"}},
        {PropertyList(), std::nullopt, std::nullopt, {"Velto Connect unknown version on Linux", "Codex", "Unknown computer"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProblemContext::current("Velto Connect", "Codex", c.given, c.info, c.found), c.want);
    // This process: a name is always found (the host name at least), and a given one wins.
    EXPECT_FALSE(ProblemContext::current("Velto Connect").computer.empty());
    EXPECT_EQ(ProblemContext::current("Velto Connect", std::nullopt, "here").computer, "here");
}
