#pragma once
// The categories of the home library of skills and connectors: an item goes into the first category one
// of whose words stands in its name, else in its description, else into "Other".

#include <string>
#include <string_view>
#include <vector>

namespace velto::kit {

struct LibraryCategories {
    struct Category {
        std::string title;
        std::vector<std::string> words;  // lower case, tried in order
        bool operator==(const Category&) const = default;
    };

    static const std::vector<Category>& all();
    static constexpr std::string_view other = "Other";
    // The eight titles in table order, then "Other".
    static const std::vector<std::string>& order();

    static std::string category(std::string_view name, std::string_view description);
    // The given titles that are in `order()`, in that order, each once.
    static std::vector<std::string> categoryOrder(const std::vector<std::string>& titles);
};

}  // namespace velto::kit
