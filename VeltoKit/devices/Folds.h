#pragma once
// Which groups of one list the user folded: a common state set for all at once, and the groups that
// differ from it.

#include <optional>
#include <set>
#include <string>

namespace velto::kit {

struct Folds {
    std::set<std::string> flipped;
    std::optional<bool> all;

    // `natural` is the screen's own default for the group, used until the user sets all at once.
    bool isOpen(const std::string& id, bool natural) const {
        const bool common = all.value_or(natural);
        return common != flipped.contains(id);
    }
    void toggle(const std::string& id) {
        if (!flipped.erase(id)) flipped.insert(id);
    }
    void setAll(bool open) {
        all = open;
        flipped.clear();
    }
    bool operator==(const Folds&) const = default;
};

}  // namespace velto::kit
