#pragma once
// One choice offered by a question or a permission request.

#include <string>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

struct AskChoice {
    std::string optionId;
    std::string name;
    std::string kind;

    const std::string& id() const { return optionId; }

    static AskChoice read(const platform::json::Obj& o) {
        return AskChoice{o.required<std::string>("optionId"), o.required<std::string>("name"),
                         o.required<std::string>("kind")};
    }
    platform::json::Ordered toJson() const {
        platform::json::Ordered out = platform::json::Ordered::object();
        out["optionId"] = optionId;
        out["name"] = name;
        out["kind"] = kind;
        return out;
    }
    bool operator==(const AskChoice&) const = default;
};

}  // namespace velto::kit
