/*
 * Turns the hub's answer about the computers a chat can run on into plain values and back into
 * JSON, decides which computer applies, and builds the inputs of chat actions. places() sends what
 * chatPlacesInput builds and gives back a ChatPlaces or the failure. The pick isn't stored here:
 * shown and moves take it as an argument, and a set busyOn outranks it in both.
 */
#include "VeltoKit/chat/ChatPlaces.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::putOptional;

ChatPlace ChatPlace::read(const Obj& o) {
    ChatPlace p;
    p.machine = o.required<std::string>("machine");
    p.online = o.lenient<bool>("online", false);
    p.ready = o.lenient<bool>("ready", false);
    p.why = o.lenient<std::string>("why");
    p.hasProject = o.lenient<bool>("hasProject");
    p.waits = o.lenient<std::string>("waits");
    p.copy = o.lenient<CopyPlace>("copy");
    return p;
}

Ordered ChatPlace::toJson() const {
    Ordered out = Ordered::object();
    out["machine"] = machine;
    out["online"] = online;
    out["ready"] = ready;
    putOptional(out, "why", why);
    putOptional(out, "hasProject", hasProject);
    putOptional(out, "waits", waits);
    if (copy) out["copy"] = copy->toJson();
    return out;
}

ChatPlaces ChatPlaces::read(const Obj& o) {
    ChatPlaces p;
    p.bot = o.required<std::string>("bot");
    p.fallback = o.required<std::string>("default");
    p.busyOn = o.lenient<std::string>("busyOn");
    p.computers = o.lenientList<ChatPlace>("computers");
    p.lease = o.lenient<ProjectLease>("lease");
    return p;
}

Ordered ChatPlaces::toJson() const {
    Ordered out = Ordered::object();
    out["bot"] = bot;
    out["default"] = fallback;
    putOptional(out, "busyOn", busyOn);
    Ordered list = Ordered::array();
    for (const auto& c : computers) list.push_back(c.toJson());
    out["computers"] = std::move(list);
    if (lease) out["lease"] = lease->toJson();
    return out;
}

// With busyOn "a", a pick of "b" and the default "c" this gives "a"; without busyOn it gives "b".
// The pick isn't looked up in `computers`.
std::string ChatPlaces::shown(const std::optional<std::string>& picked) const {
    if (busyOn) return *busyOn;
    if (picked) return *picked;
    return fallback;
}

// With the default "a", a pick of "b" moves the chat, while a pick of "a" or no pick doesn't. An
// empty default counts as unknown, so no move is claimed.
bool ChatPlaces::moves(const std::optional<std::string>& picked) const {
    if (busyOn || !picked || fallback.empty()) return false;
    return *picked != fallback;
}

// Computers that are offline or not ready count too.
bool ChatPlaces::canPick() const { return !busyOn && computers.size() >= 2; }

Ordered chatPlacesInput(const Route& route, const std::optional<std::string>& project) {
    Ordered input = Ordered::object();
    if (auto chat = route.chatID()) {
        input["chatId"] = *chat;
    } else {
        // A route without a chat id must name a bot, as it is read here without a check.
        input["bot"] = route.bot()->rawValue();
        putOptional(input, "project", project);
    }
    return input;
}

Ordered switchBotInput(const std::string& chatID, const BotID& bot, const std::string& clientId) {
    Ordered input = Ordered::object();
    input["chatId"] = chatID;
    input["bot"] = bot.rawValue();
    input["clientId"] = clientId;
    return input;
}

Ordered membersInput(const std::string& chatID, const std::vector<BotID>& members, const std::string& clientId) {
    Ordered input = Ordered::object();
    input["chatId"] = chatID;
    Ordered list = Ordered::array();
    for (const auto& m : members) list.push_back(m.rawValue());
    input["members"] = std::move(list);
    input["clientId"] = clientId;
    return input;
}

asio::awaitable<platform::Result<ChatPlaces, HubFailure>> places(HubAPI& api, Route route,
                                                                 std::optional<std::string> project) {
    // The coroutine owns its copies of the route and project, but `api` is only a reference and
    // must outlive the call.
    co_return co_await api.actionAs<ChatPlaces>("chat.places", chatPlacesInput(route, project));
}

}  // namespace velto::kit
