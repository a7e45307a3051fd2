// The Hermes jobs model on a manual clock, with the hub's replies held open and released in any order,
// and a job's move into a routine.

#include "VeltoKit/routines/HermesCronModel.h"

#include <functional>

#include <gtest/gtest.h>

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/VeltoKit/routines/RoutineModelsTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// Job a names no profile, so its id is "studio/default/a"; job b runs under "work" with its own
// bot, claude. The laptop lists no profiles. Tests rely on the order of the two jobs, since
// held(0) and held(1) pick them by index.
const std::string cronListText = R"({"machines":[{"machine":"studio","profiles":["default","work"]},{"machine":"laptop"}],
    "jobs":[{"id":"a","machine":"studio","name":"Disk","enabled":true,"nextRunAt":"2026-03-01T10:00:00Z","prompt":"Look"},
            {"id":"b","machine":"studio","profile":"work","name":"Mail","bot":"claude","enabled":false,
             "nextRunAt":"2026-03-01T11:00:00Z"}]})";

// A preview with a routine and no problem, which is what canMove() asks for.
const std::string previewText = R"({"routine":{"name":"Disk","bot":"hermes","trigger":{"kind":"hours","hours":2},
    "scriptOnly":false},"changes":["one"]})";

// Drops the result so that a save or a confirm can be spawned as a plain void task. The test can
// then look at the model while the work is still waiting on a held reply.
template <class T>
asio::awaitable<void> ignored(asio::awaitable<T> work) {
    // An awaitable can't be copied and is awaited once, so it has to be moved into the co_await.
    co_await std::move(work);
}

// Each test starts with the list already read. Without that first read, value() would hold nothing
// for held() and heldIds() to look at.
struct HermesJobsModelTest : test::RoutineModelsFixture {
    std::shared_ptr<HermesCronModel> model = HermesCronModel::create(context, hub, nullptr, countedIds());

    HermesJobsModelTest() {
        // The reply has to be in place before the refresh, or the first read would have no list to
        // bring back.
        hub->reply("hermes.cron.list", cronListText);
        refresh();
    }
    void refresh() { read(*model->list); }
    // Returns a copy, so a job taken before a change still shows the old values afterwards. An
    // index past the end throws instead of reading stray memory.
    HermesCronJob held(std::size_t i) const { return model->list->value()->jobs.at(i); }
    std::vector<std::string> heldIds() const {
        std::vector<std::string> out;
        for (const auto& j : model->list->value()->jobs) out.push_back(j.id());
        return out;
    }
    // The count includes the fixture's own first read, so tests compare it with an earlier count
    // and not with zero.
    std::size_t reads() const { return hub->callsOf("hermes.cron.list").size(); }
};

// Two switches of one job overlap. The row must follow the later one throughout, and the first
// reply must not undo what the second is still waiting for.
TEST_F(HermesJobsModelTest, SwitchingOffThenOnBeforeTheFirstEnds) {
    hub->hold("hermes.cron.toggle");
    hub->reply("hermes.cron.toggle", R"({"state":"done","detail":"Switched."})");
    const HermesCronJob disk = held(0);
    // The loop isn't turned until both switches have been asked for, so the checks in between show
    // that the row changes at once and doesn't wait for the hub.
    model->setOn(disk, false);
    EXPECT_FALSE(held(0).enabled);
    EXPECT_EQ(held(0).nextRunAt, std::nullopt) << "switching off clears the next run on screen";
    // The copy still says the job is on. The answer has to come from what the model knows by id,
    // and not from the job handed in.
    EXPECT_FALSE(model->isOn(disk));
    model->setOn(held(0), true);
    EXPECT_TRUE(held(0).enabled);
    EXPECT_EQ(held(0).nextRunAt, std::nullopt) << "switching on keeps it as it was";
    EXPECT_TRUE(model->isOn(disk));
    loop.runUntilIdle();
    ASSERT_EQ(hub->waiting("hermes.cron.toggle"), 2u);
    EXPECT_EQ(hub->callsOf("hermes.cron.toggle")[0].input.dump(),
              R"({"machine":"studio","profile":"default","jobId":"a","on":false,"clientId":"id-1"})");
    EXPECT_EQ(hub->callsOf("hermes.cron.toggle")[1].input["on"], true);

    // One release lets one reply through. When the first switch ends, the entry in switching()
    // must stay, because it now belongs to the second; clearing it by job id alone would drop the
    // later wish.
    hub->release("hermes.cron.toggle");
    loop.runUntilIdle();
    EXPECT_EQ(model->switching(), (std::map<std::string, bool>{{"studio/default/a", true}})) << "the later switch keeps it";
    EXPECT_TRUE(model->isOn(disk));
    hub->release("hermes.cron.toggle");
    loop.runUntilIdle();
    EXPECT_TRUE(model->switching().empty());
    EXPECT_EQ(model->said().at("studio/default/a"), "Switched.");
    EXPECT_EQ(model->problem(), std::nullopt);
    // Both switches got an answer of done, so neither clientId is kept for a retry.
    EXPECT_TRUE(model->changeIDs().held().empty());
    EXPECT_TRUE(held(0).enabled) << "the list read after each switch brings back the hub's view";
}

// The job's id sits in running() from the first ask until its reply. A second ask finds it there
// and is ignored, so one tap too many doesn't run the job twice.
TEST_F(HermesJobsModelTest, ASecondRunNowWhileOneIsInFlightSendsNothing) {
    hub->hold("hermes.cron.run");
    // The hub's "unknown" means it can't tell whether the job ran. The model handles it like a
    // failure: the detail becomes the problem and is also noted beside the job.
    hub->reply("hermes.cron.run", R"({"state":"unknown","detail":"Hermes didn't answer in time."})");
    model->runNow(held(0));
    model->runNow(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(hub->callsOf("hermes.cron.run").size(), 1u);
    EXPECT_EQ(model->running(), (std::set<std::string>{"studio/default/a"}));
    hub->release("hermes.cron.run");
    loop.runUntilIdle();
    EXPECT_TRUE(model->running().empty());
    EXPECT_EQ(model->problem(), "Hermes didn't answer in time.") << "unsure counts as not done";
    EXPECT_EQ(model->said().at("studio/default/a"), "Hermes didn't answer in time.");
}

// When the hub can't be reached, nobody knows whether the request arrived, so the retry carries
// the same clientId and can be recognised as the same change. An answer from the server settles
// the matter, and the next ask is a new change.
TEST_F(HermesJobsModelTest, OneClientIdAfterUnreachableANewOneAfterA4xx) {
    hub->fail("hermes.cron.run", HubFailure(HubError::unreachable()));
    for (int i = 0; i < 2; ++i) {
        model->runNow(held(0));
        loop.runUntilIdle();
    }
    EXPECT_EQ(clientIdOf("hermes.cron.run", 0), clientIdOf("hermes.cron.run", 1));
    EXPECT_EQ(model->problem(), failureDescription(HubFailure(HubError::unreachable())));
    hub->fail("hermes.cron.run", HubFailure(HubError::server("Bad request")));
    for (int i = 0; i < 2; ++i) {
        model->runNow(held(0));
        loop.runUntilIdle();
    }
    // Call 2 goes out before its refusal is known, so it still carries the id of calls 0 and 1.
    // The refusal drops that id, and call 3 gets a fresh one.
    EXPECT_EQ(clientIdOf("hermes.cron.run", 2), clientIdOf("hermes.cron.run", 1));
    EXPECT_NE(clientIdOf("hermes.cron.run", 3), clientIdOf("hermes.cron.run", 2));
}

// A save of another draft under the same key is another change: it goes out under its own clientId, and
// the key keeps only the latest.
TEST_F(HermesJobsModelTest, AnotherDraftUnderTheSameKeyIsAnotherChange) {
    // The draft is taken by value, so both named drafts grow from the same fresh one and differ in
    // name alone. All the required fields are filled, or save would stop before sending.
    auto draftNamed = [](HermesCronDraft draft, std::string name) {
        draft.name = std::move(name);
        draft.schedule = "every 2h";
        draft.prompt = "Look";
        return draft;
    };
    // The save calls run 0 for Disk, then 1, 2 and 3 for Mail. Both drafts are for a new job and
    // so share a key, which means the key alone can't decide whether a clientId may be used again.
    const HermesCronDraft fresh("work", std::string("studio"));
    const HermesCronDraft disk = draftNamed(fresh, "Disk"), mail = draftNamed(fresh, "Mail");
    hub->fail("hermes.cron.save", HubFailure(HubError::unreachable()));
    test::runOnLoop(loop, model->save(disk));
    test::runOnLoop(loop, model->save(mail));
    EXPECT_NE(clientIdOf("hermes.cron.save", 1), clientIdOf("hermes.cron.save", 0)) << "another new job";
    test::runOnLoop(loop, model->save(mail));
    EXPECT_EQ(clientIdOf("hermes.cron.save", 2), clientIdOf("hermes.cron.save", 1)) << "the same job again";
    hub->reply("hermes.cron.save", R"({"state":"done","detail":"Made.","job":{"id":"n","machine":"studio"}})");
    test::runOnLoop(loop, model->save(mail));
    // The save that succeeds still goes out under the id of Mail's first failed try. The done
    // answer then frees the key, and nothing is held.
    EXPECT_EQ(clientIdOf("hermes.cron.save", 3), clientIdOf("hermes.cron.save", 1));
    EXPECT_TRUE(model->changeIDs().held().empty());

    // The same rule for an edit: calls 4 and 5 send one draft twice and share an id, while call 6
    // changes the name and gets its own. The numbers carry on from the four saves above.
    hub->fail("hermes.cron.save", HubFailure(HubError::unreachable()));
    const HermesCronDraft edited = draftNamed(HermesCronDraft(held(0)), "Disk space");
    test::runOnLoop(loop, model->save(edited));
    test::runOnLoop(loop, model->save(edited));
    test::runOnLoop(loop, model->save(draftNamed(HermesCronDraft(held(0)), "Disk use")));
    EXPECT_EQ(clientIdOf("hermes.cron.save", 5), clientIdOf("hermes.cron.save", 4));
    EXPECT_NE(clientIdOf("hermes.cron.save", 6), clientIdOf("hermes.cron.save", 5)) << "another edit";
}

// A retry after a list read that changed the job: a run keeps its clientId until the job has run since
// (its lastRunAt moved); a switch and a removal keep theirs whatever the read brought.
TEST_F(HermesJobsModelTest, ARetryAfterAListReadKeepsItsClientIdUntilTheJobRan) {
    struct Action {
        std::string name;
        std::function<void(HermesCronModel&, const HermesCronJob&)> ask;
    };
    const std::vector<Action> actions = {
        {"hermes.cron.run", [](HermesCronModel& m, const HermesCronJob& j) { m.runNow(j); }},
        {"hermes.cron.toggle", [](HermesCronModel& m, const HermesCronJob& j) { m.setOn(j, false); }},
        {"hermes.cron.remove", [](HermesCronModel& m, const HermesCronJob& j) { m.remove(j); }},
    };
    // The fields are spliced into the job as the second read brings it. The flag is about a run;
    // for the other two actions a new id is wrong in every row.
    struct Read {
        std::string fields;
        bool runGetsANewId;
    };
    // The starting point for each row. All but the last row repeat this time and change something
    // else, such as the state, the error or the next run, and none of that proves that the job
    // ran. The last moves it from 08:00 to 10:00.
    const std::string ran = R"("lastRunAt":"2026-03-01T08:00:00Z")";
    const std::vector<Read> reads = {
        {ran + R"(,"stale":true)", false},
        {ran + R"(,"state":"running")", false},
        {ran + R"(,"failureStreak":3)", false},
        {ran + R"(,"lastStatus":"error","lastError":"disk full")", false},
        {ran + R"(,"nextRunAt":"2026-03-01T12:00:00Z")", false},
        {R"("lastRunAt":"2026-03-01T10:00:00Z")", true},
    };
    // The fields follow a comma inside the job object, so an empty string here would give broken
    // JSON.
    auto list = [](const std::string& fields) {
        return R"({"jobs":[{"id":"a","machine":"studio","name":"Disk","enabled":true,)" + fields + "}]}";
    };
    for (const auto& action : actions) {
        for (const auto& read : reads) {
            SCOPED_TRACE(action.name + " after a read of " + read.fields);
            // Each pairing of action and read gets its own hub and model, which hide the
            // fixture's. Otherwise clientIds held from one round, and its calls, would leak into
            // the next.
            auto hub = std::make_shared<test::RecordingHub>();
            auto model = HermesCronModel::create(context, hub, nullptr, countedIds());
            hub->reply("hermes.cron.list", list(ran));
            // The loop variable read hides the fixture's method of that name, so the call needs
            // this->.
            this->read(*model->list);
            hub->fail(action.name, HubFailure(HubError::unreachable()));
            action.ask(*model, model->list->value()->jobs.at(0));
            loop.runUntilIdle();
            hub->reply("hermes.cron.list", list(read.fields));
            this->read(*model->list);
            // The job is taken from the list again, so the retry is asked with the newly read
            // values and not with the old copy.
            action.ask(*model, model->list->value()->jobs.at(0));
            loop.runUntilIdle();
            const auto calls = hub->callsOf(action.name);
            ASSERT_EQ(calls.size(), 2u);
            const bool newId = calls[1].input["clientId"] != calls[0].input["clientId"];
            EXPECT_EQ(newId, action.name == "hermes.cron.run" && read.runGetsANewId);
            // Even when a run gets a new id, one is held: the new id takes the old one's place
            // under the key and doesn't pile up beside it.
            EXPECT_EQ(model->changeIDs().held().size(), 1u);
        }
    }
}

// The save calls are numbered from the first draft that passes the check: 0 failed, 1 an
// unrecognised state, 2 a gateway failure, 3 unreachable, 4 refused by the server, 5 done. The
// editor stays open through the failures and closes on the last.
TEST_F(HermesJobsModelTest, SavingChecksFirstAndKeepsTheEditorOnAFailure) {
    model->newJob("work", "studio");
    HermesCronDraft draft = *model->editing();
    // The draft's own problem is the answer, and it comes before a clientId is made or a call is
    // sent.
    EXPECT_EQ(test::runOnLoop(loop, model->save(draft)), "Give it a name.");
    EXPECT_TRUE(hub->callsOf("hermes.cron.save").empty());
    EXPECT_TRUE(model->changeIDs().held().empty());

    draft.name = "Disk";
    draft.schedule = "every 2h";
    draft.prompt = "Look";
    const auto before = reads();
    // With an empty detail the model has its own sentence to show. When the hub gives a detail,
    // that is used, even with a state word the reader doesn't recognise.
    hub->reply("hermes.cron.save", R"({"state":"failed","detail":""})");
    EXPECT_EQ(test::runOnLoop(loop, model->save(draft)), "Hermes didn't change it.");
    hub->reply("hermes.cron.save", R"({"state":"Nope","detail":"Hermes is busy."})");
    EXPECT_EQ(test::runOnLoop(loop, model->save(draft)), "Hermes is busy.");
    EXPECT_TRUE(model->editing());
    EXPECT_EQ(reads(), before) << "a refused save reads nothing";

    // A gateway failure is treated like an unreachable hub: the save may have arrived, so the next
    // try keeps its clientId.
    hub->fail("hermes.cron.save", HubFailure(HubError::gateway()));
    EXPECT_EQ(test::runOnLoop(loop, model->save(draft)), failureDescription(HubFailure(HubError::gateway())));
    hub->fail("hermes.cron.save", HubFailure(HubError::unreachable()));
    test::runOnLoop(loop, model->save(draft));
    EXPECT_EQ(clientIdOf("hermes.cron.save", 3), clientIdOf("hermes.cron.save", 2)) << "resent in transit";
    EXPECT_EQ(model->changeIDs().held().count("save new"), 1u);
    hub->fail("hermes.cron.save", HubFailure(HubError::server("No")));
    test::runOnLoop(loop, model->save(draft));
    hub->reply("hermes.cron.save", R"({"state":"done","detail":"Made.","job":{"id":"n","machine":"studio","profile":"work"}})");
    EXPECT_EQ(test::runOnLoop(loop, model->save(draft)), std::nullopt);
    EXPECT_NE(clientIdOf("hermes.cron.save", 5), clientIdOf("hermes.cron.save", 4)) << "a 4xx never got there";
    EXPECT_EQ(model->editing(), std::nullopt);
    // A new job has no id until the hub answers, so the words are filed under the job in the
    // reply.
    EXPECT_EQ(model->said().at("studio/work/n"), "Made.");
}

TEST_F(HermesJobsModelTest, SavingUnderAnotherProfileMovesTheRowBeforeTheListIsRead) {
    model->edit(held(0));
    HermesCronDraft draft = *model->editing();
    draft.profile = "work";
    // The listed job has no schedule text, so the draft needs one to pass the check made before
    // sending.
    draft.schedule = "every 2h";
    hub->reply("hermes.cron.save",
               R"({"state":"done","detail":"Moved to Work.","job":{"id":"a2","machine":"studio","profile":"work"}})");
    // With the next list read held, whatever the rows show after the save comes from the save's
    // reply alone.
    hub->hold("hermes.cron.list");
    // Spawned and not run to its end, because the test has to look while the list read is still
    // open.
    auto task = platform::spawn(loop, ignored(model->save(draft)));
    loop.runUntilIdle();
    ASSERT_EQ(hub->callsOf("hermes.cron.save").size(), 1u);
    EXPECT_EQ(hub->callsOf("hermes.cron.save")[0].input["moveTo"], "work");
    // The old row is dropped and the job from the reply is appended, so it lands after b instead
    // of taking the old place. Leaving out the drop would show the job under both profiles until
    // the next read.
    EXPECT_EQ(heldIds(), (std::vector<std::string>{"studio/work/b", "studio/work/a2"}));
    EXPECT_EQ(model->said().at("studio/work/a2"), "Moved to Work.") << "said under the new id";
    EXPECT_EQ(model->said().count("studio/default/a"), 0u);
    EXPECT_EQ(model->editing(), std::nullopt);
    EXPECT_EQ(hub->waiting("hermes.cron.list"), 1u);
    hub->release("hermes.cron.list");
    loop.runUntilIdle();
}

// The question whether to remove is closed by the attempt itself, even when it fails. The row goes
// just on a done answer.
TEST_F(HermesJobsModelTest, Removing) {
    model->setRemoving(held(1));
    hub->reply("hermes.cron.remove", R"({"state":"failed","detail":"Hermes keeps that one."})");
    model->remove(held(1));
    loop.runUntilIdle();
    EXPECT_EQ(heldIds().size(), 2u) << "a failed removal leaves the row";
    EXPECT_EQ(model->problem(), "Hermes keeps that one.");
    EXPECT_EQ(model->said().at("studio/work/b"), "Hermes keeps that one.");
    EXPECT_EQ(model->removing(), std::nullopt);

    // The fixture's list reply still names both jobs, so the row is gone because the model dropped
    // it, and not because a read left it out. The words said about the job go with it.
    hub->reply("hermes.cron.remove", R"({"state":"done","detail":"Gone."})");
    model->remove(held(1));
    loop.runUntilIdle();
    EXPECT_EQ(heldIds(), std::vector<std::string>{"studio/default/a"});
    EXPECT_EQ(model->said().count("studio/work/b"), 0u);
    EXPECT_EQ(hub->callsOf("hermes.cron.remove")[1].input["confirm"], true);
}

TEST_F(HermesJobsModelTest, RepliesThatAreNoObjectLeaveTheRowAndSaySo) {
    for (const char* bad : {"[1,2]", "<html><body>502</body></html>"}) {
        hub->reply("hermes.cron.toggle", bad);
        // Cleared for each reply, so that the second round can't pass on the problem left by the
        // first.
        model->setProblem(std::nullopt);
        model->setOn(held(0), true);
        loop.runUntilIdle();
        EXPECT_EQ(heldIds().size(), 2u) << bad;
        ASSERT_TRUE(model->problem()) << bad;
        EXPECT_FALSE(model->problem()->empty()) << bad;
        EXPECT_TRUE(model->switching().empty()) << bad;
    }
}

// Without a computer the first one in the list is used. An unlisted computer, one without profiles
// and a model that has read nothing all answer "default", so these cases all have a profile to
// offer.
TEST_F(HermesJobsModelTest, BotsOfAComputer) {
    EXPECT_EQ(model->bots("studio"), (std::vector<std::string>{"default", "work"}));
    EXPECT_EQ(model->bots(std::nullopt), (std::vector<std::string>{"default", "work"})) << "the first computer's";
    EXPECT_EQ(model->bots("laptop"), std::vector<std::string>{"default"});
    EXPECT_EQ(model->bots("elsewhere"), std::vector<std::string>{"default"});
    auto fresh = HermesCronModel::create(context, hub);
    EXPECT_EQ(fresh->bots("studio"), std::vector<std::string>{"default"}) << "before the first read";
}

TEST_F(HermesJobsModelTest, ObserversAreToldOnlyOfRealChanges) {
    int told = 0;
    // The first function marks what is watched by reading it, and the second is called when that
    // changes. The problem is already empty, so setting it to nothing again must stay silent.
    auto tracking = platform::Tracking::run([&] { (void)model->problem(); }, [&] { ++told; });
    model->setProblem(std::nullopt);
    EXPECT_EQ(told, 0);
    model->setProblem("x");
    EXPECT_EQ(told, 1);
    auto again = platform::Tracking::run([&] { (void)model->editing(); (void)model->said(); }, [&] { ++told; });
    model->setEditing(std::nullopt);
    // The detail is empty, yet said() changes, because the job had no entry before. editing() was
    // already empty, so the line above adds nothing to the count.
    hub->reply("hermes.cron.run", R"({"state":"done","detail":""})");
    model->runNow(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(told, 2) << "a first word about a job is a change";
    // This one watches said() alone. The second run also changes running(), but that isn't read
    // here and so doesn't count.
    auto third = platform::Tracking::run([&] { (void)model->said(); }, [&] { ++told; });
    model->runNow(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(told, 2) << "the same word again is not";
}

TEST(HermesJobsModelWithoutClient, EveryActionFailsAsNotJoined) {
    platform::MainLoop loop;
    // These are declared before the model and so are destroyed after it, whatever it keeps of
    // them.
    platform::ManualClock clock{loop, platform::Date{0}};
    ReadingPace pace;
    HubSignals signals;
    auto model = HermesCronModel::create(HubReaderContext{loop, clock, pace, signals}, nullptr);
    // The one sentence expected from each action when there is no client to send through.
    const std::string words = failureDescription(HubFailure(HubError::notJoined()));
    auto list = std::make_shared<HermesCronList>();
    auto task = platform::spawn(loop, model->list->refresh());
    loop.runUntilIdle();
    ASSERT_TRUE(model->list->state().problem());
    EXPECT_EQ(model->list->state().problem()->title,
              ReadProblem::make(HubError::notJoined(), clock.now(), signals, clock.now()).title);

    // The job is built by hand, since a model without a client has no list to take one from.
    HermesCronJob job;
    job.jobID = "a";
    HermesCronDraft draft("default", std::nullopt);
    // The draft has to be free of problems, or save would answer with the first of those and not
    // with the missing client.
    draft.name = "N";
    draft.schedule = "every 2h";
    draft.prompt = "P";
    EXPECT_EQ(test::runOnLoop(loop, model->save(draft)), words);
    model->setOn(job, true);
    loop.runUntilIdle();
    EXPECT_EQ(model->problem(), words);
    // Cleared so that the next check sees the run's own failure and not the one left by the
    // switch.
    model->setProblem(std::nullopt);
    model->runNow(job);
    loop.runUntilIdle();
    EXPECT_EQ(model->problem(), words);
    // Unlike an unreachable hub, a missing client leaves no doubt that nothing was sent, so no
    // clientId is kept for a retry.
    EXPECT_TRUE(model->changeIDs().held().empty());

    // A move keeps its failures to itself: the words go into moving()->problem. With no preview it
    // can't be confirmed, so confirmMove() returns nothing.
    model->startMove(job);
    loop.runUntilIdle();
    ASSERT_TRUE(model->moving());
    EXPECT_EQ(model->moving()->problem, words);
    EXPECT_FALSE(model->moving()->canMove());
    EXPECT_EQ(test::runOnLoop(loop, model->confirmMove()), std::nullopt);
}

TEST_F(HermesJobsModelTest, ADroppedModelIsNoCrash) {
    hub->hold("hermes.cron.run");
    hub->hold("hermes.cron.move.preview");
    hub->reply("hermes.cron.run", R"({"state":"done","detail":"Ran."})");
    hub->reply("hermes.cron.move.preview", previewText);
    model->runNow(held(0));
    model->startMove(held(0));
    // The loop is turned first, so that both calls are already waiting at the hub when the model
    // goes away.
    loop.runUntilIdle();
    std::weak_ptr<HermesCronModel> weak = model;
    model.reset();
    // The model is gone while its calls are still open, so waiting work must not own it. A task
    // holding a strong pointer would keep it alive until the hub answered.
    EXPECT_TRUE(weak.expired());
    // The replies now arrive with no model to take them. Work that resumes here has to check that
    // the model still exists before it touches it.
    hub->release("hermes.cron.run");
    hub->release("hermes.cron.move.preview");
    loop.runUntilIdle();
}

// Moving a job into a routine.

TEST_F(HermesJobsModelTest, StartingAMoveReadsItsPreview) {
    hub->reply("hermes.cron.move.preview", previewText);
    model->startMove(held(1));
    // The move is there before the loop has turned, with the job's own bot chosen and a waiting
    // sentence as its summary.
    ASSERT_TRUE(model->moving());
    EXPECT_EQ(model->moving()->bot, BotID::claude()) << "the job's own bot";
    EXPECT_EQ(model->moving()->summary(), "Looking at what would change\u2026");
    loop.runUntilIdle();
    const auto call = hub->callsOf("hermes.cron.move.preview").at(0);
    EXPECT_EQ(call.input["bot"], "claude");
    // A preview asks what would change and changes nothing itself, so a repeat does no harm and no
    // clientId is needed.
    EXPECT_FALSE(call.input.contains("clientId"));
    ASSERT_TRUE(model->moving()->preview);
    EXPECT_TRUE(model->moving()->canMove());

    model->moveBot(BotID::claude());
    loop.runUntilIdle();
    EXPECT_EQ(hub->callsOf("hermes.cron.move.preview").size(), 1u) << "the same bot sends nothing";
}

// Each preview belongs to the bot it was asked for. Answers can come late, so one is taken just
// when its move is still open with the same bot.
TEST_F(HermesJobsModelTest, AnAnswerForAnEarlierBotIsDropped) {
    hub->reply("hermes.cron.move.preview", previewText);
    model->startMove(held(0));
    loop.runUntilIdle();
    // The first preview has already been answered. From here on calls wait, so claude's is call 1
    // and codex's is call 2.
    hub->hold("hermes.cron.move.preview");
    model->moveBot(BotID::claude());
    // Changing the bot clears the old preview at once, so the move can't be confirmed on what was
    // read for another bot.
    EXPECT_EQ(model->moving()->preview, std::nullopt);
    loop.runUntilIdle();
    model->moveBot(BotID::codex());
    loop.runUntilIdle();
    ASSERT_EQ(hub->waiting("hermes.cron.move.preview"), 2u);
    EXPECT_EQ(hub->callsOf("hermes.cron.move.preview").at(1).input["bot"], "claude");
    EXPECT_EQ(hub->callsOf("hermes.cron.move.preview").at(2).input["bot"], "codex");
    hub->reply("hermes.cron.move.preview", R"({"problem":"Claude can't run scripts."})");
    hub->release("hermes.cron.move.preview");
    loop.runUntilIdle();
    EXPECT_EQ(model->moving()->preview, std::nullopt) << "claude's answer came after the switch to codex";
    hub->reply("hermes.cron.move.preview", previewText);
    hub->release("hermes.cron.move.preview");
    loop.runUntilIdle();
    ASSERT_TRUE(model->moving()->preview);
    EXPECT_EQ(model->moving()->bot, BotID::codex());

    // Cancelled while a read is in flight: the answer is dropped.
    model->moveBot(BotID::hermes());
    loop.runUntilIdle();
    model->setMoving(std::nullopt);
    // The move was closed while this read was open. Its answer must not bring the move back.
    hub->release("hermes.cron.move.preview");
    loop.runUntilIdle();
    EXPECT_EQ(model->moving(), std::nullopt);
}

TEST_F(HermesJobsModelTest, APreviewThatFailsKeepsTheMoveClosedToConfirming) {
    hub->fail("hermes.cron.move.preview", HubFailure(HubError::unreachable()));
    model->startMove(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(model->moving()->problem, failureDescription(HubFailure(HubError::unreachable())));
    EXPECT_FALSE(model->moving()->canMove());
    // A confirm without a preview returns nothing and sends nothing, so a person can't agree to
    // changes that were never shown.
    EXPECT_EQ(test::runOnLoop(loop, model->confirmMove()), std::nullopt);
    EXPECT_TRUE(hub->callsOf("hermes.cron.move").empty());
    hub->reply("hermes.cron.move.preview", previewText);
    // Reading again is the way out of a failed preview: the problem is cleared, and a good answer
    // makes the move possible.
    auto reading = platform::spawn(loop, model->readMove());
    loop.runUntilIdle();
    EXPECT_EQ(model->moving()->problem, std::nullopt);
    EXPECT_TRUE(model->moving()->canMove());
}

// The routine is in the reply whatever the state, so a test with a failed state shows that the
// state decides, and not the presence of a routine.
std::string doneMove(std::string state) {
    return R"({"state":")" + state + R"(","detail":"Velto runs it now.","routine":{"id":"r9","name":"Disk"}})";
}

TEST_F(HermesJobsModelTest, AConfirmThatFailsInTransitIsSentAgainUnderItsClientId) {
    std::vector<std::string> got;
    model->moved = [&](const Routine& r) { got.push_back(r.id); };
    hub->reply("hermes.cron.move.preview", previewText);
    model->startMove(held(0));
    loop.runUntilIdle();
    hub->fail("hermes.cron.move", HubFailure(HubError::unreachable()));
    EXPECT_EQ(test::runOnLoop(loop, model->confirmMove()), std::nullopt);
    ASSERT_TRUE(model->moving());
    // A failure in transit leaves the move open and no longer working, so the same move can be
    // confirmed again.
    EXPECT_FALSE(model->moving()->working);
    EXPECT_EQ(model->moving()->problem, failureDescription(HubFailure(HubError::unreachable())));

    hub->hold("hermes.cron.move");
    hub->reply("hermes.cron.move", doneMove("done"));
    // Spawned with the reply held, which leaves this confirm in flight for the checks that follow.
    auto task = platform::spawn(loop, ignored(model->confirmMove()));
    loop.runUntilIdle();
    EXPECT_TRUE(model->moving()->working);
    EXPECT_FALSE(model->moving()->canMove()) << "no second confirm while one is in flight";
    // canMove() is false while one is working, so this returns at once without sending. The count
    // of two calls at the end, one failed and one done, confirms it.
    EXPECT_EQ(test::runOnLoop(loop, model->confirmMove()), std::nullopt);
    EXPECT_EQ(clientIdOf("hermes.cron.move", 1), clientIdOf("hermes.cron.move", 0));
    const auto before = reads();
    hub->release("hermes.cron.move");
    loop.runUntilIdle();
    EXPECT_EQ(got, std::vector<std::string>{"r9"});
    EXPECT_EQ(model->moving(), std::nullopt);
    EXPECT_EQ(model->said().at("studio/default/a"), "Velto runs it now.");
    EXPECT_EQ(model->problem(), std::nullopt);
    // A finished move pauses the job in Hermes, so the list is read once more to show it as it now
    // stands.
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(hub->callsOf("hermes.cron.move").size(), 2u);
}

// Here the hub did answer, so the move closes, in contrast to a failure in transit. The answer is
// still returned, and its detail becomes the problem, but moved isn't called even though the reply
// names a routine.
TEST_F(HermesJobsModelTest, AFailedOrUnsureMoveClosesAndHandsNoRoutineOn) {
    for (const std::string state : {"failed", "unknown"}) {
        int calls = 0;
        model->moved = [&](const Routine&) { ++calls; };
        model->setProblem(std::nullopt);
        hub->reply("hermes.cron.move.preview", previewText);
        model->startMove(held(0));
        loop.runUntilIdle();
        hub->reply("hermes.cron.move", doneMove(state));
        auto answer = test::runOnLoop(loop, model->confirmMove());
        ASSERT_TRUE(answer) << state;
        EXPECT_EQ(answer->state, state);
        EXPECT_EQ(calls, 0) << state;
        EXPECT_EQ(model->moving(), std::nullopt) << state;
        EXPECT_EQ(model->problem(), "Velto runs it now.") << state;
    }
}

// moved runs in the middle of confirmMove() and may destroy the very model that called it. What
// follows the callback must not touch the model without checking that it is still there.
TEST_F(HermesJobsModelTest, AMovedThatDropsTheModel) {
    hub->reply("hermes.cron.move.preview", previewText);
    hub->reply("hermes.cron.move", doneMove("done"));
    model->startMove(held(0));
    loop.runUntilIdle();
    std::shared_ptr<HermesCronModel>* owner = &model;
    int calls = 0;
    model->moved = [&, owner](const Routine&) {
        ++calls;
        owner->reset();
    };
    const auto before = reads();
    // The weak pointer is passed as a parameter so that it lives in the coroutine itself.
    // runOnLoop must not be given a strong pointer, or resetting the owner in the callback
    // wouldn't destroy the model.
    auto answer = test::runOnLoop(loop, [](std::weak_ptr<HermesCronModel> weak) -> asio::awaitable<std::optional<HermesMoveResult>> {
        auto held = weak.lock();
        auto confirming = held->confirmMove();
        // The confirm was created while the model was surely alive, but its body starts when it is
        // awaited. Letting go of the lock first leaves the fixture's pointer as the test's one
        // owner.
        held.reset();
        co_return co_await std::move(confirming);
    }(model));
    ASSERT_TRUE(answer);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(reads(), before) << "nothing is read for a model that is gone";
}

// An empty routine text leaves the preview without a routine. The preview itself is there in each
// case, so "no routine" is tested apart from "nothing read yet".
HermesMove moveWith(BotID bot, std::string routine, std::optional<std::string> problem = std::nullopt) {
    HermesCronJob job;
    job.jobID = "a";
    job.name = "Disk check";
    HermesMovePreview preview;
    if (!routine.empty()) preview.routine = test::mustRead<RoutineDraft>(routine);
    preview.problem = std::move(problem);
    return HermesMove(job, std::move(bot), preview);
}

TEST(HermesMove, Summaries) {
    const std::string hours = R"({"trigger":{"kind":"hours","hours":2}})";
    const std::string tail = ", and the job is paused in Hermes so it can't run twice.";
    // The wording of the schedule isn't fixed here. It is cut out of this first summary, with the
    // tail still attached, and reused as the expected ending of the others.
    const std::string every = moveWith(BotID::hermes(), hours).summary();
    const std::string head = "Velto takes over \u201CDisk check\u201D: ";
    ASSERT_TRUE(every.starts_with(head + "Hermes runs it ")) << every;
    ASSERT_TRUE(every.ends_with(tail)) << every;
    const std::string when = every.substr((head + "Hermes runs it ").size());
    // The schedule stands in the middle of a sentence, so it must start in lower case. The cast is
    // needed because std::islower is undefined for a negative char.
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(when[0]))) << when;

    // The profile name "default" is shown as Hermes, and an unfamiliar bot by its own name with a
    // capital. A script-only routine whose check is blank is still worded as the bot's run; with
    // "disk.py" it becomes "its script runs". A problem replaces the whole sentence even when
    // there is a routine, and a preview with neither reads as still looking.
    const std::vector<std::pair<HermesMove, std::string>> cases{
        {moveWith(BotID::unknown("default"), hours), head + "Hermes runs it " + when},
        {moveWith(BotID::claude(), hours), head + "Claude runs it " + when},
        {moveWith(BotID::unknown("ana-bot"), hours), head + "Ana-bot runs it " + when},
        {moveWith(BotID::hermes(), R"({"trigger":{"kind":"hours","hours":2},"scriptOnly":true,"check":" \n"})"),
         head + "Hermes runs it " + when},
        {moveWith(BotID::hermes(), R"({"trigger":{"kind":"hours","hours":2},"scriptOnly":true,"check":"disk.py"})"),
         head + "its script runs " + when},
        {moveWith(BotID::hermes(), hours, "Hermes can't hand this over."), "Hermes can't hand this over."},
        {moveWith(BotID::hermes(), ""), "Looking at what would change\u2026"},
    };
    for (const auto& [move, words] : cases) EXPECT_EQ(move.summary(), words);

    // A move needs three things at once: a routine, no problem and no confirm in flight. The
    // checks below take away one at a time.
    EXPECT_TRUE(moveWith(BotID::hermes(), hours).canMove());
    EXPECT_FALSE(moveWith(BotID::hermes(), hours, "No.").canMove()) << "a routine and a problem";
    EXPECT_FALSE(moveWith(BotID::hermes(), "").canMove()) << "no routine";
    HermesMove working = moveWith(BotID::hermes(), hours);
    working.working = true;
    EXPECT_FALSE(working.canMove());
}

}  // namespace
}  // namespace velto::kit
