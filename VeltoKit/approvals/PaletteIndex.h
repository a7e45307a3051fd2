#pragma once
// The command palette's list, built from what the program already holds, and its search: ranked
// sections, one per group.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/approvals/PaletteItem.h"
#include "VeltoKit/approvals/PaletteMatch.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

struct ControlView;

struct PaletteIndex {
    // The pages as given, then the visible projects each with its parts, the chats, the devices and the
    // background jobs that have a switch. `status` and `control` may be null; `botName` is called once per
    // chat and not kept.
    static std::vector<PaletteItem> items(const std::vector<PaletteItem>& pages, const status::Status* status,
                                          const std::vector<ProjectProgress>& progress, const std::vector<Chat>& chats,
                                          const std::function<std::string(const BotID&)>& botName,
                                          const ControlView* control);

    // A blank query gives the pages and the `recentChats` newest chats; any other query the best
    // `perGroup` matches of each group, in group order. Folds every text on each call: a list searched
    // key after key is better held in a `PaletteCatalog`.
    static std::vector<PaletteSection> search(const std::vector<PaletteItem>& items, std::string_view query,
                                              std::size_t recentChats, std::size_t perGroup);
};

// The palette's list with its titles and terms folded once, so that a keystroke folds only the query.
class PaletteCatalog {
public:
    explicit PaletteCatalog(std::vector<PaletteItem> items);

    const std::vector<PaletteItem>& items() const { return items_; }
    // As `PaletteIndex::search`.
    std::vector<PaletteSection> search(std::string_view query, std::size_t recentChats, std::size_t perGroup) const;
    // The same for a query already folded, which a caller searching one query more than once folds once.
    std::vector<PaletteSection> search(const PaletteText& query, std::size_t recentChats, std::size_t perGroup) const;

private:
    // Places in texts_: a text that comes back (a project's name on each of its parts) is folded once.
    // An item's terms are the places from its own start in termPlaces_ to the next item's.
    struct Folded {
        std::size_t title;
        std::size_t terms;
    };

    std::vector<PaletteItem> items_;
    std::vector<PaletteText> texts_;
    std::vector<Folded> folded_;  // one per item, then one holding only where the last item's terms end
    std::vector<std::size_t> termPlaces_;
};

}  // namespace velto::kit
