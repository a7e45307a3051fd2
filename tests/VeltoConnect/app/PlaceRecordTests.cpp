// The record a holder writes into the place's lock file, and what a later copy takes from it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "Platform/dispatch/ProcessFiles.h"
#include "VeltoConnect/app/PlaceRecord.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

// One descriptor serves the whole test, so each write has to replace what the one before left in
// the file, and each read has to find the record wherever the last write left the offset.
TEST(PlaceRecord, ReadsBackWhatItWroteOverALongerRecord) {
    velto::test::TempDir temp;
    const int lock = ::open((temp / "place.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    EXPECT_FALSE(PlaceRecord::read(lock)) << "an empty file, as an older version leaves it";

    // The app id and the install's end make this the longer record. 1234.5 s is a whole number of
    // milliseconds, so the record's millisecond field loses nothing and the two compare equal.
    PlaceRecord installing = PlaceRecord::ofThisProcess("com.kestrelby.velto.connect");
    installing.installingUntil = platform::Duration{1234.5};
    installing.write(lock);
    EXPECT_EQ(PlaceRecord::read(lock), installing);

    const PlaceRecord plain = PlaceRecord::ofThisProcess(std::nullopt);
    plain.write(lock);
    EXPECT_EQ(PlaceRecord::read(lock), plain) << "nothing of the longer one is left";
    EXPECT_EQ(PlaceRecord::of(lock, ::getpid()), plain);
    // The record is intact here; it is refused because it names this process and not its parent.
    EXPECT_FALSE(PlaceRecord::of(lock, ::getppid())) << "another process's pid";

    // The pid still matches, but the start time is one off from this process's own. A pid can be
    // used again, so the pid alone must not prove who holds the place.
    PlaceRecord restarted = plain;
    restarted.started += 1;
    restarted.write(lock);
    EXPECT_FALSE(PlaceRecord::of(lock, ::getpid())) << "a process that started another time had the pid";
    ::close(lock);
}

// The mark, a pid and a start are required, and a fault in one of them refuses the whole record.
// The app and the install's end are optional: an end that doesn't read is dropped and the rest
// stays.
TEST(PlaceRecord, TakesOnlyAWholeRecordAndOnlyTheKeysItKnows) {
    const std::string head = "velto-connect-place 1\n";
    struct Case {
        const char* what;
        std::string text;
        std::optional<PlaceRecord> read;
    };
    // Installing-until-ms counts milliseconds, so 5500 reads as 5.5 s. The pid and start that are
    // too large have more digits than 32 and 64 bits hold, so they must be refused and not wrapped
    // into another number.
    const Case cases[] = {
        {"whole", head + "pid 12\nstarted 34\napp a.b\ninstalling-until-ms 5500\n", PlaceRecord{12, 34, "a.b", platform::Duration{5.5}}},
        {"unknown keys and blank lines", head + "\nwho knows\npid 12\nextra 1 2 3\nstarted 34\n", PlaceRecord{12, 34, std::nullopt, std::nullopt}},
        {"another mark", "velto-connect-place 2\npid 12\nstarted 34\n", std::nullopt},
        {"no mark", "pid 12\nstarted 34\n", std::nullopt},
        {"no start", head + "pid 12\n", std::nullopt},
        {"no pid", head + "started 34\n", std::nullopt},
        {"pid 0", head + "pid 0\nstarted 34\n", std::nullopt},
        {"a pid too large", head + "pid 99999999999\nstarted 34\n", std::nullopt},
        {"a signed pid", head + "pid +12\nstarted 34\n", std::nullopt},
        {"a start too large", head + "pid 12\nstarted 99999999999999999999999\n", std::nullopt},
        {"an install's end that doesn't read", head + "pid 12\nstarted 34\ninstalling-until-ms soon\n",
         PlaceRecord{12, 34, std::nullopt, std::nullopt}},
        {"too long", head + "pid 12\nstarted 34\napp " + std::string(5000, 'a') + "\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceRecord::parse(c.text), c.read);
        if (c.read) EXPECT_EQ(PlaceRecord::parse(c.read->text()), c.read) << "and writes it back the same";
    }
}

}  // namespace
}  // namespace velto::connect
