#pragma once
// Reading records from JSON text in tests, and their written form as compact text.

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"

namespace velto::test {

template <class T>
platform::Result<T, platform::json::DecodeError> read(std::string_view text) {
    return platform::json::decode<T>(text);
}

// Reads a record that must read; fails the test with the decoder's message otherwise.
template <class T>
T mustRead(std::string_view text) {
    auto r = platform::json::decode<T>(text);
    if (!r) {
        ADD_FAILURE() << "didn't read: " << r.error().message() << "\n" << text;
        throw std::runtime_error("record didn't read");
    }
    return std::move(r).value();
}

// The same JSON text without spaces, keys in their written order.
inline std::string compact(std::string_view text) { return nlohmann::ordered_json::parse(text).dump(); }

template <class T>
std::string written(const T& record) {
    return record.toJson().dump();
}

}  // namespace velto::test
