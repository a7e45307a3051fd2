/*
 * Checks how the hub's settings decide whether an alert sounds, arrives silently or is skipped,
 * and how plan counts are summed for the home glance. A test builds rules from a list of settings,
 * then asks for a decision on one kind of alert, bot, time and calendar. Chat and inbox alerts are
 * first mapped to such a kind and add conditions of their own. The glance tests stand apart and
 * look at rounding and at sums too large for 64 bits.
 */
#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "VeltoKit/chat/AlertRules.h"
#include "VeltoKit/chat/HomeGlance.h"
#include "VeltoKit/inbox/InboxAlert.h"
#include "VeltoKit/plans/PlanCount.h"

namespace velto::kit {
namespace {

using D = AlertRules::Decision;
using C = AlertRules::Kind::Case;

// The scope says whom a setting is for: the whole hub by default, or one bot or note channel, as
// in "bot:hermes" or "note:digest".
HubSetting setting(std::string key, std::string value, std::string scope = "hub") {
    HubSetting s;
    s.key = std::move(key);
    s.value = std::move(value);
    s.scope = std::move(scope);
    return s;
}

class AlertRulesTest : public ::testing::Test {
protected:
    std::unique_ptr<icu::Calendar> utc;
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        // The calendar takes ownership of the zone it is given, while `getGMT` returns one that
        // belongs to ICU, hence the clone. Using GMT keeps the hours the same on every machine.
        utc = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), icu::Locale("en_US"), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }
    // 2026-12-17 at the given UTC hour and minute.
    static platform::Date at(int hour, int minute) {
        // Adds to midnight of that day, so `at(23, 30)` is 84600 seconds later.
        return platform::Date::fromUnix(1797465600.0 + hour * 3600 + minute * 60);
    }
    AlertRules rules(std::vector<HubSetting> settings) {
        HubSettings s;
        s.settings = std::move(settings);
        // The second member is the module gate; left empty, no module can turn an alert off.
        return AlertRules{s, std::nullopt};
    }
};

TEST_F(AlertRulesTest, QuietHours) {
    auto quiet = rules({setting("alerts.quiet", "true")});  // 22:00 to 07:00 when unset
    struct Case {
        int h, m;
        D reply;
    };
    // The window runs over midnight, with its start inside and its end outside: 22:00 and 6:59 are
    // silent, 7:00 and 21:59 sound.
    for (const Case& c : {Case{23, 30, D::silent}, Case{6, 59, D::silent}, Case{7, 0, D::sound}, Case{21, 59, D::sound},
                          Case{22, 0, D::silent}}) {
        EXPECT_EQ(quiet.decide(AlertRules::Kind::of(C::reply), false, "", at(c.h, c.m), *utc), c.reply) << c.h << ":" << c.m;
    }
    // A question sounds even in quiet hours, but an ask from the inbox does not.
    EXPECT_EQ(quiet.decide(AlertRules::Kind::of(C::question), false, "", at(23, 30), *utc), D::sound);
    EXPECT_EQ(quiet.decide(AlertRules::Kind::of(C::ask), false, "", at(23, 30), *utc), D::silent);

    struct Texts {
        const char* from;
        const char* to;
        int h, m;
        D expected;
    };
    // The odd texts show how a time is read. "12::30" becomes 12:30, so 12:40 lies before 13:00
    // and is silent. In the last row neither text holds a number, and the result is the same as
    // for equal start and end: it sounds.
    for (const Texts& t : {Texts{"9", "07:00", 3, 0, D::silent},         // one piece reads as midnight
                           Texts{"9", "07:00", 8, 0, D::sound},
                           Texts{"08:00", "08:00", 8, 0, D::sound},      // same start and end: never quiet
                           Texts{"99999999999:00", "07:00", 3, 0, D::silent},  // past 32 bits: midnight
                           Texts{"12::30", "13:00", 12, 40, D::silent},  // empty pieces dropped
                           Texts{"a:b", "x", 0, 0, D::sound}}) {
        auto r = rules({setting("alerts.quiet", "true"), setting("alerts.quietFrom", t.from), setting("alerts.quietTo", t.to)});
        EXPECT_EQ(r.decide(AlertRules::Kind::of(C::reply), false, "", at(t.h, t.m), *utc), t.expected) << t.from;
    }
}

TEST_F(AlertRulesTest, KindsAndTheirSettings) {
    AlertRules none;
    // With no settings at all, each of these kinds sounds.
    for (auto k : {C::reply, C::failed, C::question, C::approval, C::handback, C::ask, C::result, C::routineFailed})
        EXPECT_EQ(none.decide(AlertRules::Kind::of(k), false, "", at(12, 0), *utc), D::sound);

    // The value "no" turns failures off just as "false" does for replies.
    auto r = rules({setting("alerts.replies", "false"), setting("alerts.failures", "no"),
                    setting("alerts.routineResults", "true", "bot:hermes"), setting("alerts.finished", "false", "bot:codex")});
    EXPECT_EQ(r.decide(AlertRules::Kind::of(C::reply), false, "", at(12, 0), *utc), D::skip);
    EXPECT_EQ(r.decide(AlertRules::Kind::of(C::failed), false, "", at(12, 0), *utc), D::skip);
    // The same failure as above, with the second argument true: it now sounds although failures
    // are off.
    EXPECT_EQ(r.decide(AlertRules::Kind::of(C::failed), true, "", at(12, 0), *utc), D::sound);
    EXPECT_EQ(r.decide(AlertRules::Kind::of(C::result), false, "hermes", at(12, 0), *utc), D::sound);
    // The only row for routine results belongs to hermes, so another bot, or no bot, is skipped.
    // This differs from the empty rules above, where a result sounds.
    EXPECT_EQ(r.decide(AlertRules::Kind::of(C::result), false, "claude", at(12, 0), *utc), D::skip);
    EXPECT_EQ(r.decide(AlertRules::Kind::of(C::result), false, "", at(12, 0), *utc), D::skip);
    // Needs rules of its own, since `r` has replies turned off for the whole hub and would skip
    // these anyway.
    auto finished = rules({setting("alerts.finished", "false", "bot:codex")});
    EXPECT_EQ(finished.decide(AlertRules::Kind::of(C::reply), false, "codex", at(12, 0), *utc), D::skip);
    EXPECT_EQ(finished.decide(AlertRules::Kind::of(C::reply), false, "claude", at(12, 0), *utc), D::sound);
}

TEST_F(AlertRulesTest, NotesByChannel) {
    auto note = [](std::string channel, std::string value, std::optional<std::string> stored) {
        HubSetting s = setting("alerts.notes", std::move(value), "note:" + channel);
        // The last part of the owner is the chat that the channel writes to. A note is matched to
        // its channel by that chat.
        s.owner = HubSetting::Owner{channel, channel, std::string("c1")};
        s.stored = std::move(stored);
        return s;
    };
    const auto k = AlertRules::Kind::note("c1");
    // For plan-check the value "true" is not enough: it is skipped until a stored value says so
    // too.
    EXPECT_EQ(rules({note("plan-check", "true", std::nullopt)}).decide(k, false, "", at(12, 0), *utc), D::skip);
    EXPECT_EQ(rules({note("plan-check", "true", "true")}).decide(k, false, "", at(12, 0), *utc), D::sound);
    EXPECT_EQ(rules({note("digest", "false", std::nullopt)}).decide(k, false, "", at(12, 0), *utc), D::skip);
    // The setting belongs to chat c1, so a note in c2 has no channel here and sounds.
    EXPECT_EQ(rules({note("digest", "true", std::nullopt)}).decide(AlertRules::Kind::note("c2"), false, "", at(12, 0), *utc), D::sound);

    AlertRules off = rules({note("digest", "true", std::nullopt)});
    off.modules = ModuleGate::make(std::nullopt, std::nullopt);
    // The expected result follows the gate's own answer, so the test holds whether or not digest
    // is on by default.
    const bool on = off.modules->isOn("digest");
    EXPECT_EQ(off.decide(k, false, "", at(12, 0), *utc), on ? D::sound : D::skip);
}

TEST_F(AlertRulesTest, ChatAndInboxAlerts) {
    ChatAlert a(ChatAlert::Kind::finished, "c1", "Claude", "claude", "t", "s", "b");
    AlertRules none;
    // Skipped because c1 is both the alert's chat and the chat passed in. The next two lines show
    // that a false first argument skips too, and that another chat's alert sounds.
    EXPECT_EQ(a.decision(true, std::string("c1"), none, false, at(12, 0), *utc), D::skip);
    EXPECT_EQ(a.decision(false, std::nullopt, none, false, at(12, 0), *utc), D::skip);
    EXPECT_EQ(a.decision(true, std::string("c2"), none, false, at(12, 0), *utc), D::sound);
    EXPECT_TRUE(a.shows(true, std::nullopt));
    EXPECT_FALSE(a.shows(true, std::string("c1")));
    EXPECT_FALSE(a.shows(false, std::nullopt));

    std::string exact;
    // "é" takes more than one byte in UTF-8, so this text passes uncut only if the limit of 180
    // counts characters and not bytes.
    for (int i = 0; i < 180; ++i) exact += "é";
    EXPECT_EQ(ChatAlert::cutBody(exact), exact);
    std::string longer = std::string(179, 'x') + " y";  // 181 characters, a blank at the cut
    // The result is 180 characters with the ellipsis counted, and no blank is left in front of it.
    EXPECT_EQ(ChatAlert::cutBody(longer), std::string(179, 'x') + "…");

    // The part of the id before the colon picks the kind; an id without a known one counts as an
    // approval.
    EXPECT_EQ(rulesKind(InboxAlert{"review:1", "", "", "", std::nullopt, std::nullopt}).kind, C::handback);
    EXPECT_EQ(rulesKind(InboxAlert{"ask:1", "", "", "", std::nullopt, std::nullopt}).kind, C::ask);
    EXPECT_EQ(rulesKind(InboxAlert{"", "", "", "", std::nullopt, std::nullopt}).kind, C::approval);
    EXPECT_EQ(decision(InboxAlert{"ask:1", "", "", "", std::nullopt, std::nullopt}, false, none, at(1, 0), *utc), D::skip);
}

TEST(HomeGlanceTest, SumsAndWords) {
    // No list gives no glance at all, while an empty list gives one that has no percent, since
    // there are no steps to divide by.
    EXPECT_FALSE(HomeGlance::make(std::nullopt));
    auto empty = HomeGlance::make(std::vector<PlanCount>{});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->percent());
    EXPECT_EQ(empty->fraction(), 0);

    auto g = HomeGlance::make(std::vector<PlanCount>{{999, 1000, 0, 2}, {0, 0, 3, 0}});
    // 999 of 1000 is 99.9 percent and is rounded down, so 100 does not show before the last step
    // is done.
    EXPECT_EQ(g->percent(), 99);
    EXPECT_EQ(g->problems, 2);
    EXPECT_EQ(g->problemProjects, 1);
    EXPECT_EQ(g->ideaProjects, 1);
    EXPECT_EQ(g->stepsLine(), "999 of 1000 steps");
    // The first number only decides between the fallback word and the sentence; the second is the
    // count of projects shown.
    EXPECT_EQ(HomeGlance::spread(2, 1, "None"), "In 1 project");
    EXPECT_EQ(HomeGlance::spread(0, 4, "None"), "None");
    EXPECT_EQ(HomeGlance::spread(5, 4, "None"), "In 4 projects");

    auto over = HomeGlance::make(std::vector<PlanCount>{{12, 10, 0, 0}});
    // The fraction stops at 1, but the percent shows the excess: 12 of 10 is 120.
    EXPECT_EQ(over->fraction(), 1);
    EXPECT_EQ(over->percent(), 120);
    auto huge = HomeGlance::make(std::vector<PlanCount>{{INT64_MAX, 1, 0, 0}, {INT64_MAX, 1, 0, 0}});
    // The sum of the two would overflow a signed 64-bit number, so it stops at the largest value,
    // and so does the percent.
    EXPECT_EQ(huge->stepsDone, INT64_MAX);
    EXPECT_EQ(huge->percent(), INT64_MAX);
    // Counts this large are still counted to the last step, not rounded on the way.
    for (std::int64_t done : {INT64_MAX, INT64_MAX - 16})
        EXPECT_EQ(HomeGlance::make(std::vector<PlanCount>{{done, 100, 0, 0}})->percent(), done) << done;
}

}  // namespace
}  // namespace velto::kit
