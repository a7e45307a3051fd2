#include "VeltoKit/status/HubState.h"

#include <string>

namespace velto::platform::json {

kit::Presence Decode<kit::Presence>::read(const Val& v) {
    if (auto p = kit::presenceFromRaw(v.stringView())) return *p;
    v.fail(DecodeError::Kind::corrupted, "Not a presence: " + std::string(v.stringView()));
}

kit::JobFrom Decode<kit::JobFrom>::read(const Val& v) {
    if (auto f = kit::jobFromFromRaw(v.stringView())) return *f;
    v.fail(DecodeError::Kind::corrupted, "Not a job maker: " + std::string(v.stringView()));
}

}  // namespace velto::platform::json
