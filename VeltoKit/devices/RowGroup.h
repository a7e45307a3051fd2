#pragma once
// Rows of a list screen put under keys in a preferred order, and the titled groups screens show.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velto::kit {

template <class Row>
struct RowGroup {
    std::string id;
    std::string title;
    std::vector<Row> rows;

    bool operator==(const RowGroup&) const = default;
};

// Offered to screens that treat a group with many rows as long.
inline constexpr std::size_t longGroup = 40;

template <class Row>
struct Bucket {
    std::string id;
    std::vector<Row> rows;

    bool operator==(const Bucket&) const = default;
};

// The keys of `order` that have rows, in that order, then every other key in the order first met; each
// key once, no empty bucket; rows keep their order.
template <class Row, class KeyOf>
std::vector<Bucket<Row>> bucket(const std::vector<Row>& rows, KeyOf&& keyOf, const std::vector<std::string>& order) {
    std::vector<std::string> ids = order;
    std::unordered_map<std::string, std::vector<Row>> byKey;
    for (const Row& row : rows) {
        std::string key = keyOf(row);
        auto [at, isNew] = byKey.try_emplace(key);
        if (isNew) ids.push_back(key);
        at->second.push_back(row);
    }
    std::vector<Bucket<Row>> out;
    std::unordered_set<std::string> emitted;
    for (const auto& id : ids) {
        if (!emitted.insert(id).second) continue;
        auto at = byKey.find(id);
        if (at == byKey.end()) continue;
        out.push_back(Bucket<Row>{id, std::move(at->second)});
    }
    return out;
}

}  // namespace velto::kit
