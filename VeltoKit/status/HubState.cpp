#include "VeltoKit/status/HubState.h"

#include <string>

namespace velto::platform::json {

kit::status::Presence Decode<kit::status::Presence>::read(const Val& v) {
    if (auto p = kit::status::presenceFromRaw(v.stringView())) return *p;
    v.fail(DecodeError::Kind::corrupted, "Not a presence: " + std::string(v.stringView()));
}

kit::status::JobFrom Decode<kit::status::JobFrom>::read(const Val& v) {
    if (auto f = kit::status::jobFromFromRaw(v.stringView())) return *f;
    v.fail(DecodeError::Kind::corrupted, "Not a job maker: " + std::string(v.stringView()));
}

}  // namespace velto::platform::json
