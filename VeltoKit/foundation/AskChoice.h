#pragma once
// One choice offered by a question or a permission request.

#include <string>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct AskChoice {
    std::string optionId;
    std::string name;
    std::string kind;

    const std::string& id() const { return optionId; }

    static AskChoice read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const AskChoice&) const = default;
};

}  // namespace velto::kit
