#pragma once
// Add-ons for the library's tests, written as the hub's status snapshot lists them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/status/StatusRows.h"

namespace velto::test {

inline kit::status::AddOn addOn(const std::string& json) {
    auto a = platform::json::decode<kit::status::AddOn>(json);
    EXPECT_TRUE(a) << json;
    return a ? *a : kit::status::AddOn{};
}

inline std::vector<std::string> addOnNames(const std::vector<kit::status::AddOn>& addOns) {
    std::vector<std::string> out;
    for (const auto& a : addOns) out.push_back(a.name);
    return out;
}

}  // namespace velto::test
