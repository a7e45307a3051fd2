/*
 * Checks how a copy's place and a project's lease are read from JSON, written back and put into
 * words for people. Reading forgives a field of the wrong type or with an unknown value, but
 * refuses input that lacks the basic shape. The word checks use a fixed time as now, so the clock
 * can't change the result.
 */
#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/foundation/TimeShown.h"
#include "VeltoKit/plans/CopyPlace.h"
#include "VeltoKit/plans/ProjectLease.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;
using velto::test::written;

TEST(CopyPlaceRecord, ReadsLenientlyAndWritesItsKeys) {
    auto own = mustRead<CopyPlace>(R"({"kind":"own","fresh":"no"})");
    // The absent syncedAt and why leave no key behind, rather than a null.
    EXPECT_EQ(written(own), R"({"kind":"own","fresh":"no"})");
    // An unreadable value costs its own field and not the record: the number 5 becomes an unknown
    // kind with empty raw text, and "soon" becomes no date.
    auto odd = mustRead<CopyPlace>(R"({"kind":5,"fresh":"maybe","syncedAt":"soon","why":3})");
    EXPECT_EQ(odd.kind, CopyKind::unknown(""));
    EXPECT_EQ(odd.fresh, status::Proof::unknown);
    EXPECT_EQ(odd.syncedAt, std::nullopt);
    // "Backup" is no known kind, yet its raw text is kept, capital included, so writing gives back
    // what was read. The date keeps its milliseconds too.
    auto full = mustRead<CopyPlace>(R"({"kind":"Backup","fresh":"yes","syncedAt":"2026-03-04T05:06:07.890Z","why":"w"})");
    EXPECT_EQ(full.kind.rawValue(), "Backup");
    EXPECT_EQ(written(full), R"({"kind":"Backup","fresh":"yes","syncedAt":"2026-03-04T05:06:07.890Z","why":"w"})");
    EXPECT_FALSE(velto::test::read<CopyPlace>("[]"));
}

TEST(CopyPlaceRecord, WordsAndRoles) {
    const platform::Date now{1000};
    auto place = [](CopyKind kind, status::Proof fresh, std::optional<double> synced = std::nullopt) {
        CopyPlace p;
        p.kind = std::move(kind);
        p.fresh = fresh;
        if (synced) p.syncedAt = platform::Date{*synced};
        return p;
    };
    // Freshness shows only in the words of a plain copy. The main copy is not called out of date
    // even with a fresh value of no.
    EXPECT_EQ(place(CopyKind::main(), status::Proof::no).words(now), "main copy");
    EXPECT_EQ(place(CopyKind::own(), status::Proof::yes).words(now), "its own folder");
    EXPECT_EQ(place(CopyKind::fromRaw("x"), status::Proof::yes).words(now), "can't tell which copy");
    EXPECT_EQ(place(CopyKind::copy(), status::Proof::no).words(now), "copy \u00B7 not up to date");
    EXPECT_EQ(place(CopyKind::copy(), status::Proof::unknown).words(now), "copy \u00B7 can't tell if it's up to date");
    EXPECT_EQ(place(CopyKind::copy(), status::Proof::yes).words(now), "copy \u00B7 up to date");
    // With a sync time the words say when instead of "up to date". Here that is 1000 - 300 = 700,
    // worded by the same TimeShown call.
    EXPECT_EQ(place(CopyKind::copy(), status::Proof::yes, 1000 - 300).words(now),
              "copy \u00B7 synced " + TimeShown::words(platform::Date{700}, now));
    EXPECT_EQ(CopyKind::own().role(), "Has its own folder");
    // Kinds match by exact case, so "Main" is not the main copy.
    EXPECT_EQ(CopyKind::fromRaw("Main").role(), "Can't tell");
}

TEST(ProjectLeaseRecord, ReadWriteAndWords) {
    auto lease = mustRead<ProjectLease>(R"({"machine":"mini","since":"bad","state":"returning","chatId":"c"})");
    EXPECT_TRUE(lease.returning());
    EXPECT_EQ(lease.words(), "mini's work is going home");
    // The unreadable since was dropped on reading, so it is not written back.
    EXPECT_EQ(written(lease), R"({"machine":"mini","state":"returning","chatId":"c"})");
    auto plain = mustRead<ProjectLease>(R"({"machine":"mini","state":7})");
    EXPECT_EQ(plain.words(), "Being worked on on mini");
    // A lease without a machine does not read, while the state of 7 above merely falls back to the
    // working words.
    EXPECT_FALSE(velto::test::read<ProjectLease>(R"({"state":"working"})"));
}

}  // namespace
}  // namespace velto::kit
