/*
 * Checks how the widgets turn a hub's answers into limit rows and project rows, and what they show
 * when a read fails. Row building is driven through a RecordingHub, whose named answers are set
 * first and whose calls are counted afterwards. Whole reads go through a rig with a FakeHub over
 * HTTP, a manual clock and a defaults store that outlives the single read, so successive reads in
 * one test see the copy an earlier one saved. Answers have to be in place before the read that
 * needs them, and a later reply for the same call replaces the earlier one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <set>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/status/WidgetKind.h"
#include "VeltoMacWidgets/ProjectRows.h"
#include "VeltoMacWidgets/WidgetReads.h"
#include "tests/VeltoMacWidgets/WidgetRig.h"
#include "tests/fakes/FakeHub.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::widgets {
namespace {

// The text must decode: the check records a failure and prints the JSON, but does not stop the
// caller, and the value is taken straight after.
kit::PlanUsage usage(std::string_view json) {
    auto u = platform::json::decode<kit::PlanUsage>(json);
    EXPECT_TRUE(u) << json;
    return *u;
}

// Keeps the order and any duplicates, so a comparison with plain strings tests both.
std::vector<std::string> raw(const std::vector<kit::BotID>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) out.push_back(id.rawValue());
    return out;
}

// Claude and codex lead even when the usage doesn't list them. The rest follow once each: zeta,
// claude, alpha, zeta gives claude, codex, alpha, zeta, so alpha passes the zeta listed before it
// and the second zeta adds nothing.
TEST(LimitRowsTest, AccountOrder) {
    EXPECT_EQ(raw(accountOrder(usage(R"({"accounts":[{"bot":"codex"},{"bot":"hermes"}]})").accounts)),
              (std::vector<std::string>{"claude", "codex", "hermes"}));
    EXPECT_EQ(raw(accountOrder(usage(R"({"accounts":[{"bot":"zeta"},{"bot":"claude"},{"bot":"alpha"},{"bot":"zeta"}]})")
                                   .accounts)),
              (std::vector<std::string>{"claude", "codex", "alpha", "zeta"}));
}

// The usage mixes an account with extra windows, one with a problem and one with nothing read, so
// each path to a row's limits, name and problem is taken from the same answer.
TEST(LimitRowsTest, OneRowPerBot) {
    auto u = usage(R"({"accounts":[
        {"bot":"claude","name":"Work","limits":[{"id":"seven_day","label":"Week","usedPercent":40},
                                                 {"id":"opus","usedPercent":3},
                                                 {"id":"five_hour","label":"5 hours","usedPercent":12.5,
                                                  "resetsAt":"2026-01-01T10:00:00Z"}],
         "readAt":"2026-01-01T09:00:00Z"},
        {"bot":"codex","limits":[{"id":"five_hour","usedPercent":80}],"problem":"Signed out"},
        {"bot":"hermes"}]})");
    auto claude = limitRow(kit::BotID::claude(), {}, u);
    EXPECT_EQ(claude.name, "Work");
    // Of the three windows listed, opus is dropped because the two main ones are present, and
    // five_hour comes first although the answer lists it last.
    ASSERT_EQ(claude.limits.size(), 2u);
    EXPECT_EQ(claude.limits[0].id, "five_hour");
    EXPECT_EQ(claude.limits[0].percent, 12.5);
    EXPECT_TRUE(claude.limits[0].resetsAt);
    EXPECT_EQ(claude.limits[1].id, "seven_day");
    EXPECT_TRUE(claude.readAt);
    EXPECT_FALSE(claude.problem);

    // A problem outranks the figures: codex has a window at 80 percent, yet the row carries no
    // limits, just the problem. With no name in the account, the bot's own name is used.
    auto codex = limitRow(kit::BotID::codex(), {}, u);
    EXPECT_EQ(codex.name, "Codex");
    EXPECT_TRUE(codex.limits.empty());
    EXPECT_EQ(codex.problem, "Signed out");
    EXPECT_EQ(limitRow(kit::BotID::hermes(), {}, u).problem, "Not read yet");
    // A bot the usage doesn't mention still gets a row. Its name is the part of the id after the
    // colon, so "outside:Gem" shows as "Gem".
    auto none = limitRow(kit::BotID::unknown("outside:Gem"), {}, u);
    EXPECT_EQ(none, (BotLimits{"outside:Gem", "Gem", {}, {}, "Not read yet"}));

    // Saved copies are JSON, so a row must come back equal, with its fraction (12.5), its dates
    // and its missing problem intact.
    auto saved = platform::json::decode<BotLimits>(claude.toJson().dump());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, claude);
}

// An account read with only windows other than five hours and a week was read all the same: its own
// windows show (as many as a block has rings for), never "Not read yet".
TEST(LimitRowsTest, AnAccountWithOnlyOtherWindowsShowsThem) {
    // Three cases in one answer: a single other window, three other windows, and an other window
    // beside the weekly one.
    auto u = usage(R"({"accounts":[
        {"bot":"hermes","name":"Hermes","limits":[{"id":"month","label":"Month","usedPercent":12,
                                                    "resetsAt":"2026-01-16T00:00:00Z"}],
         "readAt":"2026-01-01T09:00:00Z"},
        {"bot":"claude","limits":[{"id":"opus","label":"Opus","usedPercent":3},{"id":"month","label":"Month","usedPercent":9},
                                  {"id":"day","label":"Day","usedPercent":1}]},
        {"bot":"codex","limits":[{"id":"opus","usedPercent":3},{"id":"seven_day","label":"Week","usedPercent":40}]}]})");
    auto hermes = limitRow(kit::BotID::hermes(), {}, u);
    EXPECT_EQ(hermes.problem, std::nullopt);
    ASSERT_EQ(hermes.limits.size(), 1u);
    // The window keeps its own id, label and reset time; nothing is renamed to fit the usual two.
    EXPECT_EQ(hermes.limits[0], (BotLimits::Limit{"month", "Month", 12, *platform::iso8601::withoutFraction("2026-01-16T00:00:00Z")}));

    std::vector<std::string> ids;
    for (const auto& l : limitRow(kit::BotID::claude(), {}, u).limits) ids.push_back(l.id);
    // Two of the three fit, taken in the answer's order, so day is left out although its use is no
    // reason for it.
    EXPECT_EQ(ids, (std::vector<std::string>{"opus", "month"}));
    // Where either of the two windows is there, only they show.
    ids.clear();
    for (const auto& l : limitRow(kit::BotID::codex(), {}, u).limits) ids.push_back(l.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"seven_day"}));
}

using test::ReadRig;

// Nothing is installed under the rig's root, so the read ends with a message but is not marked
// failed: there was no hub to fail.
TEST(WidgetReadsTest, NoHub) {
    test::WidgetRig rig;
    auto hub = rig.hub();
    // A copy under the bare word is what a successful read would prune, so its survival shows that
    // the store was left alone.
    rig.standard->set("limits", "old");
    auto read = test::runOnLoop(rig.loop, readLimits(WidgetReadContext{*hub, *rig.standard, "id", rig.clock}, "limits"));
    EXPECT_EQ(read, (Read<std::vector<BotLimits>>{{}, {}, false, "The widget can't find a Velto on this computer"}));
    EXPECT_TRUE(rig.standard->get("limits"));  // nothing touched
}

// A hub installed here whose key can't be found is no hub the widget can use: it is never asked, nor
// said to be out of reach.
TEST(WidgetReadsTest, AnInstalledHubWithoutAKeyIsNoHub) {
    test::WidgetRig rig;
    rig.install(R"({"port":7500})");
    auto hub = rig.hub();
    auto read = test::runOnLoop(rig.loop, readLimits(WidgetReadContext{*hub, *rig.standard, "id", rig.clock}, "limits"));
    // The same result as with nothing installed, with failed still false, though install.json
    // names a port.
    EXPECT_EQ(read, (Read<std::vector<BotLimits>>{{}, {}, false, std::string(noHubMessage)}));
}

// Three reads against one store: a failure with nothing saved, a success that saves, and a failure
// that falls back on what was saved.
TEST(WidgetReadsTest, DownFirstThenGoodThenDown) {
    ReadRig rig;
    rig.fake.reply("POST", "/api/v1/actions/usage.read", 503, R"({"error":"Starting up."})");
    auto down = rig.limits();
    // With no earlier copy there is no value to show, so the failure must bring words of its own.
    EXPECT_TRUE(down.failed);
    EXPECT_FALSE(down.value);
    EXPECT_TRUE(down.message);
    EXPECT_FALSE(down.message->empty());

    rig.usage(R"({"accounts":[{"bot":"claude","limits":[{"id":"five_hour","usedPercent":30}]}]})");
    rig.fake.reply("GET", "/api/v1/bots", 200,
                   R"({"bots":[{"id":"claude","name":"Clive","machine":"","online":true}]})");
    auto good = rig.limits();
    EXPECT_FALSE(good.failed);
    ASSERT_TRUE(good.value);
    // One account gives two rows, since codex has a row whether or not the usage lists it.
    ASSERT_EQ(good.value->size(), 2u);
    // The account has no name here; "Clive" comes from the hub's list of bots.
    EXPECT_EQ((*good.value)[0].name, "Clive");
    EXPECT_EQ(good.at, rig.clock.now());
    // The copy's name is made from the word and the key together, so copies from hubs with
    // different keys don't mix.
    EXPECT_TRUE(rig.standard->get(rig.name("limits", test::goodKey)));

    // Moves the time on by 900 seconds, so that the saved copy's time can be told from the time of
    // the failed read.
    rig.clock.advance(platform::Duration(900));
    rig.usage("<html>hub page</html>");  // a 200 that isn't the reply: the saved copy
    auto again = rig.limits();
    EXPECT_TRUE(again.failed);
    EXPECT_EQ(again.value, good.value);
    EXPECT_EQ(again.at, good.at);
    // A saved copy stands in for the failure, so no message goes with it.
    EXPECT_FALSE(again.message);
}

// A saved copy in which no account has a limit ("Not read yet" for each) would only hide why this read
// failed: the failure's own words show instead. One with a limit shows, as any saved copy does.
TEST(WidgetReadsTest, ASavedCopyWithNoLimitDoesNotHideWhyTheReadFailed) {
    // The two cases differ in whether the first answer has any limit, which decides if the later
    // failure shows the copy or a message.
    const struct {
        const char* name;
        const char* saved;
        bool shown;
    } cases[] = {
        {"nothing read", R"({"accounts":[]})", false},
        {"one limit read", R"({"accounts":[{"bot":"codex","limits":[{"id":"five_hour","usedPercent":30}]}]})", true},
    };
    for (const auto& c : cases) {
        ReadRig rig;
        rig.usage(c.saved);
        // This read must succeed, as it is the one that saves the copy the next read may fall back
        // on.
        ASSERT_FALSE(rig.limits().failed) << c.name;
        rig.fake.reply("POST", "/api/v1/actions/usage.read", 404, R"({"error":"The hub can't read usage now."})");
        auto failed = rig.limits();
        EXPECT_TRUE(failed.failed) << c.name;
        EXPECT_EQ(failed.value.has_value(), c.shown) << c.name;
        // Exactly one of value and message is expected. The message is the widget's own line, not
        // the error text in the hub's body.
        EXPECT_EQ(failed.message, c.shown ? std::nullopt : std::optional<std::string>("Couldn't load this"))
            << c.name;
    }
}

// A successful read under a new key saves under a new name and clears older copies for the same
// word, while other entries in the store stay.
TEST(WidgetReadsTest, ANewKeyPrunesTheOldHubsCopy) {
    ReadRig rig;
    rig.usage(R"({"accounts":[]})");
    ASSERT_FALSE(rig.limits().failed);
    const std::string old = rig.name("limits", test::goodKey);
    EXPECT_TRUE(rig.standard->get(old));
    // Four neighbours mark the edge of the pruning. The bare word and the word with twelve hex
    // digits, capitals included, are to go; a suffix of another kind and a copy for another word
    // are to stay.
    rig.standard->set("limits", "older form");
    rig.standard->set("limits.notes", "kept");
    rig.standard->set("projects.0123456789ab", "kept");
    rig.standard->set("limits.0123456789AB", "another hub");

    // Rewrites the key file under the same hub object, so the next read has to pick up the change
    // by itself.
    rig.key(test::otherKey);
    ASSERT_FALSE(rig.limits().failed);
    EXPECT_TRUE(rig.standard->get(rig.name("limits", test::otherKey)));
    EXPECT_FALSE(rig.standard->get(old));
    EXPECT_FALSE(rig.standard->get("limits"));
    EXPECT_FALSE(rig.standard->get("limits.0123456789AB"));
    EXPECT_TRUE(rig.standard->get("limits.notes"));
    EXPECT_TRUE(rig.standard->get("projects.0123456789ab"));
    // The requests went with the key the copy is named by.
    EXPECT_EQ(rig.fake.seen("/api/v1/actions/usage.read").back().header("Authorization"),
              std::string("Bearer ") + test::otherKey);
}

// The last argument is the second of the minute at which the chat was updated, from 0 to 59,
// padded to two digits: 5 gives "00:00:05Z". The creation time is fixed, so the update time alone
// sets chats apart.
std::string chatJson(const std::string& id, const std::string& project, bool busy, int at) {
    return R"({"id":")" + id + R"(","bot":"claude","title":"t","project":")" + project + R"(","preview":"","busy":)" +
           (busy ? "true" : "false") + R"(,"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:)" +
           (at < 10 ? "0" : "") + std::to_string(at) + R"(Z"})";
}

// The reads' bodies over any hub: answers recorded by name, the plan with the chats and the feed.
struct RecordedRows {
    test::RecordingHub hub;

    // Makes a fresh read with whatever answers are set at that moment. An empty optional means the
    // state is unknown, which differs from resting; a failed read is recorded and gives an empty
    // map.
    std::map<std::string, std::optional<ProjectBusy>> busy() {
        auto rows = test::runToEnd(projectRows(hub));
        EXPECT_TRUE(rows);
        std::map<std::string, std::optional<ProjectBusy>> out;
        if (rows)
            for (const auto& r : *rows) out[r.id] = r.busy;
        return out;
    }
};

TEST(ProjectRowsTest, BusyFromTheFeed) {
    RecordedRows rig;
    // The last project has a total of 0 and gets no row, either here or in the picker's list.
    rig.hub.reply("plan.overview", R"([{"project":"work/a","done":1,"total":4},{"project":"b","total":2},
                                       {"project":"c","total":1},{"project":"empty","total":0}])");
    rig.hub.reply("chats", "[" + chatJson("1", "work/a", true, 5) + "," + chatJson("2", "c", false, 9) + "]");
    rig.hub.reply("feed.read", R"({"asking":[{"chatId":"9","project":"b","bot":"codex","requestId":"r"}]})");
    auto rows = test::runToEnd(projectRows(rig.hub));
    ASSERT_TRUE(rows);
    std::vector<std::string> order;
    for (const auto& r : *rows) order.push_back(r.name);
    // Projects go by their latest chat, newest first: c at second 9, work/a at second 5, then b,
    // which has no chat. Being busy doesn't move a project up.
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
    // The name shown is the last part of the path with a capital, so "work/a" becomes "A", while
    // the id keeps the whole path.
    EXPECT_EQ((*rows)[1], (ProjectRow{"work/a", "A", 1, 4, ProjectBusy::working}));
    // b is asking on the feed's word alone, as its chat 9 isn't in the list of chats.
    EXPECT_EQ(rig.busy(), (std::map<std::string, std::optional<ProjectBusy>>{
                              {"work/a", ProjectBusy::working}, {"b", ProjectBusy::asking}, {"c", ProjectBusy::resting}}));
    EXPECT_TRUE(rig.hub.callsOf("thread").empty()) << "the feed answered";

    // Nothing busy and nobody asking: every project rests.
    rig.hub.reply("feed.read", R"({"asking":[]})");
    rig.hub.reply("chats", "[" + chatJson("2", "c", false, 9) + "]");
    EXPECT_EQ(rig.busy(), (std::map<std::string, std::optional<ProjectBusy>>{
                              {"work/a", ProjectBusy::resting}, {"b", ProjectBusy::resting}, {"c", ProjectBusy::resting}}));

    // Without the chats no busy state can be told, and the feed isn't asked; the plan still shows.
    rig.hub.fail("chats", kit::HubError::server("down"));
    // Earlier reads have already asked the feed, so the count is taken now and must not grow.
    const auto feedReads = rig.hub.callsOf("feed.read").size();
    EXPECT_EQ(rig.busy(), (std::map<std::string, std::optional<ProjectBusy>>{
                              {"work/a", std::nullopt}, {"b", std::nullopt}, {"c", std::nullopt}}));
    EXPECT_EQ(rig.hub.callsOf("feed.read").size(), feedReads);

    // The picker's list: the hub's order, no busy state, no chats asked.
    rig.hub.calls.clear();
    auto choices = test::runToEnd(projectChoices(rig.hub));
    ASSERT_TRUE(choices);
    std::vector<std::string> ids;
    // A "!" would mark a row that carries a busy state, so plain ids prove both the order and the
    // absence of one.
    for (const auto& row : *choices) ids.push_back(row.id + (row.busy ? "!" : ""));
    EXPECT_EQ(ids, (std::vector<std::string>{"work/a", "b", "c"}));
    ASSERT_EQ(rig.hub.calls.size(), 1u);
    EXPECT_EQ(rig.hub.calls[0].name, "plan.overview");

    // A failed plan fails both, with the hub's words.
    rig.hub.fail("plan.overview", kit::HubError::server("Starting up."));
    EXPECT_EQ(test::runToEnd(projectRows(rig.hub)).error(), kit::HubFailure(kit::HubError::server("Starting up.")));
    EXPECT_EQ(test::runToEnd(projectChoices(rig.hub)).error(), kit::HubFailure(kit::HubError::server("Starting up.")));
}

// When the feed can't be read, who is asking has to be found in the busy chats' own threads, and
// the number of those reads is capped.
TEST(ProjectRowsTest, FeedDownReadsAtMostTwelveThreads) {
    RecordedRows rig;
    // A recording hub answers "chats" with the list itself.
    std::string plan = "[", chats = "[";
    for (int i = 0; i < 15; ++i) {
        const std::string p = "p" + std::to_string(i), id = "c" + std::to_string(i);
        plan += std::string(i ? "," : "") + R"({"project":")" + p + R"(","total":1})";
        // Each project has one busy chat, and a higher number means an older one: c0 at second 59
        // down to c14 at second 45. The twelve newest are therefore c0 to c11.
        chats += std::string(i ? "," : "") + chatJson(id, p, true, 59 - i);
        const bool asks = i == 1;
        const platform::json::Ordered chat = {{"chatId", id}};
        if (i == 2) {
            // c2 is among the twelve, so its failed read still uses up one of them; c12 is not
            // read in its place.
            rig.hub.failTo("thread", chat, kit::HubError::server("gone"));
            continue;
        }
        rig.hub.replyTo("thread", chat,
                        R"({"chat":)" + chatJson(id, p, true, 1) + R"(,"messages":[)" +
                            (asks ? R"({"id":"m","chatId":"c1","role":"bot","text":"","status":"running","updates":[
                                {"sessionUpdate":"_permission_request","requestId":"r","title":"Run"}],
                                "createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})"
                                  : "") +
                            "]}");
    }
    rig.hub.reply("plan.overview", plan + "]");
    rig.hub.reply("chats", chats + "]");
    // This failure is what sends the read to the threads; with the feed answering, none would be
    // asked for.
    rig.hub.fail("feed.read", kit::HubError::gateway());
    auto busy = rig.busy();
    // The twelve most recently active busy chats, each once.
    std::set<std::string> read;
    for (const auto& c : rig.hub.callsOf("thread")) read.insert(c.input["chatId"].get<std::string>());
    EXPECT_EQ(rig.hub.callsOf("thread").size(), 12u);
    EXPECT_EQ(read.size(), 12u);
    EXPECT_FALSE(read.count("c12") || read.count("c13") || read.count("c14"));
    // The inbox is no second fallback: its action must stay unused even with the feed down.
    EXPECT_TRUE(rig.hub.callsOf("inbox.read").empty());
    EXPECT_EQ(busy["p0"], ProjectBusy::working);
    EXPECT_EQ(busy["p1"], ProjectBusy::asking);
    EXPECT_EQ(busy["p2"], std::nullopt);  // its thread couldn't be read
    EXPECT_EQ(busy["p11"], ProjectBusy::working);
    // p12's chat is busy, but its thread is past the cap. Whether it works or asks can't be told,
    // so it has no state rather than a guessed one.
    EXPECT_EQ(busy["p12"], std::nullopt);
    EXPECT_EQ(busy["p14"], std::nullopt);
}

// The limits' body over any hub: the usage, then the hub's names of its bots, which may fail alone.
TEST(LimitRowsTest, TheUsageWithTheHubsNamesOrTheAccountsOwn) {
    test::RecordingHub hub;
    hub.reply("usage.read", R"({"accounts":[{"bot":"claude","name":"Work","limits":[{"id":"five_hour","usedPercent":30}]},
                                            {"bot":"hermes","name":"Her"}]})");
    hub.reply("GET api/v1/bots", R"({"bots":[{"id":"claude","name":"Clive","machine":"","online":true}]})");
    // Runs a new read at each call, so changing an answer between calls shows what that answer
    // alone contributes. The read must succeed, since its value is taken directly.
    auto names = [&hub] {
        auto rows = test::runToEnd(limitRows(hub));
        std::vector<std::string> out;
        for (const auto& r : rows.value()) out.push_back(r.id + "=" + r.name);
        return out;
    };
    // The three sources of a name in order: the hub's list gives Clive over the account's Work,
    // the account gives Her, and codex, named by neither, falls back on the bot's own name.
    EXPECT_EQ(names(), (std::vector<std::string>{"claude=Clive", "codex=Codex", "hermes=Her"}));
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_EQ(hub.calls[0].name, "usage.read");
    EXPECT_EQ(hub.calls[0].input, platform::json::Ordered::object());
    EXPECT_EQ(hub.calls[1].name, "GET api/v1/bots");
    EXPECT_EQ(hub.calls[1].reading, kit::HubAPI::Reading::kept);

    // Losing the list of bots costs only the names it gave: claude goes back to Work and the read
    // still succeeds.
    hub.fail("GET api/v1/bots", kit::HubError::unreachable());
    EXPECT_EQ(names(), (std::vector<std::string>{"claude=Work", "codex=Codex", "hermes=Her"}));

    hub.calls.clear();
    // The usage is the part that can't be done without, so its failure is the failure of the whole
    // read.
    hub.fail("usage.read", kit::HubError::refused());
    EXPECT_EQ(test::runToEnd(limitRows(hub)).error(), kit::HubFailure(kit::HubError::refused()));
    EXPECT_TRUE(hub.callsOf("GET api/v1/bots").empty()) << "no names are asked for without the usage";
}

TEST(ProjectRowsTest, ASavedCopyWithAnUnknownBusyWordCountsAsNothing) {
    ReadRig rig;
    // The plan must fail, or the read would use the fresh answer and never look at the saved copy.
    rig.fake.reply("POST", "/api/v1/actions/plan.overview", 503, R"({"error":"Starting up."})");
    // Written under the exact name the read will look up. One unknown word makes the whole copy
    // unusable, so the read ends as if nothing had been saved.
    rig.standard->set(rig.name("projects", test::goodKey),
                      R"({"value":[{"id":"a","name":"A","done":1,"total":2,"busy":"sleeping"}],"at":800000000})");
    auto read = rig.projects();
    EXPECT_TRUE(read.failed);
    EXPECT_FALSE(read.value);
    EXPECT_TRUE(read.message);
    // The same copy with a known word, which shows that the word alone made the difference. The
    // time is the one stored with the copy, not the time of the read.
    rig.standard->set(rig.name("projects", test::goodKey),
                      R"({"value":[{"id":"a","name":"A","done":1,"total":2,"busy":"asking"}],"at":800000000})");
    auto saved = rig.projects();
    ASSERT_TRUE(saved.value);
    EXPECT_EQ(saved.value->front().busy, ProjectBusy::asking);
    EXPECT_EQ(saved.at, platform::Date{800000000});
}

}  // namespace
}  // namespace velto::widgets

namespace velto::widgets {
namespace {

// When the plan fails, the chats call beside it is cancelled rather than waited for: the read ends, with
// the plan's failure, while the hub still holds the chats answer back.
TEST(WidgetReadsTest, APlanThatFailsCancelsTheChatsCall) {
    test::ReadRig rig;
    rig.fake.reply("POST", "/api/v1/actions/plan.overview", 503, R"({"error":"Starting up."})");
    // Shared with the handler, which runs on a server thread and may still be finishing when this
    // test's locals are gone; the rig, declared first, stops the server last.
    auto release = std::make_shared<std::promise<void>>();
    auto released = release->get_future().share();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    rig.fake.on("GET", "/api/v1/chats", [released, answered](const httplib::Request&, httplib::Response& res) {
        // Well within the client's own limit for the call, so a read that waits for it sees it answered.
        released.wait_for(std::chrono::seconds(5));
        answered->store(true);
        res.set_content(R"({"chats":[]})", "application/json");
    });
    auto read = rig.projects();
    // Has to be looked at before the release below, after which the handler may set it at any
    // moment.
    EXPECT_FALSE(answered->load());
    // Let go before the rig is torn down, as stopping the fake hub waits for its handlers and
    // would otherwise sit out the five seconds.
    release->set_value();
    EXPECT_TRUE(read.failed);
    EXPECT_FALSE(read.value);
    EXPECT_TRUE(read.message);
}

// Outside the extension a read goes through the route keeper, and its first answer starts the ask for the
// hub's addresses: the read ends only once that ask has, so what the hub says of its addresses is kept
// even when the program ends with the read.
TEST(WidgetReadsTest, AReadEndsOnlyOnceTheAskForAddressesItStartedHas) {
    ReadRig rig;
    rig.outside();
    // The rig's constructor made its hub with the extension's path, so another is made now that
    // the path is the application's.
    rig.builtIn = rig.hub();
    rig.fake.reply("GET", "/api/v1/hello", 200, R"({"protocol":2,"hub":{"id":"h1","name":"Studio"}})");
    test::HeldReply held;
    // Carries the same id, h1, as the hello answer, and an address at which the fake hub can
    // really be reached.
    const std::string list = R"({"id":"h1","name":"Studio","local":[")" + rig.fake.address() + R"("]})";
    rig.fake.on("GET", "/api/v1/addresses", [&](const httplib::Request&, httplib::Response& res) {
        held.hold();
        res.set_content(list, "application/json");
    });
    // Stays empty until the read ends, which is how the test tells a finished read from one still
    // waiting.
    std::optional<Read<std::vector<BotLimits>>> read;
    // The context and the result are parameters rather than captures: the lambda is a temporary,
    // and a coroutine's captures would die with it, while its parameters live in the coroutine's
    // frame.
    auto task = platform::spawn(rig.loop, [](WidgetReadContext context, std::optional<Read<std::vector<BotLimits>>>& out)
                                              -> asio::awaitable<void> { out = co_await readLimits(context, "limits"); }(
                                              rig.context(), read));
    ASSERT_TRUE(rig.loop.runUntil([&] { return held.asked.load(); }));
    // Gives a read that doesn't wait for the ask every chance to end here, so that the check below
    // would catch it.
    rig.loop.runUntilIdle();
    EXPECT_FALSE(read) << "the read ended with its ask in flight";

    held.release = true;
    ASSERT_TRUE(rig.loop.runUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(read->value);
    // The address came in the held answer alone, so finding it among the known routes shows the
    // ask was finished and kept.
    EXPECT_EQ(rig.builtIn->routes(test::goodKey)->known().local, std::vector<std::string>{rig.fake.address()});
}

}  // namespace
}  // namespace velto::widgets
