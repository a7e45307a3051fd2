#pragma once
// User defaults: JSON values by key, one store per domain. Thread-safe.
// Code that reads or stores the JSON values themselves includes <nlohmann/json.hpp>; the typed reads need it not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velto::platform {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<nlohmann::json> get(std::string_view key) const = 0;
    // Stores the value; false when it could not be kept on disk (it is still held for this run).
    virtual bool set(std::string_view key, nlohmann::json value) = 0;
    // false when the change could not be kept on disk.
    virtual bool remove(std::string_view key) = 0;
    // Every key, sorted.
    virtual std::vector<std::string> keys() const = 0;

    // The typed reads give nothing when the key is missing or holds another kind of value.
    std::optional<bool> getBool(std::string_view key) const;
    // Whole numbers only (a stored 2.5 gives nothing).
    std::optional<std::int64_t> getInt(std::string_view key) const;
    // Any number.
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;
};

}  // namespace velto::platform
