#pragma once
// One pass over a JSON object that files each known key's value in its slot, for records with many
// keys: looking each key up in turn would scan the object once per field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/Json.h"

namespace velto::kit::detail {

class KeyTable {
public:
    KeyTable(std::initializer_list<std::string_view> keys) {
        int i = 0;
        for (auto k : keys) {
            if (k.size() >= byLength_.size()) byLength_.resize(k.size() + 1);
            byLength_[k.size()].push_back({k, i++});
            keys_.push_back(k);
        }
    }
    std::string_view key(size_t slot) const { return keys_[slot]; }
    // The slot of a key, or -1. Keys are few and short: only those of the same length and the same
    // first and last letters are compared, in place rather than through a library call.
    int slot(std::string_view key) const {
        const size_t n = key.size();
        if (n == 0 || n >= byLength_.size()) return -1;
        for (const auto& [k, i] : byLength_[n]) {
            if (k[0] != key[0] || k[n - 1] != key[n - 1]) continue;
            size_t j = 1;
            while (j + 1 < n && k[j] == key[j]) ++j;
            if (j + 1 >= n) return i;
        }
        return -1;
    }

private:
    std::vector<std::vector<std::pair<std::string_view, int>>> byLength_;
    std::vector<std::string_view> keys_;
};

template <size_t N>
class FieldSlots {
    static_assert(N <= 64);

public:
    // The first value of a repeated key counts, as a lookup would find it.
    FieldSlots(const platform::json::Obj& o, const KeyTable& table) : obj_(o), table_(table) {
        for (auto field : o.raw()) {
            int s = table.slot(field.key);
            if (s < 0 || (seen_ >> s) & 1u) continue;
            seen_ |= uint64_t(1) << s;
            values_[static_cast<size_t>(s)] = field.value;
        }
    }

    std::optional<platform::json::Val> operator[](size_t slot) const {
        if (!((seen_ >> slot) & 1u)) return std::nullopt;
        return platform::json::Val(values_[slot], platform::json::PathStep{&obj_.step(), table_.key(slot), -1});
    }
    const platform::json::Obj& object() const { return obj_; }
    // Whether any of the slots in `mask` (bit i for slot i) was found.
    bool anyOf(uint64_t mask) const { return (seen_ & mask) != 0; }
    // The bare element in a slot, or null, for readers that only look at its type and text.
    const simdjson::dom::element* element(size_t slot) const {
        return ((seen_ >> slot) & 1u) ? &values_[slot] : nullptr;
    }

    // The four reading rules over a slot; `key` names it in errors.
    template <class T>
    T required(size_t slot, std::string_view key) const {
        auto v = (*this)[slot];
        if (!v || v->isNull()) obj_.need(key);  // throws the usual missing or null error
        return platform::json::Decode<T>::read(*v);
    }
    template <class T>
    std::optional<T> optional(size_t slot) const {
        auto v = (*this)[slot];
        if (!v || v->isNull()) return std::nullopt;
        return platform::json::Decode<T>::read(*v);
    }
    template <class T>
    std::optional<T> lenient(size_t slot) const {
        auto v = (*this)[slot];
        if (!v || v->isNull()) return std::nullopt;
        try {
            return platform::json::Decode<T>::read(*v);
        } catch (const platform::json::DecodeFailure&) {
            return std::nullopt;
        }
    }

private:
    const platform::json::Obj& obj_;
    const KeyTable& table_;
    uint64_t seen_ = 0;
    std::array<simdjson::dom::element, N> values_;
};

}  // namespace velto::kit::detail
