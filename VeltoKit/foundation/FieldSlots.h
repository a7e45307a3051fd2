#pragma once
// One pass over a JSON object that files each known key's value in its slot, for records with many
// keys: looking each key up in turn would scan the object once per field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"

namespace velto::kit {
class BotID;
}

namespace velto::kit::detail {

// Whether a text (a key, a type name) is the given word: the word's length is known here, so the
// compare is a word or two in place rather than a library call.
template <size_t N>
inline bool isWord(std::string_view text, const char (&word)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}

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
    // The slot of a key, or -1. Keys are few and short: only those of the same length are compared,
    // a word or two at a time (every key of every object read passes here, so it is built into the
    // pass over the object rather than called).
    [[gnu::always_inline]] int slot(std::string_view key) const {
        const size_t n = key.size();
        if (n == 0 || n >= byLength_.size()) return -1;
        for (const auto& [k, i] : byLength_[n]) {
            if (sameText(k.data(), key.data(), n)) return i;
        }
        return -1;
    }

private:
    // Two texts of length n, compared as two overlapping words (the first and the last bytes) when
    // they fit 16 bytes, which is most keys.
    static bool sameText(const char* a, const char* b, size_t n) {
        if (n >= 8 && n <= 16) return sameEnds<uint64_t>(a, b, n);
        if (n >= 4 && n < 8) return sameEnds<uint32_t>(a, b, n);
        if (n < 4) {
            for (size_t j = 0; j < n; ++j)
                if (a[j] != b[j]) return false;
            return true;
        }
        return std::memcmp(a, b, n) == 0;
    }
    // The first and the last sizeof(W) bytes of both, which between them cover all n.
    template <class W>
    static bool sameEnds(const char* a, const char* b, size_t n) {
        W x[4];
        std::memcpy(&x[0], a, sizeof(W));
        std::memcpy(&x[1], b, sizeof(W));
        std::memcpy(&x[2], a + n - sizeof(W), sizeof(W));
        std::memcpy(&x[3], b + n - sizeof(W), sizeof(W));
        return ((x[0] ^ x[1]) | (x[2] ^ x[3])) == 0;
    }

    std::vector<std::vector<std::pair<std::string_view, int>>> byLength_;
    std::vector<std::string_view> keys_;
};

template <size_t N>
class FieldSlots {
    static_assert(N <= 64);

public:
    // The first value of a repeated key counts, as a lookup would find it.
    FieldSlots(const platform::json::Obj& o, const KeyTable& table)
        : FieldSlots(o, table, [](const FieldSlots&, size_t) {}) {}
    // The same, calling `filed(*this, slot)` as each slot is filed: a reader can read a large value while the
    // pass is at it, in document order, rather than come back to it after the pass has moved far on.
    template <class F>
    FieldSlots(const platform::json::Obj& o, const KeyTable& table, F&& filed) : obj_(o), table_(table) {
        for (auto field : o.raw()) {
            int s = table.slot(field.key);
            if (s < 0 || (seen_ >> s) & 1u) continue;
            seen_ |= uint64_t(1) << s;
            values_[static_cast<size_t>(s)].e = field.value;
            filed(*this, static_cast<size_t>(s));
        }
    }

    std::optional<platform::json::Val> operator[](size_t slot) const {
        if (!((seen_ >> slot) & 1u)) return std::nullopt;
        return platform::json::Val(values_[slot].e, platform::json::PathStep{&obj_.step(), table_.key(slot), -1});
    }
    const platform::json::Obj& object() const { return obj_; }
    // Whether any of the slots in `mask` (bit i for slot i) was found.
    bool anyOf(uint64_t mask) const { return (seen_ & mask) != 0; }
    // The bare element in a slot, or null, for readers that only look at its type and text; a null in it
    // is tested with `json::isNull`, which tells a number that doesn't fit apart.
    const simdjson::dom::element* element(size_t slot) const {
        return ((seen_ >> slot) & 1u) ? &values_[slot].e : nullptr;
    }

    // The four reading rules over a slot; `key` names it in errors.
    template <class T>
    T required(size_t slot, std::string_view key) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (auto s = textIn(slot)) return std::string(*s);
        } else if constexpr (std::is_same_v<T, platform::Date>) {
            if (auto d = quickTime(slot)) return *d;
        }
        auto v = (*this)[slot];
        if (!v || v->isNull()) obj_.need(key);  // throws the usual missing or null error
        return platform::json::Decode<T>::read(*v);
    }
    // A required text as it stands in the document, for readers that make their value from it.
    std::string_view requiredText(size_t slot, std::string_view key) const {
        if (auto s = textIn(slot)) return *s;
        auto v = (*this)[slot];
        if (!v || v->isNull()) obj_.need(key);
        return v->stringView();  // throws the wrong type's error
    }
    template <class T>
    std::optional<T> optional(size_t slot) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (auto s = textIn(slot)) return std::optional<std::string>(std::in_place, *s);
        } else if constexpr (std::is_same_v<T, platform::Date>) {
            if (auto d = quickTime(slot)) return d;
        }
        auto v = (*this)[slot];
        if (!v || v->isNull()) return std::nullopt;
        return platform::json::Decode<T>::read(*v);
    }
    template <class T>
    std::optional<T> lenient(size_t slot) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (auto s = textIn(slot)) return std::optional<std::string>(std::in_place, *s);
        } else if constexpr (std::is_same_v<T, int64_t>) {
            if (const auto* e = element(slot); e && e->type() == simdjson::dom::element_type::INT64)
                return e->get_int64().value_unsafe();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (const auto* e = element(slot); e && e->type() == simdjson::dom::element_type::BOOL)
                return e->get_bool().value_unsafe();
        } else if constexpr (std::is_same_v<T, BotID>) {
            // Through T, so that only the files that read a BotID need all of it.
            if (auto s = textIn(slot)) return T::fromRaw(*s);
        }
        auto v = (*this)[slot];
        if (!v || v->isNull()) return std::nullopt;
        try {
            return platform::json::Decode<T>::read(*v);
        } catch (const platform::json::DecodeFailure&) {
            return std::nullopt;
        }
    }

    // The text in a slot when it holds one, as it stands in the document; nothing for any other value.
    std::optional<std::string_view> text(size_t slot) const { return textIn(slot); }

private:
    // The text in a slot when it holds one: the common case, read without the general path (which
    // words the errors for the rest).
    std::optional<std::string_view> textIn(size_t slot) const {
        const auto* e = element(slot);
        if (!e || e->type() != simdjson::dom::element_type::STRING) return std::nullopt;
        return e->get_string().value_unsafe();
    }

    // A hub time in the fast form; any other form (or a failure) is left to the general path, which
    // tries the fast form first too.
    std::optional<platform::Date> quickTime(size_t slot) const {
        auto s = textIn(slot);
        return s ? platform::iso8601::fast(*s) : std::nullopt;
    }

    const platform::json::Obj& obj_;
    const KeyTable& table_;
    uint64_t seen_ = 0;
    // Left unset until a key fills it (`seen_` says which are): a record with many keys would
    // otherwise clear them all for every object read.
    union Slot {
        Slot() {}
        simdjson::dom::element e;
    };
    std::array<Slot, N> values_;
};

}  // namespace velto::kit::detail
