// A routine's draft: its problems in order, its form for saving and its written keys; the routine
// actions and the Hermes move as the hub gets them.

#include "VeltoKit/routines/RoutineActions.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include "VeltoKit/routines/HermesCronList.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using test::mustRead;

// Pins how a routine draft is checked, cleaned and written as JSON, and which requests the routine
// actions send. The draft tests start from a good draft, change a field or two and look at
// problem(), normalized() or toJson(). The action tests run against a recording hub, so the order
// of calls in a test decides the index at which each request is found. Expected JSON is compared
// as text, which makes key order part of what is pinned.
RoutineDraft good() {
    RoutineDraft d;
    d.name = "Morning";
    d.bot = BotID::claude();
    d.instruction = "Sum up";
    d.trigger = RoutineTrigger{RoutineTrigger::Days{{1, 2}, "09:00"}};
    d.timeZone = "Europe/Berlin";
    return d;
}

// A case that expects a problem must get the same words from problem() and from normalized(). A
// case that expects none checks problem() alone, because normalized() is stricter: it also refuses
// a blank check.
TEST(RoutineDraft, TheFirstProblemInOrder) {
    const std::string unknown = "This version of Velto can't change that kind of routine.";
    const std::string fullPath = "Name the script by its full path, like ~/Scripts/check-mail.sh.";
    // Parts are counted after splitting on any run of whitespace: "0 9 * *" gives four and is
    // refused, while "  0 9\n*  * *\t" gives 0, 9, *, *, * and passes.
    const std::string fiveParts =
        "Custom times have five parts: minute, hour, day, month and weekday, like \u201c35 8 * * *\u201d.";
    // Some cases break two rules at once to fix which one is told first: an unknown trigger with
    // an empty name reports the trigger. A name made only of spaces, line breaks and a
    // non-breaking space counts as blank. With scriptOnly set and a script named, an empty
    // instruction is accepted. The path is tested as typed, so " /s.sh" is refused for its leading
    // space.
    const struct {
        const char* what;
        std::function<void(RoutineDraft&)> change;
        std::optional<std::string> problem;
    } cases[] = {
        {"fine", [](RoutineDraft&) {}, std::nullopt},
        {"unknown before a blank name", [](RoutineDraft& d) { d.trigger = {}; d.name = ""; }, unknown},
        {"blank name", [](RoutineDraft& d) { d.name = " \n\u00a0\t"; }, "Give it a name."},
        {"script only, none named", [](RoutineDraft& d) { d.scriptOnly = true; d.check = " \t"; d.instruction = ""; },
         "Name the script that does the job."},
        {"script only, named, no instruction", [](RoutineDraft& d) { d.scriptOnly = true; d.check = "/s.sh"; d.instruction = ""; },
         std::nullopt},
        {"no instruction", [](RoutineDraft& d) { d.instruction = "\n "; }, "Say what it should do."},
        {"four cron parts", [](RoutineDraft& d) { d.trigger = {RoutineTrigger::Cron{"0 9 * *"}}; }, fiveParts},
        {"five spaced parts", [](RoutineDraft& d) { d.trigger = {RoutineTrigger::Cron{"  0 9\n*  * *\t"}}; }, std::nullopt},
        {"no days", [](RoutineDraft& d) { d.trigger = {RoutineTrigger::Days{{}, "09:00"}}; }, "Pick at least one day."},
        {"tilde path", [](RoutineDraft& d) { d.check = "~/s.sh"; }, std::nullopt},
        {"relative path", [](RoutineDraft& d) { d.check = "s.sh"; }, fullPath},
        {"space before the path", [](RoutineDraft& d) { d.check = " /s.sh"; }, fullPath},
        {"blank check is no problem yet", [](RoutineDraft& d) { d.check = "  "; }, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh draft for each case keeps one case's change from leaking into the next.
        RoutineDraft d = good();
        c.change(d);
        EXPECT_EQ(d.problem(), c.problem) << c.what;
        auto n = d.normalized();
        // The guard is needed because c.problem is empty for the accepted cases, and the blank
        // check among them still fails in normalized() with words of its own.
        if (c.problem) EXPECT_EQ(n.error().words, *c.problem) << c.what;
    }
}

// A blank check gets past problem() but not past normalized(), while an unset one is accepted by
// both. catchUp survives for the days trigger and is cleared for webhook and event triggers.
TEST(RoutineDraft, NormalizedRefusesABlankCheckAndKeepsCatchUpForClocksOnly) {
    RoutineDraft d = good();
    d.check = "  ";
    EXPECT_EQ(d.normalized().error().words,
              "Name the check script by its full path, like ~/Scripts/check-mail.sh, or switch Check first off.");
    d.check.reset();
    d.catchUp = true;
    EXPECT_TRUE(d.normalized().value().catchUp);
    for (RoutineTrigger t : {RoutineTrigger{RoutineTrigger::Webhook{}}, RoutineTrigger{RoutineTrigger::Event{RoutineEvent::fromRaw("task.added"), {}, {}}}}) {
        d.trigger = t;
        auto n = d.normalized().value();
        EXPECT_FALSE(n.catchUp);
        // d still has catchUp on, so setting it back in n and comparing whole drafts proves that
        // no other field was touched.
        n.catchUp = true;
        EXPECT_EQ(n, d) << "nothing else changes";
    }
}

TEST(RoutineDraft, PickKeepsOrClearsTheBotsOwnPicks) {
    RoutineDraft d = good();
    d.machine = "mini";
    d.model = "m";
    d.effort = "high";
    d.project = "p";
    // Picking the bot the draft already has must not lose the machine chosen for it. Only a change
    // of bot clears machine, model and effort, and the project stays even then.
    d.pick(BotID::claude());
    EXPECT_EQ(d.machine, "mini");
    d.pick(BotID::codex());
    EXPECT_EQ(d.bot, BotID::codex());
    EXPECT_EQ(d.machine, std::nullopt);
    EXPECT_EQ(d.model, std::nullopt);
    EXPECT_EQ(d.effort, std::nullopt);
    EXPECT_EQ(d.project, "p");
}

TEST(RoutineDraft, WrittenKeys) {
    RoutineDraft fresh = good();
    fresh.name = "  Morning\n";
    fresh.model = "";
    // With no check set there is no script to run alone, so this is written as false although the
    // field is true.
    fresh.scriptOnly = true;
    fresh.note = " \t";
    // A new draft writes no routineId. The name is trimmed, and the empty model and the blank note
    // become null instead of empty strings.
    EXPECT_EQ(platform::json::text(fresh.toJson()),
              R"({"name":"Morning","bot":"claude","project":null,"instruction":"Sum up","model":null,"effort":null,)"
              R"("trigger":{"kind":"days","days":[1,2],"at":"09:00"},"timeZone":"Europe/Berlin","enabled":true,)"
              R"("check":null,"scriptOnly":false,"note":null,"catchUp":false})");
    // An empty machine is read into the draft as unset and its key is left out when written. Here
    // scriptOnly stays true because there is a check, and the check and note lose their outer
    // spaces.
    Routine r = mustRead<Routine>(R"({"id":"r1","name":"N","bot":"hermes","machine":"","project":"p","instruction":"i",
        "model":"m","effort":"e","trigger":{"kind":"webhook"},"timeZone":"UTC","enabled":false,"check":" ~/c.sh ",
        "scriptOnly":true,"note":" hi ","catchUp":true})");
    RoutineDraft edit(r);
    EXPECT_EQ(edit.machine, std::nullopt);
    // catchUp is still written as true for a webhook: toJson() doesn't clear it, normalized()
    // does.
    EXPECT_EQ(platform::json::text(edit.toJson()),
              R"({"routineId":"r1","name":"N","bot":"hermes","project":"p","instruction":"i","model":"m","effort":"e",)"
              R"("trigger":{"kind":"webhook"},"timeZone":"UTC","enabled":false,"check":"~/c.sh","scriptOnly":true,)"
              R"("note":"hi","catchUp":true})");
    // A draft read without "enabled" is on.
    EXPECT_TRUE(mustRead<RoutineDraft>("{}").enabled);
}

// Fixes the process-wide default time zone, since the Hermes move requests carry it, and puts the
// old one back so that later tests aren't affected. GoogleTest builds a new fixture for each test,
// so hub.calls starts empty every time.
struct RoutineActions : ::testing::Test {
    void SetUp() override {
        saved.reset(icu::TimeZone::createDefault());
        // adoptDefault takes ownership of the new zone, so nothing here deletes it.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
    }
    // setDefault copies the zone, so saved still owns its own and frees it with the fixture.
    void TearDown() override { icu::TimeZone::setDefault(*saved); }
    // at() throws when fewer than i + 1 calls were made, so a request that was never sent fails
    // the test instead of reading past the end.
    std::string sent(std::size_t i) const { return platform::json::text(hub.calls.at(i).input); }

    std::unique_ptr<icu::TimeZone> saved;
    test::RecordingHub hub;
    // An id and a name are enough for a routine to be read; a reply without the id fails, as the
    // bad reply test shows.
    const std::string routineReply = R"({"id":"r1","name":"N"})";
};

TEST_F(RoutineActions, EachActionsNameInputAndLimit) {
    hub.reply("routine.list", "{}");
    hub.reply("routine.save", routineReply);
    hub.reply("routine.toggle", routineReply);
    hub.reply("routine.key", routineReply);
    hub.reply("routine.run", R"({"id":"run1"})");
    hub.reply("routine.remove", "true");
    EXPECT_TRUE(test::runToEnd(routines(hub, std::nullopt)).ok());
    EXPECT_TRUE(test::runToEnd(routines(hub, "p")).ok());
    EXPECT_TRUE(test::runToEnd(routine(hub, "r1")).ok());
    RoutineDraft d = good();
    EXPECT_EQ(test::runToEnd(saveRoutine(hub, d, "c1")).value().id, "r1");
    EXPECT_TRUE(test::runToEnd(switchRoutine(hub, "r1", false, "c2")).ok());
    EXPECT_EQ(test::runToEnd(runRoutine(hub, "r1", "c3")).value().id, "run1");
    EXPECT_TRUE(test::runToEnd(newRoutineKey(hub, "r1", "c4")).ok());
    EXPECT_TRUE(test::runToEnd(removeRoutine(hub, "r1", "c5")).ok());
    // Listed in the order of the calls above. For the save, the clientId is spliced in just before
    // the closing brace of the draft's own JSON, so {...,"catchUp":false} becomes
    // {...,"catchUp":false,"clientId":"c1"}.
    const std::pair<const char*, std::string> expected[] = {
        {"routine.list", "{}"},
        {"routine.list", R"({"project":"p"})"},
        {"routine.list", R"({"routineId":"r1"})"},
        {"routine.save", platform::json::text(d.toJson()).insert(platform::json::text(d.toJson()).size() - 1, R"(,"clientId":"c1")")},
        {"routine.toggle", R"({"routineId":"r1","enabled":false,"clientId":"c2"})"},
        {"routine.run", R"({"routineId":"r1","clientId":"c3"})"},
        {"routine.key", R"({"routineId":"r1","clientId":"c4"})"},
        {"routine.remove", R"({"routineId":"r1","confirm":true,"clientId":"c5"})"},
    };
    // This has to stop the test on a mismatch, because the loop uses the number of calls to index
    // expected.
    ASSERT_EQ(hub.calls.size(), std::size(expected));
    for (std::size_t i = 0; i < hub.calls.size(); ++i) {
        EXPECT_EQ(hub.calls[i].name, expected[i].first);
        EXPECT_EQ(sent(i), expected[i].second);
        EXPECT_EQ(hub.calls[i].timeout, std::nullopt) << "the client's own 20 s";
    }
}

// One reply isn't JSON at all and the other is valid JSON without the id. Both must come back as a
// failed result.
TEST_F(RoutineActions, BadRepliesFailWithTheDecodersError) {
    hub.reply("routine.list", "<html>502</html>");
    hub.reply("routine.save", R"({"name":"no id"})");
    EXPECT_FALSE(test::runToEnd(routines(hub, std::nullopt)).ok());
    EXPECT_FALSE(test::runToEnd(saveRoutine(hub, good(), "c")).ok());
}

TEST_F(RoutineActions, MovingAHermesJob) {
    HermesCronJob job;
    job.jobID = "j1";
    job.profile = "work";
    job.machine = "studio";
    // The preview is read leniently: a routine that is no object becomes nullopt while the changes
    // and the problem are kept.
    hub.reply("hermes.cron.move.preview", R"({"routine":"nope","changes":["a"],"problem":"Can't"})");
    auto preview = test::runToEnd(previewHermesMove(hub, job, std::nullopt)).value();
    EXPECT_EQ(preview, (HermesMovePreview{std::nullopt, {"a"}, "Can't", std::nullopt}));
    // With no bot given, the bot key is left out rather than sent as null. The zone is the default
    // one set in SetUp.
    EXPECT_EQ(sent(0), R"({"machine":"studio","profile":"work","jobId":"j1","timeZone":"America/New_York"})");

    hub.reply("hermes.cron.move", R"({"state":"done","detail":"Moved","routine":{"id":"r9","name":"N"}})");
    auto moved = test::runToEnd(moveHermesJob(hub, job, BotID::claude(), "c1")).value();
    EXPECT_EQ(moved.routine.id, "r9");
    EXPECT_EQ(sent(1),
              R"({"machine":"studio","profile":"work","jobId":"j1","bot":"claude","timeZone":"America/New_York","clientId":"c1"})");
    // Unlike the preview's bad routine, a missing state fails the whole reply, even though the
    // routine in it can be read.
    hub.reply("hermes.cron.move", R"({"detail":"Moved","routine":{"id":"r9","name":"N"}})");
    EXPECT_FALSE(test::runToEnd(moveHermesJob(hub, job, std::nullopt, "c1")).ok()) << "no state";
}

}  // namespace
}  // namespace velto::kit
