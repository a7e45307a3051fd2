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

}  // namespace velto::kit::library
