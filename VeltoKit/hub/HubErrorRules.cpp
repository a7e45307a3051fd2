/*
 * Turns a hub reply's status into a HubError, and a HubError into the sentence a person reads. The
 * status rule picks the kind of error and keeps the hub's own text where the body has one; the
 * sentences then use that text, or the current connection signals when no proper answer came. The
 * remaining tests sort failures by kind or text for callers that must decide what to do next.
 */
#include "VeltoKit/hub/HubErrorRules.h"

#include <algorithm>
#include <cctype>

#include "Platform/foundation/Json.h"
#include "VeltoKit/approvals/PlainWords.h"
#include "VeltoKit/discovery/NotConnectedYet.h"
#include "VeltoKit/hub/ConnectionState.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {
namespace {

struct Problem {
    std::string error;
    static Problem read(const platform::json::Obj& o) { return Problem{o.required<std::string>("error")}; }
};

// The device is fixed to the Mac; the rest comes from the signals as they stand at `now`, so the
// same failure can read differently later.
std::string noAnswerReason(ConnectionFailure failure, const HubSignals& signals, platform::Date now) {
    ConnectionInput in;
    in.device = ConnectionDevice::mac;
    in.deviceOnline = signals.deviceOnline();
    in.failure = failure;
    in.updating = signals.updating(now);
    in.searched = signals.searched();
    return ConnectionState::view(in).reason;
}

}  // namespace

std::string errorDescription(const HubError& error, const HubSignals& signals, platform::Date now) {
    if (error.is<HubError::Server>() || error.is<HubError::Failing>()) return plain(error).words;
    if (error.is<HubError::Refused>()) return "Your Velto turned this app off. " + NotConnectedYet::turnedOffDetailMac();
    if (error.is<HubError::NotJoined>()) return std::string(NotConnectedYet::title);
    if (error.is<HubError::Gateway>()) return noAnswerReason(ConnectionFailure::gateway, signals, now);
    return noAnswerReason(ConnectionFailure::noAnswer, signals, now);
}

std::string failureDescription(const HubFailure& failure) {
    if (auto* e = std::get_if<HubError>(&failure)) return errorDescription(*e);
    // A decoder's message may quote the reply's values.
    return ProblemText::redact(std::get<platform::json::DecodeError>(failure).message());
}

bool hubNeverGotIt(const HubError& error) {
    return error.is<HubError::Server>() || error.is<HubError::Refused>() || error.is<HubError::NotJoined>();
}

// A decoding error means a reply did come, so it gives false.
bool hubNeverGotIt(const HubFailure& failure) {
    auto* e = std::get_if<HubError>(&failure);
    return e && hubNeverGotIt(*e);
}

bool hubLacksMethod(const HubFailure& failure) {
    auto* e = std::get_if<HubError>(&failure);
    if (!e) return false;
    auto* s = std::get_if<HubError::Server>(&e->value);
    if (!s) return false;
    std::string lower = s->text;
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // above 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("on the list") != std::string::npos;
}

std::optional<HubError> checkStatus(const platform::HttpResponse* reply, const std::string* body) {
    if (!reply) return HubError::unreachable();
    int status = reply->status;
    if (status >= 200 && status <= 299) return std::nullopt;
    if (status == 401) return HubError::refused();
    if (body) {
        // The hub's own words win over the gateway test below. {"error":"Busy"} gives
        // Server("Busy") with status 409 and Failing("Busy") with 500.
        auto problem = platform::json::decode<Problem>(*body);
        if (problem) return status <= 499 ? HubError::server(problem->error) : HubError::failing(problem->error);
    }
    if (ConnectionState::isGateway(status)) return HubError::gateway();
    std::string generic = std::string(genericErrorStart) + std::to_string(status) + ").";
    return status <= 499 ? HubError::server(generic) : HubError::failing(generic);
}

}  // namespace velto::kit
