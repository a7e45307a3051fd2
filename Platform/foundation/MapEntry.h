#pragma once
// One entry of a keyed map held or dropped, as the models keep their per-key words and picks.

#include <map>
#include <optional>
#include <utility>

namespace velto::platform {

// Holds `value` under `key`, or drops the entry for none; whether anything changed.
template <class K, class V, class Key>
bool putOrDrop(std::map<K, V>& held, const Key& key, std::optional<V> value) {
    auto it = held.find(key);
    if (!value) {
        if (it == held.end()) return false;
        held.erase(it);
    } else {
        if (it != held.end() && it->second == *value) return false;
        held.insert_or_assign(key, std::move(*value));
    }
    return true;
}

}  // namespace velto::platform
