// The Hermes job list as the hub sends it, its hub call, and the jobs model's reader and presence flag.

#include "VeltoKit/routines/HermesCronModel.h"

#include <gtest/gtest.h>

#include "Platform/dispatch/Task.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using platform::Date;
using test::mustRead;

// The reader needs nothing but a string id: the name falls back to that id, the profile to default
// and the bot to Hermes. Comparing against a default-built job also pins the fields not listed one
// by one below.
TEST(HermesCronList, AJobWithOnlyAnIdTakesEveryDefault) {
    auto list = mustRead<HermesCronList>(R"({"jobs":[{"id":"x2"}]})");
    ASSERT_EQ(list.jobs.size(), 1u);
    const HermesCronJob& job = list.jobs[0];
    HermesCronJob expected;
    expected.jobID = "x2";
    expected.name = "x2";
    EXPECT_EQ(job, expected);
    EXPECT_EQ(job.profile, "default");
    EXPECT_EQ(job.bot, BotID::hermes());
    EXPECT_EQ(job.schedule.kind, HermesCronSchedule::Kind::unknown);
    // id() joins machine, profile and job id with slashes. This job names no machine, so the first
    // part is empty and the key starts with a slash, unlike studio/work/abc in the next test.
    EXPECT_EQ(job.id(), "/default/x2");
    EXPECT_TRUE(list.machines.empty());
}

// One reply mixes good, mistyped and missing fields. A bad field falls back by itself and its
// entry survives; an entry goes only when the key that identifies it is missing or is not a
// string.
TEST(HermesCronList, FieldsReadOrFallBackOneByOne) {
    auto list = mustRead<HermesCronList>(R"({"machines":[
            {"machine":"studio","bot":"hermes","at":"2026-03-01T10:00:00Z","stale":false,"profiles":["default","work"],
             "problems":[{"profile":"work","detail":"No config"},{"profile":"x"},"broken"]},
            {"machine":"laptop","stale":"no","profiles":["a",3]},
            {"bot":"hermes"}],
        "jobs":[
            {"id":"abc","profile":"work","machine":"studio","bot":"claude","name":"Morning",
             "schedule":{"kind":"cron","text":"every day at 7:45am","expr":"45 7 * * *","minutes":"x","runAt":"soon"},
             "prompt":"Sum up","deliver":"telegram","skills":["news"],"script":"s.sh","noAgent":true,"model":"m",
             "effort":"high","workdir":"/w","catchUp":false,"enabled":true,"state":"scheduled",
             "pausedReason":null,"nextRunAt":"2026-03-02T07:45:00Z","lastRunAt":"bad","lastStatus":"ok",
             "lastError":7,"failureStreak":2,"stale":true},
            {"id":"w","schedule":{"kind":"weekly","text":"weekly","minutes":60},"skills":["a",1],"failureStreak":1.5},
            {"name":"no id"},
            {"id":5}]})");
    // Three machines are sent, but the last has no machine key and is dropped.
    ASSERT_EQ(list.machines.size(), 2u);
    const auto& studio = list.machines[0];
    EXPECT_EQ(studio.bot, BotID::hermes());
    EXPECT_EQ(studio.at, Date::fromUnix(1772359200));
    EXPECT_FALSE(studio.stale);
    EXPECT_EQ(studio.profiles, (std::vector<std::string>{"default", "work"}));
    // Problems are filtered singly: the one without a detail and the bare string go, and the
    // complete one stays.
    EXPECT_EQ(studio.problems, (std::vector<HermesCronMachine::Problem>{{"work", "No config"}}));
    const auto& laptop = list.machines[1];
    EXPECT_TRUE(laptop.stale);  // unreadable counts as stale
    // A list of strings is taken whole or not at all: the number 3 in ["a",3] empties it rather
    // than leaving "a". The skills of the second job follow the same rule.
    EXPECT_TRUE(laptop.profiles.empty());
    EXPECT_EQ(laptop.bot, std::nullopt);

    // Four jobs are sent; the one without an id and the one whose id is the number 5 are dropped.
    ASSERT_EQ(list.jobs.size(), 2u);
    const auto& job = list.jobs[0];
    EXPECT_EQ(job.id(), "studio/work/abc");
    EXPECT_EQ(job.bot, BotID::claude());
    // Minutes of "x" and a run time of "soon" become empty without spoiling the kind, text and
    // expression beside them.
    EXPECT_EQ(job.schedule, (HermesCronSchedule{HermesCronSchedule::Kind::cron, "every day at 7:45am", "45 7 * * *",
                                                std::nullopt, std::nullopt}));
    EXPECT_EQ(job.skills, std::vector<std::string>{"news"});
    EXPECT_TRUE(job.noAgent);
    EXPECT_EQ(job.catchUp, false);
    EXPECT_TRUE(job.enabled);
    EXPECT_EQ(job.nextRunAt, Date::fromUnix(1772437500));
    // An unreadable date and, on the next line, a number where a string belongs both read as
    // absent, not as a failed job.
    EXPECT_EQ(job.lastRunAt, std::nullopt);
    EXPECT_EQ(job.lastError, std::nullopt);
    EXPECT_EQ(job.failureStreak, 2);
    EXPECT_TRUE(job.stale);
    const auto& odd = list.jobs[1];
    // A kind the reader doesn't recognise turns into unknown, yet the text and minutes sent with
    // it are kept for display.
    EXPECT_EQ(odd.schedule.kind, HermesCronSchedule::Kind::unknown);
    EXPECT_EQ(odd.schedule.text, "weekly");
    EXPECT_EQ(odd.schedule.minutes, 60);
    EXPECT_TRUE(odd.skills.empty());
    // 1.5 is not a whole number, so the streak falls back to 0 instead of being rounded.
    EXPECT_EQ(odd.failureStreak, 0);

    // Inside the object, a wrong type or null for either list reads as an empty list. A reply
    // whose top level is an array fails the read altogether.
    EXPECT_TRUE(mustRead<HermesCronList>(R"({"machines":{},"jobs":null})").jobs.empty());
    EXPECT_FALSE(test::read<HermesCronList>("[]"));
}

TEST(HermesCronList, HermesIsHereWithAMachineOrAJob) {
    // One entry in either list is enough; empty lists and absent lists both give false.
    const std::pair<const char*, bool> cases[] = {
        {R"({"machines":[{"machine":"studio"}]})", true},
        {R"({"jobs":[{"id":"a"}]})", true},
        {R"({"machines":[],"jobs":[]})", false},
        {R"({})", false},
    };
    for (const auto& [reply, here] : cases) EXPECT_EQ(mustRead<HermesCronList>(reply).hermesIsHere(), here) << reply;
}

// Members are initialised in the order they are declared: clock takes loop, and context takes the
// four above it, so keep context below them.
struct HermesCronModelTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date{0}};
    ReadingPace pace;
    HubSignals signals;
    HubReaderContext context{loop, clock, pace, signals};
    std::shared_ptr<test::RecordingHub> hub = std::make_shared<test::RecordingHub>();

    // Starts the read and drives the loop until nothing is left to run, so a caller can check the
    // model's state straight after it returns.
    void refresh(HermesCronModel& model) {
        auto task = platform::spawn(loop, model.list->refresh());
        loop.runUntilIdle();
    }
};

TEST_F(HermesCronModelTest, TheCallSendsAnEmptyObject) {
    hub->reply("hermes.cron.list", R"({"jobs":[{"id":"a"}]})");
    auto list = test::runOnLoop(loop, hermesCronJobs(*hub));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->jobs.size(), 1u);
    ASSERT_EQ(hub->calls.size(), 1u);
    EXPECT_EQ(hub->calls[0].name, "hermes.cron.list");
    // The input must be an object with no keys, not null or a missing value.
    EXPECT_EQ(hub->calls[0].input.dump(), "{}");
}

TEST_F(HermesCronModelTest, NotHereBeforeAnyReadAndHereOnceAListNamesAMachine) {
    hub->reply("hermes.cron.list", R"({"machines":[],"jobs":[]})");
    auto model = HermesCronModel::create(context, hub);
    EXPECT_FALSE(model->hermesIsHere());
    EXPECT_EQ(model->list->state(), ReadState::loading());
    EXPECT_EQ(model->list->wait(), platform::Duration(30));
    EXPECT_TRUE(hub->calls.empty());  // asking made no call

    int told = 0;
    // The comparison adds 1 for a value change and 0 for other fields, so told counts new values
    // and not state changes.
    model->list->observe([&](HubReaderField f) { told += f == HubReaderField::value; });
    refresh(*model);
    // The first list counts as a change although it is empty, while the presence flag stays false.
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(model->hermesIsHere());

    hub->reply("hermes.cron.list", R"({"machines":[{"machine":"studio"}]})");
    refresh(*model);
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(model->hermesIsHere());
    EXPECT_EQ(hub->callsOf("hermes.cron.list").size(), 2u);
}

TEST_F(HermesCronModelTest, WithoutAClientTheReadFailsAsNotJoined) {
    auto model = HermesCronModel::create(context, nullptr);
    refresh(*model);
    EXPECT_FALSE(model->list->value());
    ASSERT_TRUE(model->list->state().problem());
    // The expected title is built from the same error, clock and signals, so rewording the message
    // does not break this check.
    EXPECT_EQ(model->list->state().problem()->title,
              ReadProblem::make(HubError::notJoined(), clock.now(), signals, clock.now()).title);
}

TEST_F(HermesCronModelTest, AGivenReaderIsShared) {
    hub->reply("hermes.cron.list", R"({"jobs":[{"id":"a"}]})");
    auto first = HermesCronModel::create(context, hub);
    // The second model has no client of its own; it takes the first one's reader, so a refresh
    // through the first shows up in both.
    auto second = HermesCronModel::create(context, nullptr, first->list);
    EXPECT_EQ(second->list, first->list);
    refresh(*first);
    EXPECT_TRUE(second->hermesIsHere());
}

}  // namespace
}  // namespace velto::kit
