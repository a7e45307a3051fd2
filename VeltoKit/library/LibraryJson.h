#pragma once
// Writing the library's lists of records.

#include <vector>

#include "Platform/foundation/JsonWrite.h"

namespace velto::kit::library {

// An array of the rows in their order, each as its own `toJson()` writes it; empty rows make [].
template <class T>
platform::json::Ordered recordList(const std::vector<T>& rows) {
    platform::json::Ordered out = platform::json::Ordered::array();
    for (const auto& r : rows) out.push_back(r.toJson());
    return out;
}

// A tool with its level as a library lists it (a connector's tools and the tools library's alike).
template <class Tool>
platform::json::Ordered toolJson(const Tool& t) {
    platform::json::Ordered out;
    out["name"] = t.name;
    out["title"] = t.title;
    out["description"] = t.description;
    out["risk"] = t.risk;
    out["level"] = t.level.rawValue();
    out["canAllow"] = t.canAllow;
    out["bots"] = recordList(t.bots);
    return out;
}

}  // namespace velto::kit::library
