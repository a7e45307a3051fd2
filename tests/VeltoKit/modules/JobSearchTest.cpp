/*
 * Checks the job search records and the calls that carry them to the hub. The record tests read
 * JSON into values, work out columns, days and words from them, and write changes back as exact
 * text. The call tests run a source against a recording hub, then compare the action and body it
 * noted. The JSON helpers at the top feed both halves, so a change to one of them reaches several
 * tests.
 */
#include "VeltoKit/modules/JobSearch.h"

#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/modules/JobSearchSource.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// Serves as input when an overview is read and as the expected text when a profile is written, so
// its key order must match what toJson writes. It has no updatedAt, which the writing test adds by
// itself.
const std::string jobProfile =
    R"({"name":"Ann","email":"a@x","phone":"","location":"Oslo","links":[],"wants":"w","avoid":"","signoff":"A"})";

// The arguments are pasted in unescaped, so id and stage must hold no quotes. The dates argument
// is raw JSON and must be a whole object.
std::string app(const std::string& id, const std::string& stage, int position, const std::string& dates = "{}") {
    return R"({"id":")" + id + R"(","company":"C","title":"T","stage":")" + stage + R"(","position":)" +
           std::to_string(position) + R"(,"notes":"","contacts":[],"stageDates":)" + dates + "}";
}

// The extra text lands inside the object, right after drafts, so it has to begin with a comma, as
// in ,"canSend":null.
std::string overviewWith(const std::string& leads, const std::string& apps, const std::string& extra = "") {
    return R"({"profile":)" + jobProfile + R"(,"resumes":[],"searches":[],"leads":)" + leads +
           R"(,"applications":)" + apps + R"(,"drafts":[])" + extra + "}";
}

// The strict reading test cuts foundAt out together with the comma before it, so foundAt must not
// become the first field here.
const std::string jobLead =
    R"({"id":"l1","link":"https://x","company":"C","title":"T","state":"tracked","foundBy":"b","foundAt":"2025-01-01","seenCount":2})";

TEST(JobSearchRecords, SetsReadUnknownWordsAsTheirFirstCase) {
    struct Case {
        std::string raw;
        std::function<std::string(const platform::json::Val&)> read;
        std::string expected;
    };
    // The three readers return different types. Turning each result into its display word lets one
    // table and one loop cover them all.
    auto stage = [](const platform::json::Val& v) { return std::string(word(readJobStage(v))); };
    auto draft = [](const platform::json::Val& v) {
        auto s = readDraftState(v);
        // The suffix folds canSend into the compared string, so each draft row checks the state's
        // word and whether it can be sent at once.
        return std::string(word(s)) + (canSend(s) ? " can send" : "");
    };
    auto leadWord = [](const platform::json::Val& v) { return std::string(word(readLeadState(v))); };
    // Matching is exact: "Applied" with a capital isn't a known stage and falls back to the first
    // one, Interested. In the same way "queued" becomes Draft and an empty lead state becomes New.
    // Display words differ from the stored ones, as "tracked" shows as Tracking.
    std::vector<Case> cases{
        {R"("Applied")", stage, "Interested"},      {R"("offer")", stage, "Offer"},
        {R"("queued")", draft, "Draft can send"},   {R"("sending")", draft, "Working"},
        {R"("approved")", draft, "Approved, not sent can send"}, {R"("sent")", draft, "Sent"},
        {R"("tracked")", leadWord, "Tracking"},     {R"("")", leadWord, "New"},
    };
    for (const auto& c : cases) {
        auto read = platform::json::decodeWith<std::string>(c.raw, c.read);
        ASSERT_TRUE(read) << c.raw;
        EXPECT_EQ(read.value(), c.expected) << c.raw;
    }
    // A stage that isn't text fails.
    EXPECT_FALSE(platform::json::decodeWith<JobStage>("3", readJobStage));
    // rawValue gives back the stored word and not the display word. Unlike the reader above,
    // jobStage has no fallback: a word that doesn't match exactly gives nothing.
    EXPECT_EQ(rawValue(LeadState::tracked), "tracked");
    EXPECT_FALSE(jobStage("Offer"));
}

TEST(JobSearchRecords, OverviewReadsStrictly) {
    auto ok = platform::json::decode<JobsOverview>(overviewWith("[" + jobLead + "]", "[]"));
    ASSERT_TRUE(ok) << ok.error().message();
    // A missing canSend and a null one, tried below, both read without failing and both come out
    // false.
    EXPECT_FALSE(ok->canSend);
    EXPECT_FALSE(ok->sendNote);
    EXPECT_EQ(ok->leads[0].state, LeadState::tracked);
    auto nullSend = platform::json::decode<JobsOverview>(overviewWith("[]", "[]", R"(,"canSend":null,"sendNote":"n")"));
    ASSERT_TRUE(nullSend);
    EXPECT_FALSE(nullSend->canSend);
    EXPECT_EQ(nullSend->sendNote, "n");

    // One lead without foundAt fails the whole reply, naming the key.
    std::string noFoundAt = std::regex_replace(jobLead, std::regex(R"(,"foundAt":"[^"]*")"), "");
    auto failed = platform::json::decode<JobsOverview>(overviewWith("[" + jobLead + "," + noFoundAt + "]", "[]"));
    ASSERT_FALSE(failed);
    // The good lead stands first, so the message has to give the index of the broken one, 1, as
    // well as the name of the missing key.
    EXPECT_NE(failed.error().message().find("leads[1]"), std::string::npos) << failed.error().message();
    EXPECT_NE(failed.error().message().find("foundAt"), std::string::npos) << failed.error().message();
    // A wrong type inside an application's contacts fails too.
    EXPECT_FALSE(platform::json::decode<JobsOverview>(overviewWith("[]", R"([{"id":"a","company":"C","title":"T","stage":"offer",
        "position":0,"notes":"","contacts":[{"role":"x"}],"stageDates":{}}])")));
}

TEST(JobSearchRecords, DerivedValues) {
    // The lead with empty text in all its fields is valid, and its empty id is needed for the
    // lookup further down. Applications a and c share position 2 on purpose, to show how a tie is
    // settled.
    auto v = platform::json::decode<JobsOverview>(overviewWith(
        R"([{"id":"","link":"","company":"","title":"","state":"new","foundBy":"","foundAt":"","seenCount":0}])",
        "[" + app("a", "applied", 2) + "," + app("b", "applied", 0) + "," + app("c", "applied", 2) + "," +
            app("i1", "interview", 0, R"({"applied":"2025-03-01T00:00:00Z"})") + "," +
            app("i2", "interview", 0, R"({"interview":"2025-03-04T15:30:00Z"})") + "," +
            app("i3", "interview", 0, R"({"interview":"soon"})") + "]"));
    ASSERT_TRUE(v) << v.error().message();
    std::string order;
    for (const auto& a : v->column(JobStage::applied)) order += a.id;
    // Sorted by position: b at 0 comes first, then a and c, which tie at 2 and keep the order they
    // had in the reply.
    EXPECT_EQ(order, "bac");
    EXPECT_TRUE(v->column(JobStage::offer).empty());
    // The day is looked up under the application's current stage. i1 is at interview but has a
    // date only for applied, so it has none. i2's timestamp is cut to its date, and i3's "soon"
    // comes back unchanged.
    EXPECT_EQ(v->application("i1")->stageDay(), std::nullopt);
    EXPECT_EQ(v->application("i2")->stageDay(), "2025-03-04");
    EXPECT_EQ(v->application("i3")->stageDay(), "soon");
    // No id finds nothing, while an empty id is looked up like any other and finds the lead whose
    // id is empty. Ids are compared by case, so "A" doesn't find application a.
    EXPECT_FALSE(v->lead(std::nullopt));
    EXPECT_TRUE(v->lead(""));
    EXPECT_FALSE(v->application("A"));

    JobDraft d;
    // Kinds match by exact case, and what doesn't match is an email, the empty kind included.
    for (auto [kind, expected] : std::vector<std::pair<std::string, std::string>>{
             {"cover-letter", "Cover letter"}, {"follow-up", "Follow-up"}, {"thank-you", "Thank-you"},
             {"Cover-letter", "Email"}, {"", "Email"}}) {
        d.kind = kind;
        EXPECT_EQ(d.kindWord(), expected) << kind;
    }
}

TEST(JobSearchRecords, WrittenByteForByte) {
    JobProfile p{"Ann", "a@x", "", "Oslo", {}, "w", "", "A", std::nullopt};
    EXPECT_EQ(platform::json::text(p.toJson()), jobProfile);
    p.updatedAt = "2025-01-01";
    // Dropping the last character removes the closing brace, so the new field can be appended and
    // the object closed again. The updatedAt field is written last.
    EXPECT_EQ(platform::json::text(p.toJson()), jobProfile.substr(0, jobProfile.size() - 1) + R"(,"updatedAt":"2025-01-01"})");
    // Absent optional fields are left out of the text, not written as null.
    EXPECT_EQ(platform::json::text(JobContact{"Bo", std::nullopt, std::nullopt, std::nullopt, std::nullopt}.toJson()), R"({"name":"Bo"})");

    struct Case {
        std::string what;
        platform::json::Ordered written;
        std::string expected;
    };
    JobAppChange move;
    move.appId = "a1";
    move.stage = JobStage::offer;
    // A field that was never set is left out, but one set to an empty value is written. That keeps
    // "don't touch the notes" apart from "clear the notes" in the text sent.
    JobAppChange emptyContacts;
    emptyContacts.contacts = std::vector<JobContact>{};
    emptyContacts.notes = "";
    // The values are given by position, so a new field in the middle of the struct would shift
    // those after it. The contact's third and fifth values are absent and vanish from the text,
    // while its fourth, "1", comes out as phone.
    JobAppChange full{"a", "l", "C", "T", "k", "L", JobStage::closed, "n",
                      std::vector<JobContact>{{"Bo", "cto", std::nullopt, "1", std::nullopt}}, "call", "2025-05"};
    // The three lists are written even when empty, and active is written even when false. Only the
    // absent id and pay floor drop out.
    JobSearchChange search{std::nullopt, "N", "R", {}, "yes", {"m"}, {}, std::nullopt, false};
    std::vector<Case> cases{
        {"app change with two keys", move.toJson(), R"({"appId":"a1","stage":"offer"})"},
        {"empty contacts and notes", emptyContacts.toJson(), R"({"notes":"","contacts":[]})"},
        {"app change whole", full.toJson(),
         R"({"appId":"a","leadId":"l","company":"C","title":"T","link":"k","location":"L","stage":"closed","notes":"n",)"
         R"("contacts":[{"name":"Bo","role":"cto","phone":"1"}],"nextStep":"call","nextStepDue":"2025-05"})"},
        {"empty draft change", JobDraftChange{}.toJson(), "{}"},
        {"search change", search.toJson(),
         R"({"name":"N","role":"R","places":[],"remote":"yes","mustHaves":["m"],"avoid":[],"active":false})"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::json::text(c.written), c.expected) << c.what;
}

// Reduces a call to whether it succeeded, so that calls with different result types fit the one
// function type in the table below. The call is taken by value and moved into the await, so the
// coroutine owns it for as long as it runs.
template <class T>
asio::awaitable<bool> jobCallDone(JobSearchSource::Call<T> call) {
    co_return (co_await std::move(call)).ok();
}

// The body as sent, with the client id put in its place.
std::string sentBody(const test::RecordingHub::Call& call) {
    // A copy, because the recorded call is const and the id is about to be overwritten.
    platform::json::Ordered body = call.input;
    if (body.is_object() && body.contains("clientId")) {
        std::string id = body["clientId"];
        // The id differs from call to call, so only its form can be checked: upper-case hex digits
        // in groups of 8, 4, 4, 4 and 12. A fixed word then takes its place so that the whole body
        // can be compared as text. A body without an id passes through unchanged and fails against
        // an expected one that has it.
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << id;
        body["clientId"] = "ID";
    }
    return platform::json::text(body);
}

TEST(JobSearchCalls, TheTwelveOperations) {
    struct Case {
        std::string what;
        std::function<asio::awaitable<bool>(JobSearchSource&)> call;
        std::string action;
        std::string body;
    };
    // updatedAt is set here so that the expected body, which lacks it, shows that saving a profile
    // leaves it out.
    JobProfile p{"Ann", "a@x", "", "Oslo", {}, "w", "", "A", "2025-01-01"};
    JobDraftChange noDraft;
    JobAppChange appChange;
    appChange.appId = "a";
    // Bodies are compared as text, so key order counts, and clientId comes last wherever it is
    // sent. Reading the overview is the one call without an id. The saved profile puts links after
    // signoff, unlike the profile's own toJson. Some rows capture p, noDraft or appChange by
    // reference, which holds because the loop below runs them within this scope.
    std::vector<Case> cases{
        {"overview", [&](JobSearchSource& s) { return jobCallDone(s.overview()); }, "jobsearch.read", "{}"},
        {"profile without updatedAt", [&](JobSearchSource& s) { return jobCallDone(s.saveProfile(p)); }, "jobsearch.profile.save",
         R"({"name":"Ann","email":"a@x","phone":"","location":"Oslo","wants":"w","avoid":"","signoff":"A","links":[],"clientId":"ID"})"},
        {"new resume", [](JobSearchSource& s) { return jobCallDone(s.saveResume(std::nullopt, "T", "B")); },
         "jobsearch.resume.save", R"({"title":"T","body":"B","clientId":"ID"})"},
        {"resume", [](JobSearchSource& s) { return jobCallDone(s.saveResume("r1", "T", "B")); }, "jobsearch.resume.save",
         R"({"resumeId":"r1","title":"T","body":"B","clientId":"ID"})"},
        {"archive", [](JobSearchSource& s) { return jobCallDone(s.archiveResume("r1")); }, "jobsearch.resume.save",
         R"({"resumeId":"r1","archived":true,"clientId":"ID"})"},
        {"base", [](JobSearchSource& s) { return jobCallDone(s.makeBase("r1")); }, "jobsearch.resume.base",
         R"({"resumeId":"r1","clientId":"ID"})"},
        {"search", [](JobSearchSource& s) { return jobCallDone(s.saveSearch({"s", "N", "R", {"x"}, "no", {}, {}, "9", true})); },
         "jobsearch.search.save",
         R"({"searchId":"s","name":"N","role":"R","places":["x"],"remote":"no","mustHaves":[],"avoid":[],"payFloor":"9","active":true,"clientId":"ID"})"},
        {"run by claude", [](JobSearchSource& s) { return jobCallDone(s.runSearch("s", BotID::claude())); },
         "jobsearch.search.run", R"({"searchId":"s","bot":"claude","clientId":"ID"})"},
        {"run by another bot", [](JobSearchSource& s) { return jobCallDone(s.runSearch("s", BotID::fromRaw("Gemma"))); },
         "jobsearch.search.run", R"({"searchId":"s","bot":"Gemma","clientId":"ID"})"},
        {"lead", [](JobSearchSource& s) { return jobCallDone(s.setLead("l", LeadState::tracked)); }, "jobsearch.lead.update",
         R"({"leadId":"l","state":"tracked","clientId":"ID"})"},
        {"app", [&](JobSearchSource& s) { return jobCallDone(s.saveApp(appChange)); }, "jobsearch.app.save",
         R"({"appId":"a","clientId":"ID"})"},
        {"move", [](JobSearchSource& s) { return jobCallDone(s.move("a", JobStage::interview, std::nullopt)); },
         "jobsearch.app.move", R"({"appId":"a","stage":"interview","clientId":"ID"})"},
        {"move before", [](JobSearchSource& s) { return jobCallDone(s.move("a", JobStage::offer, "b")); }, "jobsearch.app.move",
         R"({"appId":"a","stage":"offer","before":"b","clientId":"ID"})"},
        {"empty draft", [&](JobSearchSource& s) { return jobCallDone(s.saveDraft(noDraft)); }, "jobsearch.draft.save",
         R"({"clientId":"ID"})"},
        {"send", [](JobSearchSource& s) { return jobCallDone(s.askToSend("d")); }, "jobsearch.draft.send",
         R"({"draftId":"d","clientId":"ID"})"},
    };
    for (const auto& c : cases) {
        // A fresh hub for each row keeps the recorded calls apart, so index 0 is the call under
        // test. It is declared before the source that is built on it and so outlives it.
        test::RecordingHub hub;
        // Only the read turns its reply into a record and needs a complete overview. For the
        // writes, an empty object is enough.
        hub.reply(c.action, c.action == "jobsearch.read" ? overviewWith("[]", "[]") : "{}");
        JobSearchSource source(hub);
        EXPECT_TRUE(test::runToEnd(c.call(source))) << c.what;
        // Stops here if nothing was recorded, since the lines below index the first call.
        ASSERT_EQ(hub.calls.size(), 1u) << c.what;
        EXPECT_EQ(hub.calls[0].name, c.action) << c.what;
        EXPECT_EQ(sentBody(hub.calls[0]), c.body) << c.what;
        EXPECT_FALSE(hub.calls[0].timeout) << c.what;  // the client's default limit
    }
}

TEST(JobSearchCalls, EachCallItsOwnClientID) {
    test::RecordingHub hub;
    hub.reply("jobsearch.draft.send", "{}");
    JobSearchSource source(hub);
    // The same request twice: only the ids can tell the two apart, so asking again must not reuse
    // the first one.
    ASSERT_TRUE(test::runToEnd(source.askToSend("d")));
    ASSERT_TRUE(test::runToEnd(source.askToSend("d")));
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_NE(hub.calls[0].input["clientId"], hub.calls[1].input["clientId"]);
}

TEST(JobSearchCalls, RepliesAndFailures) {
    test::RecordingHub hub;
    JobSearchSource source(hub);
    // The shape of a reply to a send doesn't matter: an object, a list or a bare string all count
    // as done, as long as the text is JSON.
    for (std::string reply : {"{}", "[]", R"("x")", R"({"id":"d","state":"asking"})"}) {
        hub.reply("jobsearch.draft.send", reply);
        EXPECT_TRUE(test::runToEnd(source.askToSend("d"))) << reply;
    }
    // An empty body and an HTML page aren't JSON, so the call fails with a decode error even
    // though the hub reported no failure.
    for (std::string reply : {"", "<html><body>Bad gateway</body></html>"}) {
        hub.reply("jobsearch.draft.send", reply);
        auto r = test::runToEnd(source.askToSend("d"));
        ASSERT_FALSE(r) << reply;
        EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(r.error())) << reply;
    }
    // An error from the hub arrives unchanged as the other kind of error the result can hold, with
    // the server's words intact.
    hub.fail("jobsearch.draft.send", HubError::server("No such draft."));
    auto refused = test::runToEnd(source.askToSend("d"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::get<HubError>(refused.error()), HubError::server("No such draft."));
    hub.reply("jobsearch.read", "<html>200</html>");
    EXPECT_FALSE(test::runToEnd(source.overview()));
}

}  // namespace
}  // namespace velto::kit
