// Hermes job results and delivery, list edits, drafts with their problems, and the bytes of the job
// actions.

#include "VeltoKit/routines/HermesCronDraft.h"

#include <gtest/gtest.h>

#include "Platform/foundation/JsonWrite.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using test::mustRead;
using Outcome = HermesCronOutcome::Case;

// The state word is matched exactly. "Done" and " done" differ from "done" by case or by a space,
// so both become unknown and keep their text for display. A missing or non-string state is also
// unknown, with empty text, and doesn't make the read fail.
TEST(HermesCronResult, StateWordsMapExactly) {
    // The hub's word "unknown" maps to unsure, while Outcome::unknown stands for a word the reader
    // doesn't recognise. The two are easy to swap by name, and here just the second carries text.
    const std::vector<std::tuple<std::string, Outcome, std::string>> cases{
        {R"({"state":"done"})", Outcome::done, ""},
        {R"({"state":"failed"})", Outcome::failed, ""},
        {R"({"state":"unknown"})", Outcome::unsure, ""},
        {R"({"state":"Done"})", Outcome::unknown, "Done"},
        {R"({"state":" done"})", Outcome::unknown, " done"},
        {R"({})", Outcome::unknown, ""},
        {R"({"state":3})", Outcome::unknown, ""},
    };
    for (const auto& [reply, kind, text] : cases) {
        auto result = mustRead<HermesCronResult>(reply);
        EXPECT_EQ(result.outcome.kind(), kind) << reply;
        EXPECT_EQ(result.outcome.text(), text) << reply;
        EXPECT_EQ(result.outcome.done(), kind == Outcome::done) << reply;
    }
}

TEST(HermesCronResult, AJobWithoutAnIdIsNone) {
    auto with = mustRead<HermesCronResult>(R"({"state":"done","detail":"Saved.","job":{"id":"a","machine":"studio"}})");
    ASSERT_TRUE(with.job);
    // The reply names no profile, so "default" fills the middle part of the id: machine, profile
    // and job id joined by slashes.
    EXPECT_EQ(with.job->id(), "studio/default/a");
    EXPECT_EQ(with.detail, "Saved.");
    // One bad field doesn't cost the rest of the reply: a number as detail reads as an empty
    // string, and a job without an id reads as no job, while the state still counts.
    auto without = mustRead<HermesCronResult>(R"({"state":"done","detail":7,"job":{"machine":"studio"}})");
    EXPECT_EQ(without.job, std::nullopt);
    EXPECT_EQ(without.detail, "");
    // An array, a bare string and a page of HTML fail the whole read. That is the line between a
    // damaged reply and an object that merely has odd fields.
    for (const char* bad : {"[]", "<html>busy</html>", "\"done\""})
        EXPECT_FALSE(test::read<HermesCronResult>(bad)) << bad;
}

// Spaces and tabs around the raw value are trimmed, but a newline is not: " bot-chat\t" becomes
// botChat, while "bot-chat\n" stays other with its raw text untouched. Blank and absent values
// both become nothing, which goes on the wire as "local".
TEST(HermesDelivery, ReadingRawAndLabels) {
    using C = HermesDelivery::Case;
    // Each row holds the raw value, the case, the wire text and the label. "Telegram" gets the
    // same label as "telegram" but is a different case, so labels can't be used to tell deliveries
    // apart. In a comma list the parts are joined with "and", and "local" drops out of the words,
    // so "origin, local" is just "where it was made". A lone ":" gives no words, so the raw text
    // is shown.
    const std::vector<std::tuple<std::optional<std::string>, C, std::string, std::string>> cases{
        {" bot-chat\t", C::botChat, "bot-chat", "Its bot chat"},
        {"telegram", C::telegram, "telegram", "Telegram"},
        {"Telegram", C::other, "Telegram", "Telegram"},
        {"local", C::nothing, "local", "Nowhere, Hermes keeps it"},
        {"  ", C::nothing, "local", "Nowhere, Hermes keeps it"},
        {std::nullopt, C::nothing, "local", "Nowhere, Hermes keeps it"},
        {"origin, local", C::other, "origin, local", "where it was made"},
        {"room:42", C::other, "room:42", "a group chat"},
        {"bot-chat, telegram", C::other, "bot-chat, telegram", "its bot's Bot Chat and Telegram"},
        {":", C::other, ":", ":"},
        {"bot-chat\n", C::other, "bot-chat\n", "Bot-chat\n"},
    };
    for (const auto& [raw, kind, wire, label] : cases) {
        const auto d = HermesDelivery::fromRaw(raw);
        EXPECT_EQ(d.kind(), kind) << raw.value_or("none");
        EXPECT_EQ(d.raw(), wire) << raw.value_or("none");
        EXPECT_EQ(d.label(), label) << raw.value_or("none");
    }
    // The vectors are compared element by element, so the order is part of the rule. An other
    // delivery isn't among the choices.
    EXPECT_EQ(HermesDelivery::choices(),
              (std::vector<HermesDelivery>{C::botChat, C::telegram, C::nothing}));
}

// The defaults give ids of the form "studio/default/a". Passing an empty machine makes a job whose
// machine key is left out of the request bytes.
HermesCronJob job(std::string id, std::string machine = "studio", std::string profile = "default") {
    HermesCronJob j;
    j.jobID = std::move(id);
    // The name is copied from j.jobID because id has already been moved from on the line before.
    j.name = j.jobID;
    j.machine = std::move(machine);
    j.profile = std::move(profile);
    return j;
}

// A job is matched by its full id, which includes the computer and the profile. A match is
// replaced at its own index, so the row keeps its place, and anything else goes to the end.
TEST(HermesCronList, PutReplacesInPlaceOrAppends) {
    HermesCronList list{{}, {job("a"), job("b"), job("c")}};
    HermesCronJob changed = job("b");
    changed.name = "Changed";
    list.put(changed);
    ASSERT_EQ(list.jobs.size(), 3u);
    EXPECT_EQ(list.jobs[1].name, "Changed");
    list.put(job("b", "laptop"));  // another computer: another job
    ASSERT_EQ(list.jobs.size(), 4u);
    EXPECT_EQ(list.jobs[3].id(), "laptop/default/b");
}

// Duplicates of the id all go and the rest keep their order: a, b, a, c leaves b, c. An id that
// matches nothing leaves the list as it was.
TEST(HermesCronList, DropRemovesEveryJobOfTheId) {
    HermesCronList list{{}, {job("a"), job("b"), job("a"), job("c")}};
    list.drop("studio/default/a");
    ASSERT_EQ(list.jobs.size(), 2u);
    EXPECT_EQ(list.jobs[0].jobID, "b");
    EXPECT_EQ(list.jobs[1].jobID, "c");
    list.drop("nothing");
    EXPECT_EQ(list.jobs.size(), 2u);
}

// With two entries for one computer the first wins, so "x" is not among studio's profiles. The
// name is matched by case, and a computer that is unlisted or lists no profiles still answers with
// "default" instead of an empty list.
TEST(HermesCronList, ProfilesOfAComputer) {
    auto list = mustRead<HermesCronList>(
        R"({"machines":[{"machine":"bare"},{"machine":"studio","profiles":["default","work"]},{"machine":"studio","profiles":["x"]}]})");
    EXPECT_EQ(list.profiles("bare"), std::vector<std::string>{"default"});
    EXPECT_EQ(list.profiles("studio"), (std::vector<std::string>{"default", "work"}));
    EXPECT_EQ(list.profiles("Studio"), std::vector<std::string>{"default"});
    EXPECT_EQ(list.profiles("elsewhere"), std::vector<std::string>{"default"});
}

// A draft with no problem, so that each row of the table below breaks just what it names. The
// script is left empty, which means the prompt alone satisfies the rule that a new job must say
// what to do.
HermesCronDraft goodNew() {
    HermesCronDraft d("default", "studio");
    d.name = "Disk check";
    d.schedule = "every 2h";
    d.prompt = "Look at the disks";
    return d;
}

// problem() reports one problem at a time, the first in a fixed order, so a draft with neither
// name nor schedule hears about the name.
TEST(HermesCronDraft, ProblemsComeInOrder) {
    // Two code points in eight bytes. With 79 letters before it, the name is 87 bytes and 81 code
    // points but 80 characters, and passes. With 80 letters it is 81 characters and fails.
    // Counting bytes or code points would reject the first.
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // one character with its skin tone
    const std::string nameWords = "Keep the name to one line under 80 characters.";
    const std::string scheduleWords =
        "That schedule can't be right. Try \u201Cevery 2h\u201D or \u201Cevery day at 7:45am\u201D.";
    const std::string scriptWords = "Name a script in Hermes's scripts folder, like disk_check.py.";
    const std::string effortWords =
        "Hermes takes one of these efforts: none, minimal, low, medium, high, xhigh, max, ultra.";
    HermesCronJob edited = job("a");
    edited.prompt = "Old";

    struct Case {
        std::string what;
        std::function<void(HermesCronDraft&)> change;
        std::optional<std::string> problem;
        bool fromJob = false;
    };
    // Limits apply after trimming, so 80 letters with padding pass. U+2028 and U+0085 count as
    // line breaks in a name, as a carriage return does inside a schedule. A schedule may have 120
    // characters but not 121, and may not start with a dash. A script may hold a slash inside but
    // not first, and two dots are refused even in "a..b". An effort is trimmed but matched by
    // case, so " high " passes and "High" doesn't. An empty prompt is fine on an edit, because the
    // job already has one.
    const std::vector<Case> cases{
        {"fine", [](auto&) {}, std::nullopt},
        {"no name", [](auto& d) { d.name = " \n "; }, "Give it a name."},
        {"no name beats no schedule", [](auto& d) { d.name = ""; d.schedule = ""; }, "Give it a name."},
        {"80 characters", [&](auto& d) { d.name = std::string(79, 'a') + thumb; }, std::nullopt},
        {"81 characters", [&](auto& d) { d.name = std::string(80, 'a') + thumb; }, nameWords},
        {"80 padded", [&](auto& d) { d.name = "  " + std::string(80, 'a') + "\n"; }, std::nullopt},
        {"a line separator", [](auto& d) { d.name = "one\u2028two"; }, nameWords},
        {"a next-line", [](auto& d) { d.name = "one\u0085two"; }, nameWords},
        {"a megabyte name", [](auto& d) { d.name = std::string(1 << 20, 'x'); }, nameWords},
        {"no schedule", [](auto& d) { d.schedule = "\t"; }, "Say when it runs."},
        {"120 schedule", [](auto& d) { d.schedule = std::string(120, 's'); }, std::nullopt},
        {"121 schedule", [](auto& d) { d.schedule = std::string(121, 's'); }, scheduleWords},
        {"a dash first", [](auto& d) { d.schedule = "-every 5m"; }, scheduleWords},
        {"a schedule of two lines", [](auto& d) { d.schedule = "every\r2h"; }, scheduleWords},
        {"check-only without a script", [](auto& d) { d.checkOnly = true; d.script = "  "; },
         "A check with no bot needs a script."},
        {"two dots", [](auto& d) { d.script = "a..b"; }, scriptWords},
        {"a slash first", [](auto& d) { d.script = " /x"; }, scriptWords},
        {"a slash inside", [](auto& d) { d.script = "dir/x.py"; }, std::nullopt},
        {"new with neither prompt nor script", [](auto& d) { d.prompt = " "; d.script = ""; }, "Say what it should do."},
        {"new with a script only", [](auto& d) { d.prompt = ""; d.script = "disk_check.py"; }, std::nullopt},
        {"an edit without prompt", [](auto& d) { d.prompt = ""; }, std::nullopt, true},
        {"High", [](auto& d) { d.effort = "High"; }, effortWords},
        {" high ", [](auto& d) { d.effort = " high "; }, std::nullopt},
        {"turbo", [](auto& d) { d.effort = "turbo"; }, effortWords},
    };
    for (const auto& c : cases) {
        // Each row starts from a new draft, so one row's change can't hide or cause another's
        // problem.
        HermesCronDraft d = c.fromJob ? HermesCronDraft(edited) : goodNew();
        // The edited job carries no schedule text. Without this the draft would stop at "Say when
        // it runs." and the row would say nothing about the prompt.
        if (c.fromJob) d.schedule = "every 2h";
        c.change(d);
        EXPECT_EQ(d.problem(), c.problem) << c.what;
    }
}

// The draft copies the job's fields for editing and keeps the whole job as original. isNew() and
// moves() are answered from that original.
TEST(HermesCronDraft, MadeFromAJob) {
    auto j = mustRead<HermesCronJob>(R"({"id":"a","profile":"work","machine":"studio","name":"N",
        "schedule":{"kind":"interval","text":"every 2h","minutes":120},"prompt":"P","deliver":"telegram:12",
        "script":"s.py","noAgent":true,"model":"m","effort":"low","catchUp":false,"enabled":true})");
    HermesCronDraft d(j);
    EXPECT_EQ(d.original, j);
    EXPECT_EQ(d.machine, "studio");
    EXPECT_EQ(d.profile, "work");
    // The draft takes the schedule's text, the form a person would edit, and not its kind or its
    // minutes.
    EXPECT_EQ(d.schedule, "every 2h");
    // "telegram:12" isn't the exact word "telegram", so it is kept as other with its raw text.
    // Reading it as plain telegram would lose the part after the colon on the next save.
    EXPECT_EQ(d.delivery, HermesDelivery::other("telegram:12"));
    EXPECT_EQ(d.script, "s.py");
    EXPECT_TRUE(d.checkOnly);
    // catchUp has three states. False here is a set value, distinct from an unset one, which is
    // saved as null.
    EXPECT_EQ(d.catchUp, false);
    EXPECT_FALSE(d.startOff);
    EXPECT_FALSE(d.isNew());
    EXPECT_FALSE(d.moves());
    // A move is a profile that differs from the original's. A new draft has no original to differ
    // from, so it doesn't move whatever profile it is given.
    d.profile = "default";
    EXPECT_TRUE(d.moves());

    HermesCronDraft fresh("work", std::nullopt);
    EXPECT_TRUE(fresh.isNew());
    EXPECT_FALSE(fresh.moves());
    // A new draft starts out with the bot chat, whereas a job read without a delivery counts as
    // nothing.
    EXPECT_EQ(fresh.delivery, HermesDelivery(HermesDelivery::Case::botChat));
    EXPECT_EQ(fresh.script, "");
}

// The client id is fixed, so whole strings can be compared. That also pins the order of the keys,
// and a reordered field fails these tests.
std::string saveBytes(const HermesCronDraft& d) { return HermesCronInput::Save(d, "c1").toJson().dump(); }

// Absent values are sent in two ways. An empty script, model or effort and an unset catchUp go as
// explicit nulls, while an empty machine and an unset startOff leave their keys out.
TEST(HermesCronInput, SaveBytes) {
    HermesCronDraft fresh("default", "studio");
    fresh.name = " Disk ";
    fresh.schedule = " every 2h ";
    // Name and schedule are trimmed on the way out. A new job sends its prompt even when it is
    // empty; an edit, further down, does not.
    EXPECT_EQ(saveBytes(fresh),
              R"({"machine":"studio","profile":"default","name":"Disk","schedule":"every 2h","prompt":"",)"
              R"("deliver":"bot-chat","script":null,"noAgent":false,"model":null,"effort":null,"catchUp":null,"clientId":"c1"})");
    fresh.startOff = true;
    fresh.machine = "";
    fresh.script = " s.py\t";
    fresh.checkOnly = true;
    fresh.model = " m ";
    fresh.effort = " high";
    fresh.catchUp = true;
    fresh.delivery = HermesDelivery::Case::nothing;
    EXPECT_EQ(saveBytes(fresh),
              R"({"profile":"default","name":"Disk","schedule":"every 2h","prompt":"","deliver":"local",)"
              R"("script":"s.py","noAgent":true,"model":"m","effort":"high","catchUp":true,"paused":true,"clientId":"c1"})");

    HermesCronJob j = job("a", "");
    // The prompt is compared after trimming: " Sum up " and "Sum up\n" both come to "Sum up", so
    // it counts as unchanged and the key is left out of the edit.
    j.prompt = " Sum up ";
    j.catchUp = true;
    j.deliver = "room:7";
    HermesCronDraft moved(j);
    // The request still names the old profile, "default", beside the job id, and puts the new one
    // in moveTo. Sending "work" as the profile would point at a job that isn't there.
    moved.profile = "work";
    moved.prompt = "Sum up\n";
    // The job had catchUp set to true, so clearing it must reach the hub as an explicit null.
    moved.catchUp.reset();
    moved.startOff = true;  // only a new job starts off
    EXPECT_EQ(saveBytes(moved),
              R"({"profile":"default","jobId":"a","moveTo":"work","name":"a","schedule":"","deliver":"room:7",)"
              R"("script":null,"noAgent":false,"model":null,"effort":null,"catchUp":null,"clientId":"c1"})");
    // A prompt that differs after trimming is sent, between schedule and deliver. The delivery
    // goes along whether it changed or not.
    moved.prompt = "Sum up twice";
    EXPECT_NE(saveBytes(moved).find(R"("deliver":"room:7")"), std::string::npos);
    EXPECT_NE(saveBytes(moved).find(R"("moveTo":"work","name":"a","schedule":"","prompt":"Sum up twice")"),
              std::string::npos);
}

TEST(HermesCronCalls, BytesOfEveryAction) {
    platform::MainLoop loop;
    test::RecordingHub hub;
    const std::string answer = R"({"state":"done","detail":"ok"})";
    for (const char* name : {"hermes.cron.save", "hermes.cron.toggle", "hermes.cron.run", "hermes.cron.remove"})
        hub.reply(name, answer);
    // One job without a computer and one with, so the bytes show the machine key both left out and
    // sent.
    const HermesCronJob here = job("a", "");
    const HermesCronJob there = job("b", "studio", "work");
    ASSERT_TRUE(test::runOnLoop(loop, switchHermesCron(hub, here, false, "c1")));
    ASSERT_TRUE(test::runOnLoop(loop, switchHermesCron(hub, there, true, "c2")));
    ASSERT_TRUE(test::runOnLoop(loop, runHermesCron(hub, here, "c3")));
    ASSERT_TRUE(test::runOnLoop(loop, removeHermesCron(hub, here, "c4")));
    ASSERT_TRUE(test::runOnLoop(loop, removeHermesCron(hub, there, "c5")));
    // The draft is saved untouched: the prompt is left out as unchanged, and the job's missing
    // delivery goes out as "local".
    auto result = test::runOnLoop(loop, saveHermesCron(hub, HermesCronDraft(there), "c6"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->outcome.done());
    // A removal carries "confirm":true although the caller passes no such argument.
    const std::vector<std::pair<std::string, std::string>> sent{
        {"hermes.cron.toggle", R"({"profile":"default","jobId":"a","on":false,"clientId":"c1"})"},
        {"hermes.cron.toggle", R"({"machine":"studio","profile":"work","jobId":"b","on":true,"clientId":"c2"})"},
        {"hermes.cron.run", R"({"profile":"default","jobId":"a","clientId":"c3"})"},
        {"hermes.cron.remove", R"({"profile":"default","jobId":"a","confirm":true,"clientId":"c4"})"},
        {"hermes.cron.remove", R"({"machine":"studio","profile":"work","jobId":"b","confirm":true,"clientId":"c5"})"},
        {"hermes.cron.save", R"({"machine":"studio","profile":"work","jobId":"b","name":"b","schedule":"","deliver":"local",)"
                             R"("script":null,"noAgent":false,"model":null,"effort":null,"catchUp":null,"clientId":"c6"})"},
    };
    // This has to stop the test on a mismatch, since the loop below indexes both vectors by the
    // same number.
    ASSERT_EQ(hub.calls.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(hub.calls[i].name, sent[i].first);
        EXPECT_EQ(hub.calls[i].input.dump(), sent[i].second);
        EXPECT_EQ(hub.calls[i].timeout, std::nullopt) << "the client's own limit";
    }
}

TEST(HermesCronCalls, RepliesThatAreNoObjectFail) {
    platform::MainLoop loop;
    test::RecordingHub hub;
    for (const char* bad : {"[]", "<html><body>Bad gateway</body></html>"}) {
        hub.reply("hermes.cron.run", bad);
        EXPECT_FALSE(test::runOnLoop(loop, runHermesCron(hub, job("a"), "c1"))) << bad;
    }
}

// Two bots share the id "hermes" but offer different models, so a test can tell which was picked.
// The first one's model value has a prefix, "p:h1", and the second has no thinking control.
std::vector<Bot> bots() {
    return {mustRead<Bot>(R"({"id":"claude","name":"Claude","machine":"","online":true,"controls":[{"id":"m","name":"Model","category":"model","value":"c1",
                 "choices":[{"value":"c1","name":"C1"}]}]})"),
            mustRead<Bot>(R"({"id":"hermes","name":"Hermes","machine":"","online":true,"controls":[{"id":"m","name":"Model","category":"model","value":"p:h1",
                 "choices":[{"value":"p:h1","name":"P · H1"}]},{"id":"t","name":"Thinking","category":"thought_level","value":"low",
                 "choices":[{"value":"low","name":"Low"},{"value":"high","name":"High"}]}]})"),
            mustRead<Bot>(R"({"id":"hermes","name":"Second","machine":"","online":true,"controls":[{"id":"m","name":"Model","category":"model","value":"h2",
                 "choices":[{"value":"h2","name":"H2"}]}]})")};
}

TEST(HermesCronDraft, ChoicesFollowTheJobsBot) {
    auto models = [](const RoutineChoices& c) {
        std::vector<std::string> out;
        for (const auto& m : c.models) out.push_back(m.value);
        return out;
    };
    HermesCronJob claudeJob = job("a", "studio", "work");
    claudeJob.bot = BotID::claude();
    HermesCronJob codexJob = job("b");
    codexJob.bot = BotID::codex();

    // The models come from the job's own bot, Claude, while the shown name follows the job's
    // profile, "work", and not the bot's name.
    const auto byOwnBot = HermesCronDraft(claudeJob).choices(bots());
    EXPECT_EQ(models(byOwnBot), std::vector<std::string>{"c1"});
    EXPECT_EQ(byOwnBot.botName, "Work");
    // A draft without a job uses the Hermes bot. Its model "p:h1" is offered as "h1", without the
    // part up to the colon.
    const auto fresh = HermesCronDraft("default", std::nullopt).choices(bots());
    EXPECT_EQ(models(fresh), std::vector<std::string>{"h1"});
    EXPECT_EQ(fresh.botName, "Hermes");
    EXPECT_EQ(fresh.efforts.size(), 2u);
    // Codex isn't among the bots, so the choice falls back to Hermes. With two of that id the
    // earlier one gives "h1", where the later would give "h2".
    EXPECT_EQ(models(HermesCronDraft(codexJob).choices(bots())), std::vector<std::string>{"h1"}) << "the first Hermes bot";
    // With no bots at all there are no models to offer, but the efforts fall back to the fixed
    // ladder, so an effort can still be chosen.
    const auto none = HermesCronDraft(codexJob).choices({});
    EXPECT_TRUE(none.models.empty());
    EXPECT_EQ(none.efforts.size(), RoutineChoices::effortLadder().size());
}

// The model comes first, as its raw value, then the effort in words, joined by a middle dot. An
// empty effort counts as unset, so with a model alone no dot is left over.
TEST(HermesCronDraft, ChoiceWords) {
    HermesCronDraft d("default", std::nullopt);
    EXPECT_EQ(d.choiceWords(), "Uses the bot's usual settings");
    d.effort = "xhigh";
    EXPECT_EQ(d.choiceWords(), "Extra high effort");
    d.model = "m";
    EXPECT_EQ(d.choiceWords(), "m \u00B7 Extra high effort");
    d.effort = "";
    EXPECT_EQ(d.choiceWords(), "m");
}

}  // namespace
}  // namespace velto::kit
