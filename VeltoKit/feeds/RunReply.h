#pragma once
// Which routine run a chat reply answers, kept per chat while the user replies to a run.

#include <string>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct RunReply {
    std::string runId;
    std::string routine;

    // Both keys are needed, as text.
    static RunReply read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const RunReply&) const = default;
};

}  // namespace velto::kit
