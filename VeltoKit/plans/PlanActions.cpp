/*
 * Each action fills an ordered JSON object, sends it under its name and returns the typed reply.
 * Replies that need unpacking go through small wrappers first: `rows` takes the list out of a list
 * reply, `done` drops the content of a reply that only confirms, and the archive action takes out
 * a number. The other actions hand the hub's result on as it is.
 */
#include "VeltoKit/plans/PlanActions.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::Done;
using platform::json::Ordered;
using platform::json::Val;

namespace {

// A reply that is a list of rows; the rows that can't be read are left out.
template <class T>
struct Rows {
    std::vector<T> rows;
    // Takes any JSON value, not an object, because the rows are the reply itself and have no key
    // around them. The wrapper gives `actionAs` one type to read for a whole list.
    static Rows read(const Val& v) { return Rows{platform::json::readableRows<T>(v)}; }
};

// The reply of "plan.archive".
struct Archived {
    std::int64_t archived = 0;
    // The count is required: a reply without it fails to read and isn't taken as zero items
    // archived.
    static Archived read(const platform::json::Obj& o) { return Archived{o.required<std::int64_t>("archived")}; }
};

template <class T>
PlanCall<std::vector<T>> rows(HubAPI& api, std::string name, Ordered input) {
    // `T` is the row type, while the type asked of the hub is `Rows<T>`; the wrapper is taken off
    // again below, so callers see a plain vector.
    auto reply = co_await api.actionAs<Rows<T>>(std::move(name), std::move(input));
    if (!reply) co_return reply.error();
    co_return std::move(reply.value().rows);
}

// The reply is still read as `ActionDone`, so a failure reaches the caller; on success its content
// is dropped.
PlanCall<Done> done(HubAPI& api, std::string name, Ordered input) {
    auto reply = co_await api.actionAs<ActionDone>(std::move(name), std::move(input));
    if (!reply) co_return reply.error();
    co_return Done{};
}

}  // namespace

PlanCall<std::vector<ProjectProgress>> planOverview(HubAPI& api) {
    co_return co_await rows<ProjectProgress>(api, "plan.overview", Ordered::object());
}

PlanCall<PlanAttention> planAttention(HubAPI& api) {
    co_return co_await api.actionAs<PlanAttention>("plan.attention", Ordered::object());
}

PlanCall<ProjectPlan> plan(HubAPI& api, std::string project) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    co_return co_await api.actionAs<ProjectPlan>("plan.read", std::move(input));
}

PlanCall<std::vector<DoneStep>> doneSteps(HubAPI& api, std::int64_t days) {
    Ordered input = Ordered::object();
    input["days"] = days;
    co_return co_await rows<DoneStep>(api, "plan.done", std::move(input));
}

PlanCall<PlanItem> addPlanItem(HubAPI& api, std::string project, std::optional<std::string> part, PlanKind kind,
                               std::string title, std::optional<std::string> note, std::optional<std::string> owner,
                               std::optional<std::string> chatID, std::string clientId) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    // An optional that is none leaves its key out of the input, so an item added with only a title
    // carries no "part", "note", "owner" or "chatId".
    platform::json::putOptional(input, "part", part);
    input["kind"] = kind.rawValue();
    input["title"] = std::move(title);
    platform::json::putOptional(input, "note", note);
    platform::json::putOptional(input, "owner", owner);
    platform::json::putOptional(input, "chatId", chatID);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<PlanItem>("plan.add", std::move(input));
}

PlanCall<PlanItem> updatePlanItem(HubAPI& api, std::string itemId, PlanChange change, std::string clientId) {
    Ordered input = Ordered::object();
    // The change writes first and the two ids follow, which fixes the key order: a change of just
    // the title to "A" goes out as title, itemId, clientId. Fields the change leaves alone add no
    // key.
    change.write(input);
    input["itemId"] = std::move(itemId);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<PlanItem>("plan.update", std::move(input));
}

PlanCall<std::int64_t> archivePlanItems(HubAPI& api, std::string project, std::vector<std::string> itemIds,
                                        std::string clientId) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    input["itemIds"] = std::move(itemIds);
    input["clientId"] = std::move(clientId);
    // Awaited here and not returned directly, because the caller gets the bare number and not the
    // `Archived` record around it.
    auto reply = co_await api.actionAs<Archived>("plan.archive", std::move(input));
    if (!reply) co_return reply.error();
    co_return reply.value().archived;
}

PlanCall<PlanItem> unarchivePlanItem(HubAPI& api, std::string itemId, std::string clientId) {
    Ordered input = Ordered::object();
    input["itemId"] = std::move(itemId);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<PlanItem>("plan.unarchive", std::move(input));
}

PlanCall<Done> linkPlan(HubAPI& api, std::string chatID, std::vector<std::string> itemIDs, std::string clientId) {
    Ordered input = Ordered::object();
    input["chatId"] = std::move(chatID);
    input["itemIds"] = std::move(itemIDs);
    input["clientId"] = std::move(clientId);
    co_return co_await done(api, "plan.link", std::move(input));
}

PlanCall<Done> setParts(HubAPI& api, std::string project, std::vector<ProjectPart> parts, std::string clientId) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    // Built as an array from the start, so an empty list of parts is sent as an empty array with
    // the key present. The parts keep the order they were given in.
    Ordered list = Ordered::array();
    for (const auto& p : parts) list.push_back(p.toJson());
    input["parts"] = std::move(list);
    input["clientId"] = std::move(clientId);
    co_return co_await done(api, "project.parts", std::move(input));
}

}  // namespace velto::kit
