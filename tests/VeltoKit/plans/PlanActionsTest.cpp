/*
 * Checks the plan calls from both ends: the action name and JSON body each one sends, and the
 * value or error it makes of the reply. Most tests run a real client against a loopback hub, where
 * a reply is set for a path, the call is run to its end, and the recorded request is then
 * inspected. The last one swaps in a recording HubAPI to show that the calls don't depend on that
 * client. Request bodies are compared as text, so key order matters as well as content.
 */
#include "VeltoKit/plans/PlanActions.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/fakes/RecordingHub.h"
#include "tests/support/LoopbackHub.h"

namespace velto::kit {
namespace {

using test::LoopbackHub;

// Whether the client would send this body once more to another origin after a time-out.
bool repeatable(const test::FakeHub::Seen& seen) {
    // Only the method and body are copied, so the verdict rests on these and not on the path or
    // the headers seen.
    platform::HttpRequest r;
    r.method = seen.method;
    r.body = seen.body;
    return HubClient::isSafeToRepeat(r);
}

// Holds the id and title an item needs to read, and the kind that the table's item check looks
// for.
const std::string itemReply = R"({"id":"i1","title":"Ship","state":"todo","kind":"step"})";

// True when the call succeeds and its value passes `check`.
template <class T, class F>
asio::awaitable<bool> is(PlanCall<T> call, F check) {
    // The call and the check are taken by value, so both live in the coroutine's frame while it
    // waits. A failed result stops at ok(), and value() is not touched.
    auto r = co_await std::move(call);
    co_return r.ok() && check(r.value());
}

PlanChange ownerAndBlock() {
    PlanChange c;
    // Owner and blocked are optionals within optionals: the outer one says the field changes, the
    // inner one holds the new value. An empty inner one, as for blocked, is sent as null, whereas
    // an untouched field is not sent.
    c.owner = std::optional<std::string>("you");
    c.blocked = std::optional<BlockedChange>();
    return c;
}

TEST(PlanActions, RouteTable) {
    // One row is one call together with the exact request it must send and the reply it is given.
    struct Case {
        const char* name;
        std::function<asio::awaitable<bool>(HubAPI&)> call;  // true when the reply read as expected
        std::string action;
        std::string body;
        std::string reply;
        // Expected to be true where the body carries a clientId that is not empty. The reading
        // calls carry none, so they expect false.
        bool repeatable;
    };
    auto anItem = [](const PlanItem& i) { return i.id == "i1" && i.kind == PlanKind::step(); };
    std::vector<Case> cases{
        {"overview", [](HubAPI& api) { return is(planOverview(api), [](const auto& rows) {
             // The middle row has no project and is skipped without failing the list, so two of
             // the three remain.
             return rows.size() == 2 && rows[0].project == "a" && rows[1].project == "c"; }); },
         "plan.overview", "{}", R"([{"project":"a"},{"done":1},{"project":"c"}])", false},
        {"read", [](HubAPI& api) { return is(plan(api, "p/x"), [](const ProjectPlan& p) { return p.project == "p/x"; }); },
         "plan.read", R"({"project":"p/x"})", R"({"project":"p/x"})", false},
        {"done steps", [](HubAPI& api) { return is(doneSteps(api, 7), [](const auto& rows) {
             // The first step has no title and is skipped, which leaves s2.
             return rows.size() == 1 && rows[0].id == "s2"; }); },
         "plan.done", R"({"days":7})", R"([{"id":"s1"},{"id":"s2","title":"Two"}])", false},
        {"add, nothing optional", [anItem](HubAPI& api) {
             // The part, note, owner and chat are absent, so the body has no keys for them, not
             // even nulls.
             return is(addPlanItem(api, "p", std::nullopt, PlanKind::idea(), "Ship", std::nullopt, std::nullopt,
                                   std::nullopt, "C1"), anItem); },
         "plan.add", R"({"project":"p","kind":"idea","title":"Ship","clientId":"C1"})", itemReply, true},
        {"add, everything", [anItem](HubAPI& api) {
             // "chore" is not one of the named kinds, yet it is sent as it stands.
             return is(addPlanItem(api, "p", "front", PlanKind::fromRaw("chore"), "Ship", "Soon", "you", "c9", "C2"),
                       anItem); },
         "plan.add",
         R"({"project":"p","part":"front","kind":"chore","title":"Ship","note":"Soon","owner":"you","chatId":"c9","clientId":"C2"})",
         itemReply, true},
        {"update, flat", [anItem](HubAPI& api) { return is(updatePlanItem(api, "i1", ownerAndBlock(), "C3"), anItem); },
         "plan.update", R"({"owner":"you","blocked":null,"itemId":"i1","clientId":"C3"})", itemReply, true},
        {"update, no change", [anItem](HubAPI& api) { return is(updatePlanItem(api, "i1", PlanChange{}, "C4"), anItem); },
         "plan.update", R"({"itemId":"i1","clientId":"C4"})", itemReply, true},
        {"archive", [](HubAPI& api) { return is(archivePlanItems(api, "p", {"i1", "i2"}, "C5"),
                                                 [](std::int64_t n) { return n == 2; }); },
         "plan.archive", R"({"project":"p","itemIds":["i1","i2"],"clientId":"C5"})", R"({"archived":2,"more":1})", true},
        {"unarchive", [anItem](HubAPI& api) { return is(unarchivePlanItem(api, "i1", "C6"), anItem); },
         "plan.unarchive", R"({"itemId":"i1","clientId":"C6"})", itemReply, true},
        {"link, any JSON reply", [](HubAPI& api) { return is(linkPlan(api, "c1", {"i1"}, "C7"), [](auto) { return true; }); },
         "plan.link", R"({"chatId":"c1","itemIds":["i1"],"clientId":"C7"})", "42", true},
        {"parts", [](HubAPI& api) {
             // The parts go out in the order given, as objects with id and name.
             return is(setParts(api, "p", {{"a", "Front"}, {"b", "Back"}}, "C8"), [](auto) { return true; }); },
         "project.parts", R"({"project":"p","parts":[{"id":"a","name":"Front"},{"id":"b","name":"Back"}],"clientId":"C8"})",
         "[]", true},
        {"add with an empty clientId", [anItem](HubAPI& api) {
             // An empty clientId is still written to the body, but it can't mark the request as
             // the same one sent again, so the request must not count as repeatable.
             return is(addPlanItem(api, "p", std::nullopt, PlanKind::step(), "S", std::nullopt, std::nullopt,
                                   std::nullopt, ""), anItem); },
         "plan.add", R"({"project":"p","kind":"step","title":"S","clientId":""})", itemReply, false},
    };
    for (const auto& c : cases) {
        // A new hub for each row keeps requests apart. The two update rows, for example, share a
        // path, and only() must find just this row's request.
        LoopbackHub rig;
        std::string path = "/api/v1/actions/" + c.action;
        // The reply has to be in place before the call runs, since the request is answered while
        // run() is driving it.
        rig.hub.reply("POST", path, 200, c.reply);
        auto client = rig.client();
        EXPECT_TRUE(rig.run(c.call(client))) << c.name;
        auto seen = rig.only(path);
        EXPECT_EQ(seen.method, "POST") << c.name;
        EXPECT_EQ(seen.body, c.body) << c.name;
        EXPECT_EQ(seen.header("Content-Type"), "application/json") << c.name;
        EXPECT_EQ(repeatable(seen), c.repeatable) << c.name;
    }
}

// Apart from the last, the replies here have status 200 and bodies of the wrong shape, so the
// error has to come from decoding.
TEST(PlanActions, RepliesThatDoNotRead) {
    LoopbackHub rig;
    auto client = rig.client();
    // The number is there but under another key. The call wants "archived" and does not take the
    // missing count for zero.
    rig.hub.reply("POST", "/api/v1/actions/plan.archive", 200, R"({"count":2})");
    EXPECT_TRUE(test::failedToDecode(rig.run(archivePlanItems(client, "p", {"i1"}, "C"))));
    // An object around the list is not accepted in place of the list itself.
    rig.hub.reply("POST", "/api/v1/actions/plan.overview", 200, R"({"projects":[]})");
    EXPECT_TRUE(test::failedToDecode(rig.run(planOverview(client))));
    // Linking accepts any JSON, such as the 42 in the route table, but an empty body is not JSON.
    rig.hub.reply("POST", "/api/v1/actions/plan.link", 200, "");
    EXPECT_TRUE(test::failedToDecode(rig.run(linkPlan(client, "c", {}, "C"))));
    // Unlike a bad row in a list, which is skipped, a single item without a title fails the whole
    // call.
    rig.hub.reply("POST", "/api/v1/actions/plan.add", 200, R"({"id":"i1"})");
    EXPECT_TRUE(test::failedToDecode(
        rig.run(addPlanItem(client, "p", std::nullopt, PlanKind::step(), "S", std::nullopt, std::nullopt, std::nullopt, "C"))));
    rig.hub.reply("POST", "/api/v1/actions/plan.read", 200, "<html>Welcome</html>");
    EXPECT_TRUE(test::failedToDecode(rig.run(plan(client, "p"))));
    // For a refused request, the error text in the body becomes the server error, and the caller
    // gets it word for word.
    rig.hub.reply("POST", "/api/v1/actions/plan.done", 400, R"({"error":"plan.done is not on the list"})");
    auto lacking = rig.run(doneSteps(client, 1));
    EXPECT_EQ(test::hubErrorOf(lacking), HubError::server("plan.done is not on the list"));
}

TEST(PlanActions, ALookOnlyClientSendsOnlyTheActionsTheHubListsAsReading) {
    LoopbackHub rig;
    // The client learns from this list which actions only read. The list leaves out plan.done and
    // project.parts on purpose.
    rig.hub.reply("GET", "/api/v1/actions", 200,
                  R"({"actions":[{"name":"plan.overview","risk":"read"},{"name":"plan.read","risk":"read"},
                                 {"name":"plan.add","risk":"change"}]})");
    rig.hub.reply("POST", "/api/v1/actions/plan.overview", 200, "[]");
    rig.hub.reply("POST", "/api/v1/actions/plan.read", 200, "{}");
    // The argument makes the client look-only.
    auto client = rig.client(true);
    EXPECT_TRUE(rig.run(planOverview(client)).ok());
    EXPECT_TRUE(rig.run(plan(client, "p")).ok());
    auto lookOnly = HubError::server(std::string(HubClient::lookOnlyWords));
    // plan.add is listed, but with the risk "change", so it is refused with the client's own
    // words.
    EXPECT_EQ(test::hubErrorOf(rig.run(addPlanItem(client, "p", std::nullopt, PlanKind::step(), "S", std::nullopt,
                                                   std::nullopt, std::nullopt, "C"))),
              lookOnly);
    // Done steps are only a read by nature, but an action missing from the hub's list is refused
    // just like one that changes things.
    EXPECT_EQ(test::hubErrorOf(rig.run(doneSteps(client, 7))), lookOnly);
    EXPECT_EQ(test::hubErrorOf(rig.run(setParts(client, "p", {}, "C"))), lookOnly);
    // The error alone would not show whether a request went out, so the hub's record is checked to
    // be empty for each refused action.
    EXPECT_TRUE(rig.hub.seen("/api/v1/actions/plan.add").empty());
    EXPECT_TRUE(rig.hub.seen("/api/v1/actions/plan.done").empty());
    EXPECT_TRUE(rig.hub.seen("/api/v1/actions/project.parts").empty());
}

// Any HubAPI serves: the calls use the plain named action, with its own time limit, and nothing of the
// client's own.
TEST(PlanActions, WorkWithAnyHubAPIAndTheDefaultTimeLimit) {
    // Only the rig's loop is used here, to run the call. The request itself goes to the recording
    // hub.
    LoopbackHub rig;
    test::RecordingHub hub;
    hub.reply("plan.archive", R"({"archived":3})");
    auto archived = rig.run(archivePlanItems(hub, "p", {"a"}, "C"));
    ASSERT_TRUE(archived.ok());
    EXPECT_EQ(archived.value(), 3);
    auto calls = hub.callsOf("plan.archive");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].input.dump(), R"({"project":"p","itemIds":["a"],"clientId":"C"})");
    // No timeout is passed, which leaves the limit to the HubAPI implementation.
    EXPECT_FALSE(calls[0].timeout.has_value());
}

}  // namespace
}  // namespace velto::kit
