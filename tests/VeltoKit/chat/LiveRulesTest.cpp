/*
 * Checks small rules around the live connection: where a build was installed from, how a failed
 * attempt is classed, which time a chat gets, and which stored threads are marked stale. Each rule
 * is called directly with hand-made values, mostly from a table whose row name appears in a
 * failure. No loop or hub takes part, and a temporary folder is needed just for the receipt.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/InstallWay.h"
#include "VeltoKit/chat/LiveRules.h"

using namespace velto::kit;
using velto::kit::test::chatAt;
using velto::kit::test::message;
using velto::platform::Date;
using velto::platform::TransportCode;
using velto::platform::TransportError;
using velto::platform::json::DecodeError;

namespace {

// The file's presence decides. The text written here is no real receipt, yet the build counts as
// TestFlight, while a path with no file behind it counts as a download.
TEST(InstallWayTest, OnlyAFileAtTheReceiptPathMakesATestFlightBuild) {
    velto::test::TempDir dir;
    // Blanks and a percent sign: the plain path is looked at, never a percent-encoded one.
    auto receipt = dir.write("Velto 100%.app/Contents/_MASReceipt/receipt", "signed bytes");
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> receipt;
        InstallWay want;
    };
    const std::vector<Case> cases = {
        {"no receipt named", std::nullopt, InstallWay::download},
        {"named, no file there", dir / "Other.app/Contents/_MASReceipt/receipt", InstallWay::download},
        {"a file with blanks in its path", receipt, InstallWay::testFlight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstallWay::thisBuild(c.receipt), c.want);
    }
    EXPECT_EQ(InstallWay::thisBuild(), InstallWay::download);
    EXPECT_EQ(InstallWay(InstallWay::download).updateSentence(),
              "This app is too old for your Velto, so update it from Velto Connect in the menu bar.");
    EXPECT_EQ(InstallWay(InstallWay::testFlight).updateSentence(),
              "This app is too old for your Velto, so update it from TestFlight.");
}

// Two kinds of failure are told apart, a gateway error and a record that didn't decode. The other
// rows end as noAnswer, even those where the hub did reply with words of its own, such as "No such
// chat."
TEST(LiveRulesTest, AFailedAttemptIsGatewayUnreadableOrNoAnswer) {
    struct Case {
        const char* name;
        HubFailure failure;
        ConnectionFailure want;
    };
    const std::vector<Case> cases = {
        {"gateway", HubError::gateway(), ConnectionFailure::gateway},
        {"record that didn't decode", DecodeError{DecodeError::Kind::missingKey, "chats[0]", "No value for id"},
         ConnectionFailure::unreadable},
        {"unreachable", HubError::unreachable(), ConnectionFailure::noAnswer},
        {"4xx with the hub's words", HubError::server("No such chat."), ConnectionFailure::noAnswer},
        {"5xx", HubError::failing("Velto had a problem."), ConnectionFailure::noAnswer},
        {"not joined", HubError::notJoined(), ConnectionFailure::noAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureKind(c.failure), c.want);
    }
    // Failures of a stream have their own type and go through the same sorting: a gateway error
    // keeps its kind, while a lost connection and a failing hub become noAnswer.
    EXPECT_EQ(failureKind(StreamFailure(HubError::gateway())), ConnectionFailure::gateway);
    EXPECT_EQ(failureKind(StreamFailure(TransportError{TransportCode::connectionLost, "reset"})),
              ConnectionFailure::noAnswer);
    EXPECT_EQ(failureKind(StreamFailure(HubError::failing("Too big."))), ConnectionFailure::noAnswer);
}

TEST(LiveRulesTest, ChatTimesKeepTheFirstOfTwoChatsWithOneId) {
    ChatState stored;
    // Chat a is listed at 300 and again at 100. The entry met first wins, so a keeps 300 and three
    // chats give two times.
    stored.chats = {chatAt("a", 300), chatAt("b", 200), chatAt("a", 100)};
    auto times = chatTimes(stored);
    EXPECT_EQ(times.size(), 2u);
    EXPECT_EQ(times.at("a"), Date{300});
    EXPECT_EQ(times.at("b"), Date{200});
    EXPECT_TRUE(chatTimes(ChatState{}).empty());
}

// keepStale changes both sets in place. It narrows stale to the ids whose threads are stored, so
// {a, b, c} with just b stored leaves {b}, and it empties cached whatever the state holds.
TEST(LiveRulesTest, OnlyStoredThreadsStayStaleAndNoneCountsAsCached) {
    using Ids = std::set<std::string, std::less<>>;
    ChatState stored;
    stored.threads["b"] = {message("m1", "b")};
    struct Case {
        const char* name;
        ChatState state;
        Ids stale, want;
    };
    const std::vector<Case> cases = {
        {"one of three stored", stored, {"a", "b", "c"}, {"b"}},
        {"nothing stored", ChatState{}, {"a", "b"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied because the table is const and keepStale edits its arguments. The cached set
        // starts with two ids, so finding it empty later shows that it was cleared.
        Ids stale = c.stale, cached = {"a", "b"};
        keepStale(stale, cached, c.state);
        EXPECT_EQ(stale, c.want);
        EXPECT_TRUE(cached.empty());
    }
}

}  // namespace
