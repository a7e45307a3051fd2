/*
 * Checks how a routine is read from JSON, from a full record down to one with only an id and a
 * name. The texts go through the helper below, which decodes them and hands the object to
 * Routine::read, so a case sees either a routine or a decode error. Only a missing or wrongly
 * typed id or name makes the reading fail; other bad fields are left at their defaults or dropped.
 * The last test covers outcomes, which keep their raw text when it isn't known.
 */
#include "VeltoKit/routines/Routine.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"

using namespace velto;
using namespace velto::kit;

namespace {

// The error type stays in the result, so a test can expect a refusal as well as a routine.
platform::Result<Routine, platform::json::DecodeError> routine(std::string_view json) {
    return platform::json::decodeWith<Routine>(json, [](const platform::json::Obj& o) { return Routine::read(o); });
}

TEST(Routine, ReadsAWholeRoutineWithItsRecords) {
    auto r = routine(R"({"id":"r1","name":"Morning news","bot":"main","machine":"studio","project":"Garden",
        "instruction":"Read the news","model":"fast","effort":"low","trigger":{"kind":"hours","every":2,"minute":5},
        "timeZone":"Europe/Paris","enabled":true,"chatId":"c1","scriptOnly":true,"catchUp":true,"service":true,
        "webhook":{"path":"/hooks/r1","key":"k-1"},"from":{"kind":"hermes","machine":"studio","jobId":"j9","name":"News"},
        "nextRunAt":"2026-12-17T09:05:00Z",
        "lastRun":{"id":"run1","routineId":"r1","outcome":"done","chatId":"c1","startedAt":"2026-12-17T07:05:00Z"}})");
    // This has to be an ASSERT: the next line takes the value, which is only there if the reading
    // succeeded.
    ASSERT_TRUE(r.ok());
    const Routine& x = r.value();
    EXPECT_EQ(x.name, "Morning news");
    EXPECT_EQ(x.timeZone, "Europe/Paris");
    EXPECT_TRUE(x.enabled && x.scriptOnly && x.catchUp && x.service);
    EXPECT_EQ(x.project, "Garden");
    ASSERT_TRUE(x.webhook);
    EXPECT_EQ(x.webhook->path, "/hooks/r1");
    ASSERT_TRUE(x.from);
    EXPECT_EQ(x.from->jobID, "j9");
    EXPECT_TRUE(x.nextRunAt);
    ASSERT_TRUE(x.lastRun);
    EXPECT_EQ(x.lastRun->outcome.kind(), RoutineOutcome::Case::done);
    EXPECT_EQ(x.lastRun->chatID, "c1");
    EXPECT_TRUE(x.lastRun->startedAt);
    // The JSON has no endedAt, and a run without one is still kept.
    EXPECT_FALSE(x.lastRun->endedAt);
}

TEST(Routine, OnlyTheIdAndTheNameAreRequired) {
    auto bare = routine(R"({"id":"r2","name":"Quiet"})");
    ASSERT_TRUE(bare.ok());
    // A missing time zone becomes the device's own, so the expected value is asked for and not
    // written out.
    EXPECT_EQ(bare.value().timeZone, deviceTimeZone());
    EXPECT_FALSE(bare.value().enabled);
    EXPECT_FALSE(bare.value().lastRun);

    // Wrong types fall back to the defaults rather than losing the routine.
    auto odd = routine(R"({"id":"r3","name":"Odd","enabled":"yes","timeZone":7,"webhook":{"path":"/h"},
        "lastRun":{"outcome":"done"},"nextRunAt":"soon"})");
    ASSERT_TRUE(odd.ok());
    EXPECT_FALSE(odd.value().enabled);
    EXPECT_EQ(odd.value().timeZone, deviceTimeZone());
    EXPECT_FALSE(odd.value().webhook);  // a webhook needs its key
    EXPECT_FALSE(odd.value().lastRun);  // a run needs its id
    EXPECT_FALSE(odd.value().nextRunAt);

    // The last text has a number as its id, which is refused and not turned into the text 4.
    for (std::string_view json : {R"({"name":"No id"})", R"({"id":"r4"})", R"({"id":4,"name":"x"})"})
        EXPECT_FALSE(routine(json).ok()) << json;
}

TEST(RoutineOutcome, KeepsAnOutcomeItDoesNotKnow) {
    EXPECT_EQ(RoutineOutcome::fromRaw("failed").kind(), RoutineOutcome::Case::failed);
    const auto later = RoutineOutcome::fromRaw("paused-for-moon");
    EXPECT_EQ(later.kind(), RoutineOutcome::Case::unknown);
    // The raw text must survive, so that an outcome added later can still be shown or written back
    // as it came.
    EXPECT_EQ(later.rawValue(), "paused-for-moon");
}

}  // namespace
