#include "VeltoKit/problems/ProblemText.h"

#include <gtest/gtest.h>

#include "VeltoKit/problems/PlainProblem.h"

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
