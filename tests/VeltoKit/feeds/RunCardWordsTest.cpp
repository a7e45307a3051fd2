/*
 * Checks the words and buttons a run card shows: title, chips, actions, and the lines for
 * failures, questions and replies. Most cards are read from short JSON, so the cases also depend
 * on the values the reader fills in for absent keys. A card may carry its own title, chips and
 * actions, and the tables show when these replace the defaults worked out from state, kind, run id
 * and failure.
 */
#include <gtest/gtest.h>

#include "VeltoKit/feeds/RunCardWords.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;
using Chip = VeltoCard::Chip;
using Action = VeltoCard::Action;

RunCard cardOf(const std::string& json) { return mustRead<RunCard>(json); }

std::vector<std::string> ids(const std::vector<Action>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(a.id);
    return out;
}

// Without a card of its own, make builds one from kind and state: a failed failure gets the title
// "Failed", and a result that is asking gets "Asks you". The routine name becomes the line below
// the title.
TEST(RunCardRecords, TheConstructorsDefaultCardAndKindsFromText) {
    RunCard failing = RunCard::make("f", RunCard::Kind::failure, std::nullopt, "rid", "Digest", "", RunCardState::failed,
                                    RunCard::distantPast, "", 1, {}, {}, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt);
    EXPECT_EQ(failing.card, (VeltoCard{"routine.failed", "routine.failed", "Failed", "Digest", std::nullopt,
                                       std::nullopt, std::nullopt}));
    // The same card read from the wire keeps the plain icon.
    auto read = cardOf(R"({"id":"f","kind":"failure","state":"failed","routine":"Digest","routineId":"rid"})");
    EXPECT_EQ(read.card.icon, "routine");
    EXPECT_EQ(read.card.kind, "routine.failed");
    // Setting the icon makes the two cards equal, which proves it was the only difference and that
    // absent JSON keys read as the same values passed to make above.
    read.card.icon = "routine.failed";
    EXPECT_EQ(read, failing);

    RunCard result = RunCard::make("r", RunCard::Kind::result, std::nullopt, "", "", "", RunCardState::asking,
                                   RunCard::distantPast, "", 1, {}, {}, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt);
    EXPECT_EQ(result.card, (VeltoCard{"routine.result", "routine", "Asks you", "", std::nullopt, std::nullopt, std::nullopt}));
    // A card passed in is kept as it is, even though kind and state here would have given other
    // words.
    VeltoCard own{"x", "star", "Mine", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(RunCard::make("o", RunCard::Kind::failure, own, "", "", "", RunCardState::done, RunCard::distantPast, "",
                            1, {}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt)
                  .card,
              own);

    // Each kind survives the trip to text and back. Reading is case-sensitive, and unknown or
    // empty text gives no kind.
    for (auto k : {RunCard::Kind::result, RunCard::Kind::failure})
        EXPECT_EQ(RunCard::kindFromRaw(RunCard::rawValue(k)), k);
    EXPECT_EQ(RunCard::kindFromRaw("Failure"), std::nullopt);
    EXPECT_EQ(RunCard::kindFromRaw(""), std::nullopt);
}

// The card's own title wins unless it is empty; otherwise the state gives the word, so a running
// card with the title "" reads "Running".
TEST(RunCardWords, TitleAndChips) {
    EXPECT_EQ(RunCardWords::title(cardOf(R"({"id":"c","state":"stopped"})")), "Stopped");
    EXPECT_EQ(RunCardWords::title(cardOf(R"({"id":"c","state":"failed","card":{"kind":"k","icon":"i","title":"Digest"}})")),
              "Digest");
    EXPECT_EQ(RunCardWords::title(cardOf(R"({"id":"c","state":"running","card":{"kind":"k","icon":"i","title":""}})")),
              "Running");

    // Only waiting questions are counted, and one without a state counts as waiting. Here a and b
    // count and c does not, which makes "2 questions".
    const std::string twoAsks = R"("asks":[{"id":"a"},{"id":"b","state":"waiting"},{"id":"c","state":"answered"}])";
    struct Case {
        std::string json;
        std::vector<Chip> chips;
    };
    // The update chip needs more than one update and a card that is not a failure: 5 gives a chip
    // on a result, while 1 and 0 give none. Own chips replace all the defaults, but an empty chip
    // list brings the defaults back.
    const std::vector<Case> cases{
        {R"({"id":"c","state":"done","updates":5,)" + twoAsks + "}",
         {{"Ran", CardTone::ok}, {"Updated 5\u00D7", CardTone::info}, {"2 questions", CardTone::warn}}},
        {R"({"id":"c","kind":"failure","state":"done","updates":5,)" + twoAsks + "}",
         {{"Ran", CardTone::ok}, {"2 questions", CardTone::warn}}},
        {R"({"id":"c","state":"asking","updates":1,"asks":[{"id":"a"}]})",
         {{"Asks you", CardTone::warn}, {"1 question", CardTone::warn}}},
        {R"({"id":"c","state":"failed","updates":0})", {{"Failed", CardTone::bad}}},
        {R"({"id":"c","updates":3,)" + twoAsks + R"(,"card":{"kind":"k","icon":"i","title":"t","chips":[{"text":"Mine"}]}})",
         {{"Mine", std::nullopt}}},
        {R"({"id":"c","updates":3,"card":{"kind":"k","icon":"i","title":"t","chips":[]}})",
         {{"Ran", CardTone::ok}, {"Updated 3\u00D7", CardTone::info}}},
    };
    for (const auto& c : cases) EXPECT_EQ(RunCardWords::chips(cardOf(c.json)), c.chips) << c.json;
}

// These three fragments differ only in what has happened to the failure: nothing yet, fixed, or
// acknowledged.
TEST(RunCardWords, Actions) {
    const std::string open = R"("failure":{"error":"e"})";
    const std::string fixed = R"("failure":{"error":"e","fixedAt":"2026-01-01T00:00:00Z"})";
    const std::string acked = R"("failure":{"error":"e","acknowledgedAt":"2026-01-01T00:00:00Z"})";
    struct Case {
        std::string json;
        std::vector<std::string> ids;
    };
    // By default open is offered in each case, reply needs a run id, and ack needs a failure that
    // is still open. Own actions pass the same conditions: in the last row reply goes because
    // there is no run id, ack stays because the failure is open, and the unknown x is kept. Unlike
    // chips, an empty action list means no actions at all.
    const std::vector<Case> cases{
        {R"({"id":"c"})", {"open"}},
        {R"({"id":"c","runId":"r"})", {"open", "reply"}},
        {R"({"id":"c","runId":"r",)" + open + "}", {"open", "reply", "ack"}},
        {R"({"id":"c",)" + acked + "}", {"open"}},
        {R"({"id":"c","runId":"r","card":{"kind":"k","icon":"i","title":"t","actions":[]}})", {}},
        {R"({"id":"c",)" + fixed + R"(,"card":{"kind":"k","icon":"i","title":"t","actions":[{"id":"ack","label":"A"},{"id":"open","label":"O"}]}})",
         {"open"}},
        {R"({"id":"c",)" + open + R"(,"card":{"kind":"k","icon":"i","title":"t","actions":[{"id":"reply","label":"R"},{"id":"ack","label":"A"},{"id":"x","label":"X"}]}})",
         {"ack", "x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(RunCardWords::actions(cardOf(c.json))), c.ids) << c.json;
    auto defaults = RunCardWords::actions(cardOf(R"({"id":"c","runId":"r",)" + open + "}"));
    // Order, labels and styles are fixed here too; reply is the only primary button.
    EXPECT_EQ(defaults, (std::vector<Action>{{"open", "Open", Action::Style::plain},
                                             {"reply", "Reply", Action::Style::primary},
                                             {"ack", "Acknowledge", Action::Style::plain}}));
}

TEST(RunCardWords, Lines) {
    auto at = platform::Date{1000};
    struct FailureCase {
        RunCardFailure failure;
        std::string line;
    };
    // The count is added only above 1, so 0 and 1 both give the bare error. Once the last field
    // holds a time, the line is "Working again." whatever the error and count; the time itself is
    // not shown.
    for (const auto& c : {FailureCase{{"Timed out", std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt}, "Timed out"},
                          FailureCase{{"Timed out", std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt}, "Timed out"},
                          FailureCase{{"Timed out", std::nullopt, 4, std::nullopt, std::nullopt, std::nullopt}, "Timed out (4 times)"},
                          FailureCase{{"Timed out", std::nullopt, 4, std::nullopt, std::nullopt, at}, "Working again."}})
        EXPECT_EQ(RunCardWords::failureLine(c.failure), c.line);

    struct AskCase {
        RunCardAsk ask;
        std::string line;
    };
    // The state decides before the answer does: a withdrawn question says "no longer needed" even
    // with "Yes" stored. An answered one without stored text falls back to the word "answered".
    // States match by exact case, so "Answered" gives the bare question, just as "waiting" does.
    for (const auto& c : {AskCase{{"a", "Ship it?", {}, false, "answered", "Yes"}, "Ship it? \u2014 Yes"},
                          AskCase{{"a", "Ship it?", {}, false, "answered", std::nullopt}, "Ship it? \u2014 answered"},
                          AskCase{{"a", "Ship it?", {}, false, "withdrawn", "Yes"}, "Ship it? \u2014 no longer needed"},
                          AskCase{{"a", "Ship it?", {}, false, "expired", std::nullopt}, "Ship it? \u2014 no answer in time"},
                          AskCase{{"a", "Ship it?", {}, false, "Answered", "Yes"}, "Ship it?"},
                          AskCase{{"a", "Ship it?", {}, false, "waiting", std::nullopt}, "Ship it?"}})
        EXPECT_EQ(RunCardWords::askLine(c.ask), c.line);

    // The function accepts this local type, so it must be generic over the reply it is given. An
    // empty routine name leaves the trailing space in place.
    struct Reply {
        std::string runId;
        std::string routine;
    };
    EXPECT_EQ(RunCardWords::replying(Reply{"r", "Digest"}), "Replying to Digest");
    EXPECT_EQ(RunCardWords::replying(Reply{"r", ""}), "Replying to ");
}

}  // namespace
}  // namespace velto::kit
