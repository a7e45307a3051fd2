#pragma once
// The user's choice among the things found in another assistant's folders: narrowed by a search and a
// filter, ticked, and a separate yes for each ticked thing that holds a password; with the words the
// screen shows for it.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/library/ImportEntry.h"

namespace velto::kit {

enum class ImportFilter { all, new_, here };
// all, new, here.
const std::vector<ImportFilter>& allImportFilters();
// "all", "new", "here"; also its id.
std::string_view rawValue(ImportFilter filter);
std::optional<ImportFilter> importFilter(std::string_view raw);
// "All", "New only", "Already here".
std::string_view title(ImportFilter filter);
// all: every state; new: new and secret; here: here and differs. A blocked entry shows only under all.
bool lets(ImportFilter filter, ImportEntry::State state);

struct ImportSelection {
    enum class Tick { none, some, all };
    struct Group {
        ImportKind kind;
        std::vector<ImportEntry> rows;
        bool operator==(const Group&) const = default;
    };

    std::vector<ImportEntry> entries;
    std::set<std::string> picked;     // ids ticked
    std::set<std::string> secretYes;  // ids whose password may come along
    std::string search;
    ImportFilter filter = ImportFilter::all;

    ImportSelection() = default;
    // With `tickNew`, the new entries start ticked (not those holding a password).
    ImportSelection(std::vector<ImportEntry> entries, bool tickNew);

    // The entries the filter lets through whose title, raw name and blurb hold every search word, by
    // title (ignoring case, in the user's locale); equal titles keep their order.
    std::vector<ImportEntry> shown() const;
    // Kinds in the order skill, tool, rule, app; none without shown entries.
    std::vector<Group> groups() const;
    // Over all entries, ignoring search and filter.
    std::int64_t count(ImportFilter f) const;
    bool isPicked(const ImportEntry& entry) const { return picked.contains(entry.id); }
    // Only new and secret entries tick; unticking forgets the yes.
    void toggle(const ImportEntry& entry);
    std::vector<ImportEntry> shownPickable() const;
    void selectShown();
    void clearShown();
    void toggleShown();
    Tick shownTick() const;
    Tick tick(ImportKind kind) const;
    void toggleGroup(ImportKind kind);
    // "Select all 4", or "Select 2 shown" while search or filter hides something.
    std::string selectLabel() const;
    // A yes ticks the entry too; a no leaves it ticked and waiting.
    void say(bool yes, const ImportEntry& entry);

    // In the order of `entries`, ignoring search and filter.
    std::vector<ImportEntry> pickedEntries() const;
    std::vector<ImportEntry> toBringIn() const;
    std::vector<ImportEntry> waitingForYes() const;
    // "2 of 5 selected".
    std::string countLine() const;
    // "Bring in", "Bring in 3".
    std::string buttonTitle() const;
    bool canBringIn() const { return !toBringIn().empty(); }
    // What pressing Bring in would do, sentence by sentence, ending with the promise that nothing
    // changes before.
    std::vector<std::string> previewLines(std::string_view into) const;
};

}  // namespace velto::kit
