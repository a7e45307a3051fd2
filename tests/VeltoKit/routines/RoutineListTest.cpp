// The routine list as the hub sends it, the edits a screen makes to it, and a routine's web address.

#include "VeltoKit/routines/RoutineList.h"

#include <gtest/gtest.h>

#include "VeltoKit/routines/HermesCronList.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;

// Checks how a routine list survives bad data, how single routines are put into it or found in it,
// and how a webhook's address and command line are built. Bad rows are dropped one by one, while a
// reply that isn't an object fails as a whole. The helper turns routines into their ids in list
// order, with a star on the name "again", so one comparison shows order, presence and replacement.
std::vector<std::string> ids(const std::vector<Routine>& routines) {
    std::vector<std::string> out;
    for (const auto& r : routines) out.push_back(r.id + (r.name == "again" ? "*" : ""));
    return out;
}

// A routine or run without an id is dropped, as is the bare 7, but an outcome the app doesn't know
// is kept with its raw text. The day's records are keyed by routineId: the second one for "a",
// with ran [9], is ignored, the one without a routineId is dropped, and "b" counts even with
// nothing else in it.
TEST(RoutineList, DropsBadRowsAndKeepsTheFirstRecordOfADay) {
    auto list = mustRead<RoutineList>(R"({
        "routines":[{"id":"a","name":"A","project":"p"},{"name":"no id"},{"id":"b","name":"B"},7,
                    {"id":"c","name":"C","project":"p"}],
        "runs":[{"id":"r1","outcome":"done"},{"outcome":"done"},{"id":"r2","outcome":"moonwalk"}],
        "counts":{"routines":3,"hermesJobs":2},
        "today":[{"routineId":"a","from":"2025-03-09T05:00:00Z","ran":[1,0,2],"quiet":"x","runs":[{"id":"t"},{}]},
                 {"routineId":"a","ran":[9]},{"ran":[1]},{"routineId":"b"}]})");
    EXPECT_EQ(ids(list.routines), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(list.runs.size(), 2u);
    EXPECT_EQ(list.runs[1].outcome.rawValue(), "moonwalk");
    EXPECT_EQ(list.hubCounts, std::nullopt) << "counts without total are none";
    ASSERT_EQ(list.today.size(), 2u);
    const auto& a = list.today.at("a");
    EXPECT_EQ(a.ran, (std::vector<std::int64_t>{1, 0, 2}));
    // A "quiet" of the wrong type reads as empty and doesn't cost the record its other fields.
    EXPECT_TRUE(a.quiet.empty());
    EXPECT_EQ(a.runs.size(), 1u);
    EXPECT_EQ(a.from, platform::Date::fromUnix(1741496400));
    EXPECT_EQ(ids(list.routinesIn("p")), (std::vector<std::string>{"a", "c"}));

    // With the total present the counts are read, and they stand as sent even though no routines
    // came with them.
    auto counted = mustRead<RoutineList>(R"({"counts":{"routines":3,"hermesJobs":2,"total":5}})");
    EXPECT_EQ(counted.hubCounts, (RoutineList::Counts{3, 2, 5}));
    EXPECT_TRUE(counted.routines.empty());
}

// Leniency stops at the top level. An empty object is a valid empty list, but an array, null, an
// empty body or HTML is an error, so a broken reply can't pass for "no routines".
TEST(RoutineList, AReplyThatIsNoObjectFails) {
    for (const char* reply : {"[]", "<html>Bad gateway</html>", "", "null"})
        EXPECT_FALSE(test::read<RoutineList>(reply).ok()) << reply;
}

// The id decides: "a" keeps its place and takes the new name, and the unseen "z" goes to the end.
TEST(RoutineList, PutReplacesInPlaceOrAppends) {
    RoutineList list({Routine{.id = "a", .name = "A"}, Routine{.id = "b", .name = "B"}}, {}, {});
    list.put(Routine{.id = "a", .name = "again"});
    list.put(Routine{.id = "z", .name = "Z"});
    EXPECT_EQ(ids(list.routines), (std::vector<std::string>{"a*", "b", "z"}));
}

// Kind, machine, profile and job id must all match, the kind with its exact case, so "capital" and
// "other" are passed over. The origin's last field, "any name", plays no part. Of the two full
// matches the earlier one in the list wins.
TEST(RoutineList, MovedIntoFindsTheFirstRoutineFromThatJob) {
    HermesCronJob job;
    job.jobID = "j1";
    job.profile = "work";
    job.machine = "studio";
    auto moved = [](std::string id, std::string kind, std::string profile) {
        return Routine{.id = std::move(id), .name = "n", .from = RoutineOrigin{kind, "studio", profile, "j1", "any name"}};
    };
    RoutineList list({Routine{.id = "plain", .name = "n"}, moved("capital", "Hermes", "work"), moved("other", "hermes", "home"),
                      moved("first", "hermes", "work"), moved("second", "hermes", "work")},
                     {}, {});
    ASSERT_TRUE(list.movedInto(job));
    EXPECT_EQ(list.movedInto(job)->id, "first");
    job.profile = "none";
    EXPECT_EQ(list.movedInto(job), std::nullopt);
}

TEST(RoutineWebhook, AddressAndCommandLine) {
    // Base and path are joined with exactly one slash, whichever side brings it. The base's own
    // path is kept even when the hook path starts with a slash, a trailing slash stays, and a "?"
    // is escaped so that it can't start a query.
    const struct {
        const char* base;
        const char* path;
        const char* url;
    } cases[] = {
        {"https://hub.example:8443", "/hooks/r1", "https://hub.example:8443/hooks/r1"},
        {"https://hub.example:8443", "hooks/r1", "https://hub.example:8443/hooks/r1"},
        {"https://hub.example/base/", "/hooks/r1/", "https://hub.example/base/hooks/r1/"},
        {"https://hub.example/base", "a?b", "https://hub.example/base/a%3Fb"},
    };
    for (const auto& c : cases) {
        auto base = platform::Url::parse(c.base);
        ASSERT_TRUE(base);
        EXPECT_EQ(RoutineWebhook({c.path, "k"}).url(*base).text(), c.url) << c.path;
    }
    auto base = *platform::Url::parse("https://hub.example");
    EXPECT_EQ(RoutineWebhook({"/hooks/r1", "k1"}).curl(base),
              "curl -X POST 'https://hub.example/hooks/r1' -H 'Authorization: Bearer k1' -d 'what happened'");
    // A quote in the key would otherwise end the quoting and run the rest when the line is pasted.
    EXPECT_EQ(RoutineWebhook({"/h", "k'; rm -rf ~; '"}).curl(base),
              "curl -X POST 'https://hub.example/h' -H 'Authorization: Bearer k'\\''; rm -rf ~; '\\''' -d 'what happened'");
}

}  // namespace
}  // namespace velto::kit
