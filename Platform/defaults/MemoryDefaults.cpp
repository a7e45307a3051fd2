/*
 * Keeps the values in a sorted map under one mutex and hands out copies, so callers hold no
 * reference into the map. With no disk involved, set and remove always report success.
 */
#include "Platform/defaults/MemoryDefaults.h"

#include <map>

#include <nlohmann/json.hpp>

namespace velto::platform {

// The transparent comparison lets find() take a string_view without building a string.
struct MemoryDefaults::Values : std::map<std::string, nlohmann::json, std::less<>> {};

MemoryDefaults::MemoryDefaults() : values_(std::make_unique<Values>()) {}

MemoryDefaults::~MemoryDefaults() = default;

MemoryDefaults::MemoryDefaults(nlohmann::json initial) : MemoryDefaults() {
    // Anything but a JSON object, null included, leaves the store empty.
    if (!initial.is_object()) return;
    for (auto& [key, value] : initial.items()) values_->emplace(key, value);
}

std::optional<nlohmann::json> MemoryDefaults::get(std::string_view key) const {
    MutexLock lock(mutex_);
    auto it = values_->find(key);
    if (it == values_->end()) return std::nullopt;
    return it->second;
}

bool MemoryDefaults::set(std::string_view key, nlohmann::json value) {
    MutexLock lock(mutex_);
    values_->insert_or_assign(std::string(key), std::move(value));
    return true;
}

bool MemoryDefaults::remove(std::string_view key) {
    MutexLock lock(mutex_);
    // Removing a missing key is no failure.
    if (auto it = values_->find(key); it != values_->end()) values_->erase(it);
    return true;
}

std::vector<std::string> MemoryDefaults::keys() const {
    MutexLock lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, value] : *values_) out.push_back(key);
    return out;
}

}  // namespace velto::platform
