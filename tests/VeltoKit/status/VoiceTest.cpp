// Voice availability on a manual clock with a scripted read, the voice card's JSON, and the appearance
// choice.

#include "VeltoKit/status/VoiceAvailability.h"

#include <gtest/gtest.h>

#include <deque>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/status/AppearanceChoice.h"
#include "VeltoKit/status/VoiceCardAttributes.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using Answer = platform::Result<std::optional<bool>>;

// A read that worked but holds no answer, unlike the next one, which is an error. The model has to
// treat both as no news, so the tests run them side by side.
const Answer cannotTell = std::optional<bool>();
const Answer failed = platform::Error{"no hub"};
Answer says(bool setUp) { return std::optional<bool>(setUp); }

// A read that answers from a script (the last answer repeats) and counts its calls.
struct Voice {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date::fromUnix(1741082400)};
    ReadingPace pace;
    std::deque<Answer> script;
    int reads = 0;
    std::vector<VoiceAvailabilityField> told;
    std::shared_ptr<VoiceAvailability> model;

    // The script needs at least one answer, since the read takes the front without checking. The
    // read and the observer both capture this, so the model must not outlive the struct.
    explicit Voice(std::deque<Answer> answers) : script(std::move(answers)) {
        model = VoiceAvailability::make({loop, clock, pace}, [this]() -> asio::awaitable<Answer> {
            ++reads;
            Answer a = script.front();
            // The last answer stays in place, so a script of one serves any number of reads.
            if (script.size() > 1) script.pop_front();
            co_return a;
        });
        model->observe([this](VoiceAvailabilityField f) { told.push_back(f); });
    }
    ~Voice() {
        // The model may already be gone: one test lets go of it to see its poll end.
        if (model) model->stop();
    }

    // The first run lets a poll that has just begun do its read and set its timer; without it the
    // clock would move before there was a timer to fire. The second run finishes the read that the
    // timer started. So advance(0) is enough to get the first read done.
    void advance(double seconds) {
        loop.runUntilIdle();
        clock.advance(Duration(seconds));
        loop.runUntilIdle();
    }
};

TEST(VoiceAvailability, AReadThatFailsStaysUnknownAndAsksEveryFifteenSeconds) {
    for (const Answer& answer : {failed, cannotTell}) {
        Voice v({answer});
        v.model->begin();
        v.advance(0);
        EXPECT_EQ(v.reads, 1);
        // Stops just short of the 15 second wait and then steps onto it, so both a shorter and a
        // longer wait would fail.
        v.advance(14.9);
        EXPECT_EQ(v.reads, 1);
        v.advance(0.1);
        EXPECT_EQ(v.reads, 2);
        v.advance(15);
        EXPECT_EQ(v.reads, 3);
        EXPECT_FALSE(v.model->isKnown());
        EXPECT_FALSE(v.model->shown());
        // Neither field changed from its starting value, so observers hear nothing, however many
        // reads were made.
        EXPECT_TRUE(v.told.empty());
    }
}

TEST(VoiceAvailability, TheFirstAnswerMakesItKnownAndSlowsThePollToFiveMinutes) {
    Voice v({failed, says(false)});
    v.model->begin();
    // Covers two reads: the failure at 0 and the retry at 15, which says no. That answer is known
    // though it is false, and from here the wait is 300 seconds.
    v.advance(15);
    EXPECT_EQ(v.reads, 2);
    EXPECT_TRUE(v.model->isKnown());
    EXPECT_FALSE(v.model->isSetUp());
    EXPECT_EQ(v.told, (std::vector{VoiceAvailabilityField::isKnown}));  // isSetUp stayed false
    v.advance(299);
    EXPECT_EQ(v.reads, 2);
    v.advance(1);
    EXPECT_EQ(v.reads, 3);
    EXPECT_EQ(v.told.size(), 1u);  // the same answer again tells no one
}

TEST(VoiceAvailability, CannotTellOrAFailureAfterYesKeepsYes) {
    Voice v({says(true), cannotTell, failed, says(false)});
    v.model->begin();
    v.advance(0);
    EXPECT_TRUE(v.model->shown());
    // The order matters in this comparison: the set-up change is told before the known one.
    EXPECT_EQ(v.told, (std::vector{VoiceAvailabilityField::isSetUp, VoiceAvailabilityField::isKnown}));
    // Two steps and not one of 600, so that each read ends and sets its next timer before the
    // clock moves on. They play the empty answer and the failure, and neither may undo the earlier
    // yes.
    v.advance(300);
    v.advance(300);
    EXPECT_EQ(v.reads, 3);
    EXPECT_TRUE(v.model->isSetUp());
    EXPECT_EQ(v.told.size(), 2u);
    // Only a definite no takes the yes back, and even then the answer stays known.
    v.advance(300);
    EXPECT_FALSE(v.model->isSetUp());
    EXPECT_TRUE(v.model->isKnown());
}

TEST(VoiceAvailability, BeginTwiceIsOnePollAndStopThenBeginIsAFreshOne) {
    Voice v({failed});
    v.model->begin();
    v.model->begin();
    v.advance(15);
    // One read at 0 and one at 15. Two polls side by side would have made four.
    EXPECT_EQ(v.reads, 2);
    v.model->stop();
    EXPECT_FALSE(v.model->polling());
    v.advance(60);
    EXPECT_EQ(v.reads, 2);
    v.model->begin();
    v.advance(0);
    EXPECT_EQ(v.reads, 3);  // at once, not at the old poll's turn
    v.advance(15);
    EXPECT_EQ(v.reads, 4);
}

TEST(VoiceAvailability, AwayReadsNothingUntilBackThenAtOnce) {
    Voice v({failed});
    // Set to true, the pace holds reads back, even the very first one after begin().
    v.pace.set(true);
    v.model->begin();
    v.advance(600);
    EXPECT_EQ(v.reads, 0);
    v.pace.set(false);
    v.advance(0);
    EXPECT_EQ(v.reads, 1);
    // Away between two reads: the next one waits for the come-back.
    v.pace.set(true);
    // Well past the 15 second wait, so the timer has had its turn; the read it would have made is
    // held until the pace is set back.
    v.advance(60);
    EXPECT_EQ(v.reads, 1);
    v.pace.set(false);
    v.advance(0);
    EXPECT_EQ(v.reads, 2);
}

TEST(VoiceAvailability, AFixedAnswerIsKnownAtOnceAndPolledEveryFiveMinutes) {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date::fromUnix(1741082400)};
    ReadingPace pace;
    auto yes = VoiceAvailability::make({loop, clock, pace}, true);
    EXPECT_TRUE(yes->shown());
    EXPECT_TRUE(yes->isKnown());
    int told = 0;
    yes->observe([&](VoiceAvailabilityField) { ++told; });
    yes->begin();
    loop.runUntilIdle();
    clock.advance(Duration(299));
    // There is no scripted read to count here, so the timers stand in for it: one is waiting at
    // 299 seconds, and one again after 300, when the next wait has been set.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    clock.advance(Duration(1));
    EXPECT_EQ(clock.pendingTimers(), 1u);
    // The answer was in place before the observer was added, and each poll repeats it, so there is
    // never a change to tell.
    EXPECT_EQ(told, 0);
    yes->stop();
    auto no = VoiceAvailability::make({loop, clock, pace}, false);
    EXPECT_FALSE(no->shown());
    EXPECT_TRUE(no->isKnown());
}

TEST(VoiceAvailability, AModelLetGoEndsItsPoll) {
    Voice v({failed});
    v.model->begin();
    v.advance(0);
    // Drops the test's hold without calling stop(). A poll that kept the model alive would go on
    // reading every 15 seconds; here the count stays at 1 and no timer is left on the clock.
    v.model.reset();
    v.advance(60);
    EXPECT_EQ(v.reads, 1);
    EXPECT_EQ(v.clock.pendingTimers(), 0u);
}

using State = VoiceCardAttributes::ContentState;
using Doing = VoiceCardAttributes::Doing;

TEST(VoiceCard, ContentStateJson) {
    const State bare{Doing::listening, "Go on", std::nullopt, std::nullopt};
    // An absent job is left out of the text, not written as null. Reading takes both forms, as the
    // null case further down shows.
    EXPECT_EQ(platform::json::text(bare.toJson()), R"({"doing":"listening","line":"Go on"})");
    const State busy{Doing::thinking, "Looking", "Find flights", 1741082400.5};
    EXPECT_EQ(platform::json::text(busy.toJson()),
              R"({"doing":"thinking","line":"Looking","job":"Find flights","jobSince":1741082400.5})");
    for (const State& s : {bare, busy}) {
        auto back = platform::json::decode<State>(platform::json::text(s.toJson()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back.value(), s);
    }
    EXPECT_EQ(busy.jobStart(), Date::fromUnix(1741082400.5));
    EXPECT_EQ(bare.jobStart(), std::nullopt);

    auto nulls = platform::json::decode<State>(R"({"doing":"muted","line":"","job":null,"jobSince":null})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls.value(), (State{Doing::muted, "", std::nullopt, std::nullopt}));
    // Both doing and line are required, and doing must match its word exactly, capitals included.
    // An optional field with the wrong type fails the whole state too; it is not quietly dropped.
    for (const char* bad : {R"({"doing":"singing","line":"La"})", R"({"doing":"Listening","line":"La"})",
                            R"({"doing":"listening","line":42})", R"({"line":"La"})", R"({"doing":"listening"})",
                            R"({"doing":"listening","line":"La","jobSince":"now"})"})
        EXPECT_FALSE(platform::json::decode<State>(bad)) << bad;
}

TEST(VoiceCard, AttributesAndLink) {
    const VoiceCardAttributes card{1741082400};
    EXPECT_EQ(card.startDate(), Date::fromUnix(1741082400));
    // A whole number of seconds is still written with a decimal point, and the exact text is
    // compared.
    EXPECT_EQ(platform::json::text(card.toJson()), R"({"startedAt":1741082400.0})");
    auto back = platform::json::decode<VoiceCardAttributes>(platform::json::text(card.toJson()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), card);
    EXPECT_EQ(VoiceCardAttributes::link().text(), "velto://voice");
}

TEST(AppearanceChoice, SavedAndRawWords) {
    using A = AppearanceChoice;
    // A saved word counts only when it matches exactly: no trimming and no change of case.
    // Everything else, including nothing saved, falls back to system. fromRaw below is the strict
    // form and returns nullopt for the same "Dark".
    const std::pair<std::optional<std::string>, A> saved[] = {
        {std::nullopt, A::system}, {"system", A::system}, {"Dark", A::system}, {"", A::system},
        {" dark", A::system},      {"dark", A::dark},     {"light", A::light},
    };
    for (const auto& [text, choice] : saved) EXPECT_EQ(A::fromSaved(text), choice) << text.value_or("(none)");
    EXPECT_EQ(A::fromRaw("Dark"), std::nullopt);
    EXPECT_EQ(A::fromRaw("dark"), A(A::dark));
    std::vector<std::string> titles;
    // Pins the order of the choices as well as their words; the phone title differs from the plain
    // one only for system.
    for (auto c : A::allCases)
        titles.push_back(std::string(A(c).rawValue()) + "/" + std::string(A(c).title()) + "/" + std::string(A(c).phoneTitle()));
    EXPECT_EQ(titles, (std::vector<std::string>{"system/Auto/Match system", "light/Light/Light", "dark/Dark/Dark"}));
    EXPECT_EQ(A::defaultsKey, "appearance");
}

}  // namespace
}  // namespace velto::kit
