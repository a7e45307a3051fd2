/*
 * Checks the TV guide from the hub's JSON to the words on screen. The records are decoded and
 * written back, asked what is on at a given time, and fetched through TVGuideSource against a hub
 * that records its calls. Favourites are tested on their own, in their stored text and in how they
 * follow a channel whose id has changed. Times are passed in as fixed UTC moments, so the results
 * don't depend on when the tests run.
 */
#include "VeltoKit/modules/TVGuide.h"

#include <memory>
#include <regex>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/modules/TVGuideSource.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using platform::Date;

// The result is used without a check, so the text must be a valid hub time. Bad times are tested
// through the decoder instead.
Date tvAt(const char* text) { return *platform::json::parseHubTime(text); }

TVShow tvShow(const char* start, const char* stop) { return TVShow{"S", tvAt(start), tvAt(stop), std::nullopt, std::nullopt}; }

// The start has no fraction and the stop has milliseconds, so both ways of writing a time are read
// whenever this show is.
const std::string tvShowJson = R"({"title":"News","start":"2026-03-05T20:00:00Z","stop":"2026-03-05T21:00:00.000Z"})";

// `channels` is pasted in as raw JSON and must be a complete array. `extra` goes in just before
// the closing brace, so it has to begin with a comma. The counts stay at 1 and 9 whatever the
// channels are.
std::string tvGuide(const std::string& channels, const std::string& extra = "") {
    return R"({"channels":)" + channels + R"(,"matched":1,"total":9,"groups":["Live games"],"stale":false,"canPlay":true)" +
           extra + "}";
}

TEST(TVGuideRecords, Read) {
    std::string channel = R"({"id":"c1","name":"One","group":"News","logo":true,"live":false,"now":)" + tvShowJson + "}";
    auto ok = platform::json::decode<TVGuideView>(tvGuide("[" + channel + "]"));
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_FALSE(ok->updatedAt);
    EXPECT_FALSE(ok->problem);
    EXPECT_FALSE(ok->playing);
    // The stop was written with ".000" and must equal the same moment written without it.
    EXPECT_EQ(ok->channels[0].now->stop, tvAt("2026-03-05T21:00:00Z"));
    EXPECT_EQ(TVGuideView::liveGroup, "Live games");
    // Written back and read again, the same guide.
    auto back = platform::json::decode<TVGuideView>(platform::json::text(ok->toJson()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *ok);

    struct Case {
        std::string what;
        std::string reply;
        std::string error;
    };
    // The expected text is only part of the message: it must name the place, such as channels[0],
    // or quote the value that couldn't be read. One bad channel fails the whole guide rather than
    // being skipped.
    std::vector<Case> failing{
        {"a channel without group", tvGuide(R"([{"id":"c","name":"n","logo":true,"live":true}])"), "channels[0]"},
        {"a start that isn't a time",
         tvGuide(R"([{"id":"c","name":"n","group":"g","logo":true,"live":true,"next":{"title":"t","start":"tomorrow","stop":"2026-03-05T21:00:00Z"}}])"),
         "Not an ISO 8601 time: tomorrow"},
        {"HTML", "<html><body>OK</body></html>", ""},
        {"no canPlay", R"({"channels":[],"matched":0,"total":0,"groups":[],"stale":false})", "canPlay"},
    };
    for (const auto& c : failing) {
        auto r = platform::json::decode<TVGuideView>(c.reply);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().message().find(c.error), std::string::npos) << c.what << ": " << r.error().message();
    }

    struct Play {
        std::string state;
        TVPlayState read;
    };
    // An unknown state isn't a decoding error but reads as failed, and the match is by exact case,
    // so "Done" is unknown too. A state that isn't a string, tested after the loop, does fail the
    // reply.
    for (const auto& p : std::vector<Play>{{"working", TVPlayState::working}, {"done", TVPlayState::done},
                                           {"starting", TVPlayState::failed}, {"Done", TVPlayState::failed}}) {
        auto play = platform::json::decode<TVPlay>(R"({"channel":"c","name":"n","state":")" + p.state +
                                                   R"(","detail":"","at":"2026-03-05T20:00:00Z"})");
        ASSERT_TRUE(play) << p.state;
        EXPECT_EQ(play->state, p.read) << p.state;
    }
    EXPECT_FALSE(platform::json::decode<TVPlay>(R"({"channel":"c","name":"n","state":1,"detail":"","at":"2026-03-05T20:00:00Z"})"));

    // Base64 is read strictly: missing padding, a line break or a foreign character gives no
    // bytes. The doubled backslash puts a JSON escape into the reply, so the data really holds a
    // line break once decoded.
    std::vector<std::pair<std::string, std::optional<std::string>>> frames{
        {"aGk=", "hi"}, {"aGk", std::nullopt}, {"aG\\nk=", std::nullopt}, {"", ""}, {"a*k=", std::nullopt}};
    for (const auto& [data, bytes] : frames) {
        auto play = platform::json::decode<TVPlay>(R"({"channel":"c","name":"n","state":"done","detail":"",)"
                                                   R"("at":"2026-03-05T20:00:00Z","frame":{"data":")" + data +
                                                   R"(","mimeType":"image/jpeg"}})");
        // Bad frame data must not fail the reply; it only shows when bytes() is called.
        ASSERT_TRUE(play) << data;
        EXPECT_EQ(play->frame->bytes(), bytes) << data;
    }

    TVChannel c{"c", "n", std::nullopt, "g", false, false, std::nullopt, std::nullopt, std::nullopt};
    // With the counts left out, matched and total both become the number of channels, 3.
    TVGuideView built({c, c, c}, std::nullopt, std::nullopt, {}, std::nullopt, false, std::nullopt, false, std::nullopt);
    EXPECT_EQ(built.matched, 3);
    EXPECT_EQ(built.total, 3);
}

TEST(TVGuideRecords, TimeRules) {
    TVShow show = tvShow("2026-03-05T20:00:00Z", "2026-03-05T21:00:00Z");
    // Fifteen minutes of sixty give 0.25. Before the start and after the end, progress is held at
    // 0 and 1.
    std::vector<std::pair<const char*, double>> progress{{"2026-03-05T20:15:00Z", 0.25},
                                                         {"2026-03-05T19:00:00Z", 0},
                                                         {"2026-03-05T22:00:00Z", 1}};
    for (const auto& [t, p] : progress) EXPECT_DOUBLE_EQ(show.progress(tvAt(t)), p) << t;
    // A show of no length would divide by zero. Its progress is 0, even a day after it ended.
    TVShow instant = tvShow("2026-03-05T20:00:00Z", "2026-03-05T20:00:00Z");
    EXPECT_EQ(instant.progress(tvAt("2026-03-05T20:00:00Z")), 0);
    EXPECT_EQ(instant.progress(tvAt("2026-03-06T20:00:00Z")), 0);

    TVShow now = tvShow("2026-03-05T20:00:00Z", "2026-03-05T21:00:00Z");
    TVShow next = tvShow("2026-03-05T21:00:00Z", "2026-03-05T22:00:00Z");
    // Both shows are otherwise titled "S"; the new title makes them easier to tell apart when a
    // check fails.
    next.title = "Next";
    // The following show appears both as next and in the list of later ones. Once it is on,
    // after() must not return it again from that list.
    TVChannel both{"c", "n", std::nullopt, "g", false, false, now, next, std::vector<TVShow>{next}};
    TVChannel onlyNext{"c", "n", std::nullopt, "g", false, false, std::nullopt, next, std::nullopt};
    struct Case {
        const TVChannel* channel;
        const char* at;
        std::optional<TVShow> showing;
        std::optional<TVShow> after;
    };
    // At 19:30, before the current show has begun, it is still the one showing. A next show isn't
    // moved up early: at 20:30 it is still to come, and at 21:00, its exact start, it is on.
    std::vector<Case> cases{
        {&both, "2026-03-05T20:30:00Z", now, next},
        {&both, "2026-03-05T21:30:00Z", next, std::nullopt},
        {&both, "2026-03-05T22:30:00Z", std::nullopt, std::nullopt},
        {&both, "2026-03-05T19:30:00Z", now, next},
        {&onlyNext, "2026-03-05T20:30:00Z", std::nullopt, next},
        {&onlyNext, "2026-03-05T21:00:00Z", next, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.channel->showing(tvAt(c.at)), c.showing) << c.at;
        EXPECT_EQ(c.channel->after(tvAt(c.at)), c.after) << c.at;
    }
}

TEST(TVGuideCalls, GuideAndPlay) {
    test::RecordingHub hub;
    // A reply set once answers repeated calls of that name, so the three guide calls and two play
    // calls below need only these two.
    hub.reply("tv.guide", tvGuide("[]"));
    hub.reply("tv.play", R"({"channel":"c 1","name":"One","state":"working","detail":"Starting","at":"2026-03-05T20:00:00Z"})");
    TVGuideSource source(hub);
    ASSERT_TRUE(test::runToEnd(source.guide({})));
    TVGuideSource::Ask ask;
    ask.group = "News";
    ask.limit = 50;
    ASSERT_TRUE(test::runToEnd(source.guide(ask)));
    // The values go in by position: search text, group, ids, id and limit.
    TVGuideSource::Ask all{"q", "g", std::vector<std::string>{"a", "b"}, "i", 3};
    ASSERT_TRUE(test::runToEnd(source.guide(all)));
    auto played = test::runToEnd(source.play("c 1"));
    ASSERT_TRUE(played);
    EXPECT_EQ(played->state, TVPlayState::working);
    ASSERT_TRUE(test::runToEnd(source.play("c 1")));

    // The checks below pick calls by position, three for the guide and then two to play, so the
    // count has to be right before they do.
    ASSERT_EQ(hub.calls.size(), 5u);
    // Only the fields that were set are sent, and an empty ask becomes an empty object. The bodies
    // are compared as text, so the order of the keys matters too.
    std::vector<std::string> bodies{"{}", R"({"group":"News","limit":50})", R"({"q":"q","group":"g","ids":["a","b"],"id":"i","limit":3})"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(hub.calls[i].name, "tv.guide");
        EXPECT_EQ(platform::json::text(hub.calls[i].input), bodies[i]);
        EXPECT_EQ(hub.calls[i].timeout, platform::Duration(60));
    }
    for (size_t i = 3; i < 5; ++i) {
        EXPECT_EQ(hub.calls[i].name, "tv.play");
        // Playing is given 120 seconds, twice the time allowed for reading the guide.
        EXPECT_EQ(hub.calls[i].timeout, platform::Duration(120));
        std::string body = platform::json::text(hub.calls[i].input);
        // The client id is made for the call and can't be known beforehand, so only its form is
        // checked: an uppercase UUID in groups of 8, 4, 4, 4 and 12. The channel id goes out with
        // its space unchanged.
        EXPECT_TRUE(std::regex_match(body, std::regex(R"(\{"id":"c 1","clientId":"[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"\})")))
            << body;
    }
    // Asking for the same channel twice must give two client ids, so each call is a request of its
    // own.
    EXPECT_NE(hub.calls[3].input["clientId"], hub.calls[4].input["clientId"]);

    hub.fail("tv.play", HubError::unreachable());
    auto failed = test::runToEnd(source.play("c"));
    ASSERT_FALSE(failed);
    // The hub's error comes through unchanged. The source's error is a variant, and a reply that
    // can't be read, as below, holds a DecodeError in its place.
    EXPECT_EQ(std::get<HubError>(failed.error()), HubError::unreachable());
    hub.reply("tv.guide", "<html>fine</html>");
    auto html = test::runToEnd(source.guide({}));
    ASSERT_FALSE(html);
    EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(html.error()));
}

TVChannel tvChannel(const std::string& id, const std::string& name) {
    return TVChannel{id, name, std::nullopt, "g", false, false, std::nullopt, std::nullopt, std::nullopt};
}

TEST(TVFavouritesTest, StoredForm) {
    struct Case {
        std::optional<std::string> saved;
        TVFavourites read;
    };
    // Stored text is taken whole or not at all: one id that isn't a string loses the valid "a" as
    // well, and so does a name that isn't one. Names may be absent or null, but ids are required.
    // Unknown keys are ignored.
    std::vector<Case> cases{
        {std::nullopt, {}},
        {"not json", {}},
        {R"({"names":{"a":"Alpha"}})", {}},
        {R"({"ids":["a",1]})", {}},
        {R"({"ids":["a"],"names":{"a":1}})", {}},
        {R"({"ids":["a"]})", {{"a"}, {}}},
        {R"({"ids":["a"],"names":null})", {{"a"}, {}}},
        {R"({"ids":["b","a"],"names":{"a":"Alpha","b":"Beta"},"more":1})", {{"b", "a"}, {{"a", "Alpha"}, {"b", "Beta"}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(TVFavourites(c.saved), c.read) << c.saved.value_or("none");
    EXPECT_EQ(TVFavourites().data(), R"({"ids":[],"names":{}})");
    TVFavourites f({"b", "a"}, {{"b", "Beta"}, {"a", "Alpha"}});
    // The ids keep the order in which they were added, while the names are written by sorted key.
    EXPECT_EQ(f.data(), R"({"ids":["b","a"],"names":{"a":"Alpha","b":"Beta"}})");
    EXPECT_EQ(TVFavourites(f.data()), f);
    // The byte FF can't occur in UTF-8, so these favourites can't be written as JSON and data()
    // gives nothing.
    EXPECT_FALSE(TVFavourites({"\xFF"}, {}).data());
    EXPECT_EQ(std::string(TVFavourites::key), "velto.tvGuide.favourites.v1");
}

TEST(TVFavouritesTest, ToggleAndFollow) {
    TVFavourites f;
    f.toggle(tvChannel("a", "Alpha"));
    EXPECT_EQ(f, TVFavourites({"a"}, {{"a", "Alpha"}}));
    EXPECT_TRUE(f.contains("a"));
    f.toggle(tvChannel("a", "Alpha"));
    EXPECT_EQ(f, TVFavourites());
    // Removing a favourite from the front must leave the other one and its name in place.
    f.toggle(tvChannel("a", "Alpha"));
    f.toggle(tvChannel("b", "Beta"));
    f.toggle(tvChannel("a", "Alpha"));
    EXPECT_EQ(f, TVFavourites({"b"}, {{"b", "Beta"}}));

    struct Case {
        std::string what;
        TVFavourites before;
        std::vector<TVChannel> channels;
        TVFavourites after;
    };
    TVFavourites xb({"x", "b"}, {{"x", "Alpha"}, {"b", "Beta"}});
    // A favourite missing from the guide moves to a channel with its saved name, and the new id
    // takes the old one's position, so y stands before b. A channel that is already a favourite
    // can't be taken, nor can one channel serve twice: with two gone called "Alpha", x1 becomes y
    // and x2 stays. Without a match, a saved name or any channels, nothing changes.
    std::vector<Case> cases{
        {"renamed", xb, {tvChannel("b", "Beta"), tvChannel("y", "Alpha")}, {{"y", "b"}, {{"y", "Alpha"}, {"b", "Beta"}}}},
        {"no such name", xb, {tvChannel("b", "Beta"), tvChannel("z", "Zeta")}, xb},
        {"b is a favourite already", xb, {tvChannel("b", "Alpha"), tvChannel("y", "Alpha")},
         {{"y", "b"}, {{"y", "Alpha"}, {"b", "Beta"}}}},
        {"no channels", xb, {}, xb},
        {"two gone of one name", TVFavourites({"x1", "x2"}, {{"x1", "Alpha"}, {"x2", "Alpha"}}), {tvChannel("y", "Alpha")},
         TVFavourites({"y", "x2"}, {{"y", "Alpha"}, {"x2", "Alpha"}})},
        {"a favourite without a name", TVFavourites({"x"}, {}), {tvChannel("y", "Alpha")}, TVFavourites({"x"}, {})},
        {"a name without a favourite", TVFavourites({}, {{"x", "Alpha"}}), {tvChannel("y", "Alpha")},
         TVFavourites({}, {{"x", "Alpha"}})},
    };
    // Taken by value because follow() changes the favourites in place.
    for (auto c : cases) {
        c.before.follow(c.channels);
        EXPECT_EQ(c.before, c.after) << c.what;
    }
}

TEST(TVWordsTest, ClockAndFreshness) {
    // ICU hands over ownership of the zone it creates, hence the unique_ptr.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    std::unique_ptr<icu::TimeZone> oslo(icu::TimeZone::createTimeZone("Europe/Oslo"));
    Date at = tvAt("2026-03-05T21:05:00Z");
    EXPECT_EQ(TVWords::clock(at, icu::Locale("en_US"), *utc), "9:05 PM");
    EXPECT_EQ(TVWords::clock(at, icu::Locale("de_DE"), *utc), "21:05");
    // Oslo is one hour ahead of UTC in early March, so 21:05 becomes 22:05. The locale decides
    // between the 12 and 24 hour forms.
    EXPECT_EQ(TVWords::clock(at, icu::Locale("en_GB"), *oslo), "22:05");
    EXPECT_EQ(TVWords::ends(tvShow("2026-03-05T20:00:00Z", "2026-03-05T21:05:00Z"), icu::Locale("de_DE"), *utc), "ends 21:05");

    TVGuideView guide;
    EXPECT_FALSE(TVWords::updated(guide, at));
    guide.updatedAt = at;
    // Ages are rounded down: 5 min 59 s says 5 min, and 119 minutes say 1 h. Hours take over at
    // exactly 60 minutes. An update time ahead of the clock, here by ten minutes, reads as just
    // now and not as a negative age.
    std::vector<std::pair<double, std::string>> ages{
        {30, "Updated just now"},         {-600, "Updated just now"},      {5 * 60 + 59, "Updated 5 min ago"},
        {59 * 60 + 59, "Updated 59 min ago"}, {60 * 60, "Updated 1 h ago"}, {119 * 60, "Updated 1 h ago"}};
    for (const auto& [seconds, text] : ages) EXPECT_EQ(TVWords::updated(guide, at + platform::Duration(seconds)), text);
    guide.stale = true;
    // The warning is added after the age and doesn't replace it.
    EXPECT_EQ(TVWords::updated(guide, at + platform::Duration(120)), "Updated 2 min ago \u00B7 guide may be out of date");
}

}  // namespace
}  // namespace velto::kit
