// Readings of "state.json": what makes a record, what makes the whole file unreadable.

#include <gtest/gtest.h>

#include <string>

#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {
namespace {

// The four required texts and the three required lists; `extra` goes in before the closing brace.
std::string stateWith(const std::string& extra = "", const std::string& bots = "[]",
                      const std::string& features = "[]", const std::string& running = "[]") {
    // The lists are put in as raw JSON, unchecked and unquoted, so a case can pass an object or a
    // broken element where a list belongs.
    std::string s = R"({"at":"2025-03-04T10:00:00.000Z","machine":"Studio","hub":"http://hub.local:7480",)"
                    R"("connection":"connected","running":)" +
                    running + R"(,"features":)" + features + R"(,"bots":)" + bots;
    // The comma goes in only with an extra part; a trailing one would make the whole text invalid
    // JSON.
    if (!extra.empty()) s += "," + extra;
    return s + "}";
}

// Gives a whole list holding one bot with its three required keys, ready to be passed as the bots
// of stateWith. The extra part is raw JSON here too.
std::string botWith(const std::string& extra) {
    return R"([{"id":"claude","name":"Claude Code","proof":"yes")" + (extra.empty() ? "" : "," + extra) + "}]";
}

// The name also becomes the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Case {
    const char* name;
    std::string bytes;
    bool readable;
};

class StateFileReadable : public testing::TestWithParam<Case> {};

// The two checks together hold the reading to one of two outcomes: bytes that were given yield a
// record or are unreadable, and never count as no file.
TEST_P(StateFileReadable, ReadsOrIsUnreadable) {
    const Case& c = GetParam();
    Reading r = Reading::fromBytes(c.bytes);
    EXPECT_EQ(r.stateIfAny() != nullptr, c.readable) << c.bytes;
    EXPECT_EQ(r.isUnreadable(), !c.readable);
}

// A required part that is missing, null or of the wrong type fails the whole file, and so does one
// bad element in a list. An optional part may be null but not of another type, except that setup
// and test accept garbage. A whole number may be written 2.0, while 2.5 fails. For the bot beside
// a number, substr strips the outer brackets of botWith so that ",3" can follow inside a new list.
// The binary text gives its length, 16, because it contains NULs.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, StateFileReadable,
    testing::Values(
        Case{"emptyObject", "{}", false},
        Case{"emptyFile", "", false},
        Case{"topLevelArray", "[" + stateWith() + "]", false},
        Case{"notJson", "state: fine", false},
        Case{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
        Case{"truncated", stateWith().substr(0, 60), false},
        Case{"minimal", stateWith(), true},
        Case{"missingConnection", R"({"at":"x","machine":"m","hub":"h","running":[],"bots":[],"features":[]})", false},
        Case{"nullMachine", R"({"at":"x","machine":null,"hub":"h","connection":"c","running":[],"bots":[],"features":[]})", false},
        Case{"runningNotList", stateWith("", "[]", "[]", R"({"bot":"claude","name":"Claude"})"), false},
        Case{"runningElementIncomplete", stateWith("", "[]", "[]", R"([{"bot":"claude"}])"), false},
        Case{"optionalWrongType", stateWith(R"("lastContact":5)"), false},
        Case{"optionalNull", stateWith(R"("lastContact":null,"pairing":null)"), true},
        Case{"botProofBoolean", stateWith("", R"([{"id":"claude","name":"Claude","proof":true}])"), false},
        Case{"botWithoutProof", stateWith("", R"([{"id":"claude","name":"Claude"}])"), false},
        Case{"botNumberAmongBots", stateWith("", "[" + botWith("").substr(1, botWith("").size() - 2) + ",3]"), false},
        Case{"ownEmpty", stateWith("", botWith(R"("own":{})")), false},
        Case{"ownStateNumber", stateWith("", botWith(R"("own":{"state":1})")), false},
        Case{"restartFraction", stateWith(R"("restart":{"asked":"x","waitingFor":2.5})"), false},
        Case{"restartWholeAsFraction", stateWith(R"("restart":{"asked":"x","waitingFor":2.0})"), true},
        Case{"featureNullProof", stateWith("", "[]", R"([{"id":"f","name":"F","proof":null}])"), false},
        Case{"botInstalledNull", stateWith("", botWith(R"("installed":null)")), true},
        Case{"setupGarbage", stateWith("", botWith(R"("setup":[1,2])")), true},
        Case{"testGarbage", stateWith("", botWith(R"("test":{"status":4,"checks":"no"})")), true},
        Case{"unknownKeys", stateWith(R"("join":{"at":"x","state":"claiming"},"later":[1,{"a":null}])"), true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ConnectState, MinimalFileLeavesEveryOptionalEmpty) {
    Reading r = Reading::fromBytes(stateWith());
    ASSERT_TRUE(r.stateIfAny());
    // Comparing with a whole record whose other members are untouched catches an optional part
    // that gets filled in by mistake, which separate checks would miss.
    ConnectState expected;
    // 1741082400 is 2025-03-04T10:00:00Z; the ".000" in the file's text must not shift it.
    expected.at = platform::Date::fromUnix(1741082400);
    expected.machine = "Studio";
    expected.hub = "http://hub.local:7480";
    expected.connection = "connected";
    EXPECT_EQ(*r.stateIfAny(), expected);
}

TEST(ConnectState, ReadsEveryFieldOfAFullFile) {
    // Several values are wrong on purpose while keeping the right type: moments such as "c" and
    // "d", the proof "maybe", an install step with no command and a check with no message. They
    // show what is dropped or replaced in a file that still reads.
    const std::string bytes = R"({
      "at":"2025-03-04T10:00:00Z","machine":"Studio","hub":"h","connection":"pairing",
      "connectedSince":"a","lastContact":"b","lastError":{"at":"c","text":"boom"},
      "pairing":{"code":"123-456","expiresAt":"d"},"running":[{"bot":"claude","name":"Claude"}],
      "checking":true,"checkedAt":"e",
      "bots":[{"id":"codex","name":"Codex","proof":"maybe","installed":null,"signedIn":"no","checking":false,
               "lacks":"sign-in","detail":"det","from":"/usr/local/bin/codex","problem":"p",
               "setup":{"install":{"title":"Install"},"signIn":{"title":"Sign in","command":"codex login","note":"n"}},
               "test":{"checks":[{"level":"warn"},{"level":"ok","message":"fine","hint":"h"}]},
               "home":{"mode":"linked","picked":true},"own":{"state":"installing","version":"1.2"}}],
      "features":[{"id":"screen","name":"Screen","proof":"no"}],
      "restart":{"asked":"f","waitingFor":3}})";
    Reading r = Reading::fromBytes(bytes);
    ASSERT_TRUE(r.stateIfAny()) << "should read";
    const ConnectState& s = *r.stateIfAny();
    EXPECT_EQ(s.connection, "pairing");
    // "c" is no date, so the moment is empty, but the error keeps its text; the pairing below
    // keeps its code in the same way.
    EXPECT_EQ(s.lastError, (ConnectState::LastError{std::nullopt, "boom"}));
    EXPECT_EQ(s.pairing, (ConnectState::Pairing{"123-456", std::nullopt}));
    EXPECT_EQ(s.running, (std::vector<ConnectState::Running>{{"claude", "Claude"}}));
    EXPECT_EQ(s.checking, true);
    EXPECT_EQ(s.restart, (ConnectState::Restart{"f", 3}));
    ASSERT_EQ(s.features.size(), 1u);
    EXPECT_EQ(s.features[0].proof, Proof::no);

    ASSERT_EQ(s.bots.size(), 1u);
    const ConnectState::Bot& b = s.bots[0];
    // "maybe" is a text outside the known words and so falls back to unknown; a boolean in its
    // place would fail the file.
    EXPECT_EQ(b.proof, Proof::unknown);
    // A null is the same as a missing key here, not a "no".
    EXPECT_EQ(b.installed, std::nullopt);
    EXPECT_EQ(b.signedIn, Proof::no);
    EXPECT_EQ(b.checking, false);
    ASSERT_TRUE(b.setup);
    EXPECT_EQ(b.setup->install, std::nullopt) << "a step without its command is left out";
    EXPECT_EQ(b.setup->signIn, (ConnectState::Step{"Sign in", "codex login", "n"}));
    EXPECT_EQ(b.setup->adapter, std::nullopt);
    ASSERT_TRUE(b.test);
    // The file gives this test no status, so the word is the default and not something that was
    // read.
    EXPECT_EQ(b.test->status, "unknown");
    // The first check has a level but no message and is left out alone; the one after it is kept
    // and moves to index 0.
    ASSERT_EQ(b.test->checks.size(), 1u);
    EXPECT_EQ(b.test->checks[0], (ConnectState::Test::Check{"ok", "fine", "h", std::nullopt, std::nullopt}));
    ASSERT_TRUE(b.home);
    EXPECT_EQ(b.home->mode, "linked");
    EXPECT_EQ(b.home->picked, true);
    ASSERT_TRUE(b.own);
    EXPECT_EQ(b.own->state, ConnectState::Own::State::installing);
    EXPECT_EQ(b.own->version, "1.2");
}

// Every moment is read once, as the file is: a stamp in either form, or a zone, gives its date; text that
// doesn't read gives none and keeps the record; a value of another type still fails it.
TEST(ConnectState, MomentsReadAsDates) {
    const platform::Date t = platform::Date::fromUnix(1741082400);  // 2025-03-04T10:00:00Z
    // Collects the five moments in a fixed order so one comparison covers them. An absent error or
    // pairing counts as an empty moment, since reading through it would be undefined.
    const auto moments = [](const ConnectState& s) {
        return std::vector<std::optional<platform::Date>>{s.at, s.lastContact, s.checkedAt,
                                                          s.lastError ? s.lastError->at : std::nullopt,
                                                          s.pairing ? s.pairing->expiresAt : std::nullopt};
    };
    // The text goes in as raw JSON in all five places, so a string has to bring its own quotes.
    // That also lets a bare number be tried further down.
    const auto file = [](const std::string& text) {
        return R"({"at":)" + text + R"(,"machine":"m","hub":"h","connection":"connected","running":[],"bots":[],)"
               R"("features":[],"lastContact":)" + text + R"(,"checkedAt":)" + text + R"(,"lastError":{"at":)" + text +
               R"(,"text":"boom"},"pairing":{"code":"1","expiresAt":)" + text + "}}";
    };
    // 11:00 at +01:00 is 10:00 in UTC and so equals t, and ".250" adds a quarter of a second. A
    // date with no time is not completed to midnight but gives no moment.
    struct Case {
        const char* what;
        std::string text;
        std::optional<platform::Date> moment;
    } cases[] = {
        {"whole seconds", R"("2025-03-04T10:00:00Z")", t},
        {"a fraction", R"("2025-03-04T10:00:00.250Z")", t + platform::Duration(0.25)},
        {"a zone", R"("2025-03-04T11:00:00+01:00")", t},
        {"no time", R"("2025-03-04")", std::nullopt},
        {"words", R"("yesterday")", std::nullopt},
        {"empty", R"("")", std::nullopt},
    };
    for (const Case& c : cases) {
        Reading r = Reading::fromBytes(file(c.text));
        // Comes before the moments are compared: even the required "at" may hold a text that is no
        // date without failing the file.
        ASSERT_TRUE(r.stateIfAny()) << c.what;
        EXPECT_EQ(moments(*r.stateIfAny()), std::vector<std::optional<platform::Date>>(5, c.moment)) << c.what;
    }
    EXPECT_TRUE(Reading::fromBytes(file("1741082400")).isUnreadable());
    // The call above has the wrong type in all five places at once. This one and the three after
    // it put it in a single place, so each of those moments is shown to fail the file by itself.
    EXPECT_TRUE(Reading::fromBytes(stateWith(R"("lastContact":1741082400)")).isUnreadable());
    EXPECT_TRUE(Reading::fromBytes(stateWith(R"("checkedAt":true)")).isUnreadable());
    EXPECT_TRUE(Reading::fromBytes(stateWith(R"("lastError":{"at":5,"text":"boom"})")).isUnreadable());
    EXPECT_TRUE(Reading::fromBytes(stateWith(R"("pairing":{"code":"1","expiresAt":false})")).isUnreadable());
}

TEST(ConnectState, LenientPartsDegradeWithoutFailingTheBot) {
    // What the one bot of each case should end up with; the part a case doesn't mention stays
    // empty.
    struct Lenient {
        std::string bot;
        std::optional<ConnectState::Setup> setup;
        std::optional<ConnectState::Test> test;
    };
    const ConnectState::Setup empty{};
    const ConnectState::Test unknown{};
    // A setup of the wrong type becomes an empty setup, while null means there is none. A step
    // with a bad note is dropped whole, not kept without the note. A test of the wrong type
    // becomes the default one; when just its checks are bad, its status "ok" survives and the list
    // is empty. Elements that aren't checks are skipped.
    const Lenient cases[] = {
        {botWith(R"("setup":"npm i")"), empty, std::nullopt},
        {botWith(R"("setup":null)"), std::nullopt, std::nullopt},
        {botWith(R"("setup":{"adapter":{"title":"A","command":"c","note":7}})"), empty, std::nullopt},
        {botWith(R"("test":"passed")"), std::nullopt, unknown},
        {botWith(R"("test":{"status":"ok","checks":null})"), std::nullopt, ConnectState::Test{"ok", {}}},
        {botWith(R"("test":{"checks":[3,"x",null]})"), std::nullopt, unknown},
    };
    for (const Lenient& c : cases) {
        Reading r = Reading::fromBytes(stateWith("", c.bot));
        // Has to stop the test on failure, because the lines below go through the pointer and into
        // the first bot.
        ASSERT_TRUE(r.stateIfAny()) << c.bot;
        EXPECT_EQ(r.stateIfAny()->bots[0].setup, c.setup) << c.bot;
        EXPECT_EQ(r.stateIfAny()->bots[0].test, c.test) << c.bot;
    }
}

TEST(ConnectState, OwnStateAndProofWordsOutsideTheirSetsReadAsTheFallback) {
    Reading r = Reading::fromBytes(
        stateWith("", botWith(R"("own":{"state":"exploded"})"), R"([{"id":"f","name":"F","proof":"unknown"}])"));
    ASSERT_TRUE(r.stateIfAny());
    // An unknown word falls back to none, but a number in the same place fails the whole file: the
    // type is strict, the vocabulary is not.
    EXPECT_EQ(r.stateIfAny()->bots[0].own->state, ConnectState::Own::State::none);
    EXPECT_EQ(r.stateIfAny()->features[0].proof, Proof::unknown);
}

TEST(ConnectState, ReadingsCompareByCaseAndRecord) {
    Reading a = Reading::fromBytes(stateWith());
    Reading b = Reading::fromBytes(stateWith(R"("later":1)"));
    Reading c = Reading::fromBytes(stateWith(R"("checking":false)"));
    // Keys the reader doesn't know leave no trace in the record, so a file that differs just in
    // those compares equal.
    EXPECT_EQ(a, b);
    // An explicit false is kept apart from a missing key, so the two records differ.
    EXPECT_NE(a, c);
    EXPECT_NE(Reading::noFile(), Reading::unreadable());
    // Missing bytes given to this function mean content that couldn't be had, not a missing file;
    // that case has its own reading, noFile.
    EXPECT_EQ(Reading::fromBytes(std::nullopt), Reading::unreadable());
}

}  // namespace
}  // namespace velto::connect
