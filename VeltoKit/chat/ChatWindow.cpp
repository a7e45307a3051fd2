/*
 * Finds the index of the first message to lay out by adding up sizes from the end of the list
 * backwards. newest gives the start of the opening window, and that index can go to older as
 * before, to find where the page above starts.
 */
#include "VeltoKit/chat/ChatWindow.h"

#include <algorithm>
#include <limits>

#include "VeltoKit/foundation/Message.h"

namespace velto::kit::ChatWindow {

namespace {

int64_t saturatingAdd(int64_t a, int64_t b) {
    // Tested before adding, because signed overflow is undefined.
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

}  // namespace

int64_t size(const Message& m) {
    return static_cast<int64_t>(m.text.size()) + 4 * static_cast<int64_t>(m.updates.size()) +
           40 * static_cast<int64_t>(m.activity.size()) + 600 * static_cast<int64_t>(m.attachments.size());
}

int64_t newest(const std::vector<int64_t>& sizes, int64_t budget, int64_t fewest) {
    if (sizes.empty()) return 0;
    int64_t total = 0;
    int64_t taken = 0;
    int64_t i = static_cast<int64_t>(sizes.size());
    // The message that crosses the budget is still taken. With sizes 5000, 9000, 4000, a budget of
    // 12000 and fewest 1, it takes 4000 and 9000 and returns 1; with fewest 3 it returns 0.
    while (i > 0 && (total < budget || taken < fewest)) {
        --i;
        total = saturatingAdd(total, sizes[static_cast<std::size_t>(i)]);
        ++taken;
    }
    return i;
}

int64_t older(const std::vector<int64_t>& sizes, int64_t before, int64_t budget, int64_t fewest) {
    int64_t start = std::min<int64_t>(before, static_cast<int64_t>(sizes.size()));
    if (start <= 0) return 0;
    int64_t total = 0;
    for (int64_t i = start - 1; i >= 0; --i) {
        // Both conditions must hold to stop, so a page may exceed its budget to reach fewest
        // messages.
        if (total >= budget && before - (i + 1) >= fewest) return i + 1;
        total = saturatingAdd(total, sizes[static_cast<std::size_t>(i)]);
    }
    return 0;
}

}  // namespace velto::kit::ChatWindow
