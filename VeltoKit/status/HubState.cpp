/*
 * Turns the hub's words into the status enums in two ways. Presence and JobFrom refuse a word they
 * don't know, while HubState and Proof take it as unknown, so an unfamiliar word there costs the
 * reader nothing else.
 */
#include "VeltoKit/status/HubState.h"

#include <string>

#include "Platform/foundation/Json.h"

namespace velto::platform::json {

kit::status::Presence Decode<kit::status::Presence>::read(const Val& v) {
    if (auto p = kit::status::presenceFromRaw(v.stringView())) return *p;
    // No return follows, so this relies on fail not coming back.
    v.fail(DecodeError::Kind::corrupted, "Not a presence: " + std::string(v.stringView()));
}

kit::status::JobFrom Decode<kit::status::JobFrom>::read(const Val& v) {
    if (auto f = kit::status::jobFromFromRaw(v.stringView())) return *f;
    v.fail(DecodeError::Kind::corrupted, "Not a job maker: " + std::string(v.stringView()));
}

}  // namespace velto::platform::json

namespace velto::platform::json {

kit::status::HubState Decode<kit::status::HubState>::read(const Val& v) {
    // The match counts letter case, so "OK" gives unknown just as a strange word does.
    return kit::status::hubStateFromRaw(v.stringView()).value_or(kit::status::HubState::unknown);
}

kit::status::Proof Decode<kit::status::Proof>::read(const Val& v) {
    return kit::status::proofFromRaw(v.stringView()).value_or(kit::status::Proof::unknown);
}

}  // namespace velto::platform::json
