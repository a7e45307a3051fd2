/*
 * Answers desktop queries from a fixed layout of one display with two desktops plus a map of moved
 * windows, so a move shows in later window lookups but never changes the display list.
 */
#include "Platform/workspace/DesktopSpaces.h"

#include <algorithm>

namespace velto::platform {

namespace {

PropertyList number(ManagedSpaceID id) { return PropertyList(static_cast<std::int64_t>(id)); }

PropertyList desktop(ManagedSpaceID id) {
    return PropertyList(
        PropertyList::Dictionary{{"ManagedSpaceID", number(id)}, {"type", PropertyList(std::int64_t{0})}});
}

}  // namespace

PropertyList LocalDesktopSpaces::managedDisplaySpaces() {
    PropertyList::Array desktops{desktop(firstDesktop), desktop(secondDesktop)};
    PropertyList::Dictionary display{{"Current Space", desktop(firstDesktop)}, {"Spaces", PropertyList(std::move(desktops))}};
    return PropertyList(PropertyList::Array{PropertyList(std::move(display))});
}

void LocalDesktopSpaces::moveWindows(const std::vector<std::int64_t>& windows, ManagedSpaceID space) {
    for (std::int64_t window : windows) moved_[window] = space;
}

PropertyList LocalDesktopSpaces::spacesForWindows(int mask, const std::vector<std::int64_t>& windows) {
    PropertyList::Array spaces;
    // A mask with none of the three low bits, such as 8, gets an empty array; any one of them is
    // enough for the full answer.
    if ((mask & allSpaces) == 0) return PropertyList(std::move(spaces));
    for (std::int64_t window : windows) {
        auto it = moved_.find(window);
        PropertyList id = number(it == moved_.end() ? firstDesktop : it->second);
        // Each desktop is listed once, in order of first sight: with only window 7 moved to
        // desktop 2, asking for 7, 8 and 9 gives [2, 1].
        if (std::find(spaces.begin(), spaces.end(), id) == spaces.end()) spaces.push_back(std::move(id));
    }
    return PropertyList(std::move(spaces));
}

}  // namespace velto::platform
