#include "VeltoKit/problems/PlainWords.h"

#include <gtest/gtest.h>

#include "Platform/net/HttpSession.h"

using namespace velto::kit;
using velto::platform::Date;
using velto::platform::HttpResponse;

namespace {
std::string generic(int s) { return "Your Velto server answered with an error (" + std::to_string(s) + ")."; }
const std::string generic404 = "Your Velto server answered with an error (404).";
const auto again = ProblemAction(ProblemAction::tryAgain);
}  // namespace

TEST(PlainWords, HubErrorsAsPlainProblems) {
    struct Case {
        const char* name;
        HubError error;
        PlainProblem want;
    };
    std::vector<Case> cases{
        {"generic server answer", HubError::server(generic404), {"Velto hit a problem, so try again.", generic404, again}},
        {"the hub's own words", HubError::server("No such chat."), {"No such chat.", std::nullopt, std::nullopt}},
        {"failing with own words", HubError::failing("The disk is full."), {"The disk is full.", std::nullopt, again}},
        {"generic failing answer", HubError::failing("Your Velto server answered with an error (500)."),
         {"Velto hit a problem, so try again.", "Your Velto server answered with an error (500).", again}},
        {"spaces before the prefix", HubError::server("  " + generic404), {"  " + generic404, std::nullopt, std::nullopt}},
        {"a secret in the generic text",
         HubError::server(generic404 + " at https://ann:hunter2@hub.example.com"),
         {"Velto hit a problem, so try again.", generic404 + " at https://[hidden]@hub.example.com", again}},
        {"a key in the hub's own words", HubError::server("Bad token: sk-proj4Hq8ZxYwVb2NcM1LkJtR9 was refused."),
         {"Bad token: [hidden] was refused.", std::nullopt, std::nullopt}},
        {"a long random run in the hub's own words",
         HubError::failing("The code 9f8e7d6c5b4a39281706f5e4d3c2b1a0 expired."),
         {"The code [hidden] expired.", std::nullopt, again}},
        {"a colon after key in a sentence", HubError::server("Check the API key: it may have expired."),
         {"Check the API key: it may have expired.", std::nullopt, std::nullopt}},
        {"a colon after a word ending in key", HubError::failing("Turn the monkey: off before trying again."),
         {"Turn the monkey: off before trying again.", std::nullopt, again}},
        {"an equals sign after token", HubError::server("Set token=on in the settings, then basic authentication."),
         {"Set token=on in the settings, then basic authentication.", std::nullopt, std::nullopt}},
        {"refused", HubError::refused(), {errorDescription(HubError::refused()), std::nullopt, std::nullopt}},
        {"not joined", HubError::notJoined(), {"Not connected to a Velto yet", std::nullopt, std::nullopt}},
        {"unreachable", HubError::unreachable(), {errorDescription(HubError::unreachable()), std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain(c.error), c.want) << c.name;
        // The client's sentence for an error is the plain words.
        EXPECT_EQ(errorDescription(c.error), c.want.words) << c.name;
    }
    EXPECT_EQ(technicalText(HubError::refused()), std::nullopt);
    EXPECT_EQ(technicalText(HubError::server(" x ")), " x ");
    EXPECT_EQ(technicalText(HubError::failing(generic404)), generic404);
}

TEST(PlainWords, PlainProblemOfAnyError) {
    auto p = plainProblem(HubError::failing(" \n disk \n"), "Couldn't save.", std::nullopt);
    EXPECT_EQ(p, (PlainProblem{"Couldn't save.", "disk", std::nullopt}));
    EXPECT_EQ(plainProblem(std::string_view(" \n\t "), "Couldn't save.", again), (PlainProblem{"Couldn't save.", std::nullopt, again}));
    EXPECT_EQ(plainProblem(std::string_view("\u00A0\u2028\u3000"), "W").detail, std::nullopt);
    EXPECT_EQ(plainProblem(HubError::server("\u00A0disk\u2028"), "W").detail, "disk");
    EXPECT_EQ(plainProblem(HubError::refused(), "W").detail, errorDescription(HubError::refused()));
    EXPECT_EQ(plainProblem(HubFailure(velto::platform::json::DecodeError{{}, "chat.id", "password=abc"}), "W").detail,
              "chat.id: password=[hidden]");
    EXPECT_EQ(PlainWords::tooOldToShow, "Your Velto is too old to show this, so update it.");
}

TEST(HubError, Sentences) {
    HubSignals s;
    Date now{5000};
    EXPECT_EQ(errorDescription(HubError::server(generic(404)), s, now), "Velto hit a problem, so try again.");
    EXPECT_EQ(errorDescription(HubError::server("No such chat."), s, now), "No such chat.");
    EXPECT_EQ(errorDescription(HubError::refused(), s, now),
              "Your Velto turned this app off. Add this Mac again from Devices › Add a device in Velto on another Mac.");
    EXPECT_EQ(errorDescription(HubError::notJoined(), s, now), "Not connected to a Velto yet");
    const std::string cantReach = "Velto can't be reached right now, so check that its computer is on and online.";
    EXPECT_EQ(errorDescription(HubError::unreachable(), s, now), cantReach);
    EXPECT_EQ(errorDescription(HubError::gateway(), s, now), cantReach);
    // The same error reads the signals at the moment it is worded.
    HttpResponse holding;
    holding.status = 503;
    holding.headers.emplace_back("X-Velto-Update", "holding");
    s.answered(&holding, now - velto::platform::Duration(600));
    EXPECT_EQ(errorDescription(HubError::unreachable(), s, now), "Velto is installing an update. It'll be back in a minute.");
    s.setOnline(false);
    EXPECT_EQ(errorDescription(HubError::unreachable(), s, now), "This Mac is offline.");
}
