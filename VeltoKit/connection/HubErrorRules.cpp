/*
 * Sorts a hub reply into success or one kind of HubError, then answers questions about that error.
 * checkStatus makes the errors, and the two tests read only the kind and text it or another part
 * of the client stored. A decoder's error counts as neither undelivered nor a missing method.
 */
#include "VeltoKit/connection/HubErrorRules.h"

#include <algorithm>
#include <cctype>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/connection/ConnectionState.h"

namespace velto::kit {
namespace {

struct Problem {
    std::string error;
    static Problem read(const platform::json::Obj& o) { return Problem{o.required<std::string>("error")}; }
};

}  // namespace

bool hubNeverGotIt(const HubError& error) {
    return error.is<HubError::Server>() || error.is<HubError::Refused>() || error.is<HubError::NotJoined>() ||
           error.is<HubError::NotSent>();
}

// A DecodeError leaves the pointer null and gives false: a reply came back, so the request can't
// be called undelivered.
bool hubNeverGotIt(const HubFailure& failure) {
    auto* e = std::get_if<HubError>(&failure);
    return e && hubNeverGotIt(*e);
}

bool hubLacksMethod(const HubFailure& failure) {
    auto* e = std::get_if<HubError>(&failure);
    if (!e) return false;
    auto* s = std::get_if<HubError::Server>(&e->value);
    if (!s) return false;
    // The hub's sentence is the only sign used here, so rewording it on the hub would break this
    // test. Lowercasing lets "On the list" match too.
    return platform::asciiLowercased(s->text).find("on the list") != std::string::npos;
}

std::optional<HubError> checkStatus(const platform::HttpResponse* reply, const std::string* body) {
    if (!reply) return HubError::unreachable();
    int status = reply->status;
    if (status >= 200 && status <= 299) return std::nullopt;
    if (status == 401) return HubError::refused();
    if (body) {
        // The hub's own sentence wins over the gateway test below: a 503 whose body has a readable
        // error becomes Failing, not Gateway. A body that doesn't decode falls through.
        auto problem = platform::json::decode<Problem>(*body);
        if (problem) return status <= 499 ? HubError::server(problem->error) : HubError::failing(problem->error);
    }
    if (ConnectionState::isGateway(status)) return HubError::gateway();
    std::string generic = std::string(genericErrorStart) + std::to_string(status) + ").";
    return status <= 499 ? HubError::server(generic) : HubError::failing(generic);
}

}  // namespace velto::kit
