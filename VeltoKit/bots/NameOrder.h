#pragma once
// The bots' name order of skills, rows and connectors: names lowered and compared as plain text (not by
// locale); stable, so equal names keep their order.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/Text.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {

template <class T, class Name>
void sortByName(std::vector<T>& items, Name name) {
    std::vector<std::pair<std::string, T>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) keyed.emplace_back(platform::lowercased(name(item)), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
}

}  // namespace velto::kit
