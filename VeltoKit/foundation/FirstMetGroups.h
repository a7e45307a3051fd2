#pragma once
// Rows put under their keys in one pass: the keys in the order first met, each key's rows in list order.
// A lookup per row, so many distinct keys cost no more than a few.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto::kit {

template <class Row>
struct KeyedRows {
    std::string key;
    std::vector<Row> rows;
};

// `keyOf` gives each row's key as text; rows are copied from `rows`, or moved when it is given as a
// temporary.
template <class Rows, class KeyOf>
auto firstMetGroups(Rows&& rows, KeyOf&& keyOf) {
    using Row = typename std::decay_t<Rows>::value_type;
    std::vector<KeyedRows<Row>> out;
    std::unordered_map<std::string, std::size_t> at;
    for (auto&& row : rows) {
        auto [found, isNew] = at.try_emplace(std::string(keyOf(std::as_const(row))), out.size());
        if (isNew) out.push_back(KeyedRows<Row>{found->first, {}});
        if constexpr (std::is_lvalue_reference_v<Rows>) out[found->second].rows.push_back(row);
        else out[found->second].rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace velto::kit
