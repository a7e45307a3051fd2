/*
 * Sends one GET to an address and sorts the reply into hub, moved hub or neither. `askHello` and
 * `helloProbe` differ only in whose session carries the request; `readReply` then judges status
 * and body. A send that fails counts as no hub, so callers see no error value.
 */
#include "VeltoKit/hub/HelloProbe.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/HubReplies.h"

namespace velto::kit {
namespace {

// Not a hub key: the hello must not hand the key to whatever answers at an address.
constexpr const char* placeholderBearer = "Bearer hello";

ProbeResult readReply(const platform::HttpReply& reply) {
    namespace json = platform::json;
    // A 410 counts as a move only when its body says where the hub went; a 410 without that gives
    // No.
    if (reply.response.status == 410) {
        auto moved = json::decode<Moved>(reply.body);
        if (moved && moved->movedAway) return {ProbeResult::MovedAway{moved->movedAway->name, moved->movedAway->address}};
        return {ProbeResult::No{}};
    }
    if (reply.response.status != 200) return {ProbeResult::No{}};
    auto isHub = json::decodeWith<bool>(reply.body, [](const json::Val& v) {
        if (!v.isObject()) return false;
        auto p = v.object().find("protocol");
        return p && p->integer().has_value();
    });
    if (!isHub || !*isHub) return {ProbeResult::No{}};
    // From here on it is a hub: an identity that fails to decode only leaves the id and the
    // `about` fields empty.
    auto identity = json::decode<HubIdentity>(reply.body);
    ProbeResult::Hub hub;
    HubAbout about;
    if (identity) {
        if (identity->hub) {
            hub.id = identity->hub->id;
            about.name = identity->hub->name;
        }
        if (identity->state) {
            about.changes = identity->state->changes;
            about.writtenAt = json::parseHubTime(identity->state->writtenAt);
        }
    }
    hub.about = about;
    return {hub};
}

}  // namespace

HelloProbe helloProbe(std::shared_ptr<platform::HttpSession> session) {
    // The coroutine reads `session` from this closure, so the returned probe must outlive each
    // call made through it.
    return [session](platform::Url base) -> asio::awaitable<ProbeResult> {
        platform::HttpRequest request;
        request.method = "GET";
        request.url = base.appendingPath("api/v1/hello");
        request.timeout = platform::Duration(2);
        request.setHeader("Accept", "application/json");
        request.setHeader("Authorization", placeholderBearer);
        auto reply = co_await session->send(std::move(request));
        if (!reply) co_return ProbeResult{ProbeResult::No{}};
        co_return readReply(reply.value());
    };
}

HelloProbe askHello() {
    static auto session = std::make_shared<platform::HttpSession>();
    return helloProbe(session);
}

}  // namespace velto::kit
