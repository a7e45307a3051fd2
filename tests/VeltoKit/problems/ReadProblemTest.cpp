#include "VeltoKit/problems/ReadProblem.h"

#include <gtest/gtest.h>

#include <memory>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/net/HttpSession.h"
#include "VeltoKit/problems/ReadState.h"

namespace velto::kit {
namespace {

using platform::Date;

// 2024-05-01T10:20:30Z
const Date since = Date::fromUnix(1714558830);
const Date now = since + platform::Duration(60);

struct ReadProblemTest : ::testing::Test {
    HubSignals signals;
    std::unique_ptr<icu::TimeZone> utc{icu::TimeZone::createTimeZone("UTC")};

    ReadProblem problem(const HubFailure& error, Date at = now) {
        return ReadProblem::make(error, since, signals, at, icu::Locale("en", "US"), utc.get());
    }
    void hubSaysUpdating(Date at) {
        platform::HttpResponse reply;
        reply.status = 503;
        reply.headers.emplace_back(std::string(HubSignals::updateHeader), "holding");
        signals.answered(&reply, at);
    }
};

TEST_F(ReadProblemTest, EachKindOfErrorIsWordedAndFlagged) {
    const std::string generic = "Your Velto server answered with an error (500).";
    const std::string connection =
        "Velto can't be reached right now, so check that its computer is on and online. Showing what Velto last "
        "sent, as of 10:20 AM. It keeps trying and reconnects by itself.";
    struct Case {
        const char* name;
        HubFailure error;
        std::string title, detail;
        bool passes, canRetry, notConnectedYet, turnedOff;
        std::optional<ConnectionFailure> failure;
        std::optional<std::string> hubSaid;
    } cases[] = {
        {"503 with the hub's words", HubError::failing("The hub is restarting."), "The hub is restarting.",
         "Showing what Velto last sent. It keeps trying and reconnects by itself.", true, true, false, false,
         std::nullopt, "The hub is restarting."},
        {"500 without words", HubError::failing(generic), "Velto hit a problem, so try again.",
         "Showing what Velto last sent. It keeps trying and reconnects by itself.", true, true, false, false,
         std::nullopt, std::nullopt},
        {"401", HubError::refused(), "Your Velto turned this app off",
         "Add this Mac again from Devices › Add a device in Velto on another Mac.", false, false, false, true,
         std::nullopt, std::nullopt},
        {"not joined", HubError::notJoined(), "Not connected to a Velto yet",
         "Chat with your bots, follow their work, and answer their requests.", false, false, true, false,
         std::nullopt, std::nullopt},
        {"400 with the hub's words", HubError::server("That bot is gone."), "Couldn't load this", "That bot is gone.",
         false, true, false, false, std::nullopt, "That bot is gone."},
        {"400 without words", HubError::server("Your Velto server answered with an error (404)."),
         "Couldn't load this", "Velto hit a problem, so try again.", false, true, false, false, std::nullopt,
         std::nullopt},
        {"unreachable", HubError::unreachable(), "Can't reach Velto", connection, true, true, false, false,
         ConnectionFailure::noAnswer, std::nullopt},
        {"gateway", HubError::gateway(), "Can't reach Velto", connection, true, true, false, false,
         ConnectionFailure::gateway, std::nullopt},
        {"unreadable reply", platform::json::DecodeError{}, "Can't reach Velto", connection, true, true, false, false,
         ConnectionFailure::unreadable, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = problem(c.error);
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.detail, c.detail);
        EXPECT_EQ(p.passes, c.passes);
        EXPECT_EQ(p.canRetry, c.canRetry);
        EXPECT_EQ(p.notConnectedYet, c.notConnectedYet);
        EXPECT_EQ(p.turnedOff, c.turnedOff);
        EXPECT_EQ(p.hubSaid, c.hubSaid);
        EXPECT_EQ(p.since, since);
        EXPECT_EQ(p.connection.has_value(), c.failure.has_value());
        if (c.failure) {
            EXPECT_EQ(p.connection->kind, c.failure == ConnectionFailure::gateway      ? ConnectionKind::hubNotAnswering
                                          : c.failure == ConnectionFailure::unreadable ? ConnectionKind::blocked
                                                                                       : ConnectionKind::noAnswer);
        }
    }
}

TEST_F(ReadProblemTest, TheHubsUpdateSignalCountsForUnder1800Seconds) {
    hubSaysUpdating(now - platform::Duration(1799));
    auto updating = problem(HubError::unreachable());
    EXPECT_EQ(updating.connection->kind, ConnectionKind::updating);
    EXPECT_EQ(updating.title, "Updating Velto");
    auto over = problem(HubError::unreachable(), now + platform::Duration(1));
    EXPECT_EQ(over.connection->kind, ConnectionKind::noAnswer);
}

TEST_F(ReadProblemTest, AnOfflineDeviceIsSaidFirst) {
    signals.setOnline(false);
    auto p = problem(HubError::gateway());
    EXPECT_EQ(p.connection->kind, ConnectionKind::deviceOffline);
    EXPECT_EQ(p.detail.substr(0, 22), "This Mac is offline. S");
}

TEST(ReadState, FollowsDataAndProblem) {
    HubSignals signals;
    auto passing = ReadProblem::make(HubError::unreachable(), since, signals, now);
    auto lasting = ReadProblem::make(HubError::refused(), since, signals, now);
    EXPECT_EQ(ReadState::make(true, std::nullopt), ReadState::ready());
    EXPECT_EQ(ReadState::make(false, std::nullopt), ReadState::loading());
    EXPECT_EQ(ReadState::make(true, lasting), ReadState::stale(lasting));
    EXPECT_EQ(ReadState::make(false, passing), ReadState::reconnecting(passing));
    EXPECT_EQ(ReadState::make(false, lasting), ReadState::error(lasting));
    EXPECT_NE(ReadState::reconnecting(passing), ReadState::stale(passing));
    auto later = passing;
    later.since = now;
    EXPECT_NE(ReadState::stale(passing), ReadState::stale(later)) << "problems compare field by field";

    EXPECT_FALSE(ReadState::reconnecting(passing).showsData());
    EXPECT_TRUE(ReadState::stale(passing).showsData());
    EXPECT_TRUE(ReadState::ready().showsData());
}

TEST(ReadState, PillWaitsTwoSecondsFromTheProblemsStart) {
    HubSignals signals;
    auto p = ReadProblem::make(HubError::unreachable(), since, signals, now);
    EXPECT_DOUBLE_EQ(*ReadState::stale(p).pillWait(since + platform::Duration(0.5)), 1.5);
    EXPECT_EQ(*ReadState::reconnecting(p).pillWait(since + platform::Duration(3)), 0);
    EXPECT_FALSE(ReadState::error(p).pillWait(now));
    EXPECT_FALSE(ReadState::ready().pillWait(now));
}

TEST(ReadState, SayingTurnsAFailingHubWithWordsIntoAnError) {
    HubSignals signals;
    auto worded = ReadProblem::make(HubError::failing("Disk full."), since, signals, now);
    auto said = ReadState::reconnecting(worded).saying("Couldn't load your bots");
    ASSERT_EQ(said.kind(), ReadState::Kind::error);
    EXPECT_EQ(said.problem()->title, "Couldn't load your bots");
    EXPECT_EQ(said.problem()->detail, "Disk full.");
    EXPECT_FALSE(said.problem()->passes);
    EXPECT_TRUE(said.problem()->canRetry);
    EXPECT_EQ(said.problem()->hubSaid, "Disk full.");
    EXPECT_EQ(said.problem()->since, since);

    auto generic = ReadProblem::make(HubError::failing("Your Velto server answered with an error (503)."), since,
                                     signals, now);
    EXPECT_EQ(ReadState::reconnecting(generic).saying("x"), ReadState::reconnecting(generic));
    EXPECT_EQ(ReadState::stale(worded).saying("x"), ReadState::stale(worded));
}

}  // namespace
}  // namespace velto::kit
