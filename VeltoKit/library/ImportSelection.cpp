/*
 * Keeps the state of an import screen and derives from it the rows, ticks and wording to show.
 * Search and filter decide what shown returns, and the bulk actions touch only the pickable rows
 * among those. The final choice runs through pickedEntries, which ignores search and filter, so a
 * ticked entry hidden by a search still comes in. That choice then splits in two: toBringIn has
 * what may come now, waitingForYes the secret holders still lacking a yes. Nothing is cached, so
 * each call works from the current fields.
 */
#include "VeltoKit/library/ImportSelection.h"

#include <algorithm>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {
namespace {

// Groups and preview sentences list kinds in this order.
const ImportKind groupOrder[] = {ImportKind::skill, ImportKind::tool, ImportKind::rule, ImportKind::app};

// Stops at three titles; previewLines counts on that limit when it works out how many more there
// are.
std::string firstTitles(const std::vector<ImportEntry>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size() && i < 3; ++i) out += (i ? ", " : "") + rows[i].title;
    return out;
}

std::vector<ImportEntry> ofKind(const std::vector<ImportEntry>& rows, ImportKind kind) {
    std::vector<ImportEntry> out;
    for (const auto& e : rows)
        if (e.kind == kind) out.push_back(e);
    return out;
}

}  // namespace

const std::vector<ImportFilter>& allImportFilters() {
    static const std::vector<ImportFilter> all = {ImportFilter::all, ImportFilter::new_, ImportFilter::here};
    return all;
}

std::string_view rawValue(ImportFilter filter) {
    switch (filter) {
        case ImportFilter::all: return "all";
        case ImportFilter::new_: return "new";
        case ImportFilter::here: return "here";
    }
    return "all";
}

std::optional<ImportFilter> importFilter(std::string_view raw) {
    for (auto f : allImportFilters())
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

std::string_view title(ImportFilter filter) {
    switch (filter) {
        case ImportFilter::all: return "All";
        case ImportFilter::new_: return "New only";
        case ImportFilter::here: return "Already here";
    }
    return "All";
}

// Each state falls under at most one of the two narrower filters, so their counts never overlap.
bool lets(ImportFilter filter, ImportEntry::State state) {
    using S = ImportEntry::State;
    switch (filter) {
        case ImportFilter::all: return true;
        case ImportFilter::new_: return state == S::new_ || state == S::secret;
        case ImportFilter::here: return state == S::here || state == S::differs;
    }
    return true;
}

// The ticks are read from the member, because the parameter has already been moved from. Only the
// plain new state is ticked here; an entry in the secret state has to be ticked by hand or through
// say.
ImportSelection::ImportSelection(std::vector<ImportEntry> entries_, bool tickNew) : entries(std::move(entries_)) {
    if (tickNew)
        for (const auto& e : entries)
            if (e.state == ImportEntry::State::new_) picked.insert(e.id);
}

std::vector<ImportEntry> ImportSelection::shown() const {
    const std::vector<std::string> words = library::whiteSpaceWords(platform::lowercased(search));
    std::vector<ImportEntry> out;
    for (const auto& e : entries) {
        if (!lets(filter, e.state)) continue;
        if (!words.empty()) {
            // The fields are joined with spaces, and a search word never contains white space, so
            // no word can match across the end of one field and the start of the next. The words
            // may be found in different fields and in any order.
            const std::string text = platform::lowercased(e.title + " " + e.raw + " " + e.blurb);
            if (!std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; }))
                continue;
        }
        out.push_back(e);
    }
    const platform::LocalizedOrder order(platform::LocalizedOrder::Kind::caseInsensitive);
    // The sort has to be stable to keep titles that differ only in case in the order of entries.
    std::stable_sort(out.begin(), out.end(), [&](const ImportEntry& a, const ImportEntry& b) { return order(a.title, b.title); });
    return out;
}

std::vector<ImportSelection::Group> ImportSelection::groups() const {
    const std::vector<ImportEntry> rows = shown();
    std::vector<Group> out;
    // Sorting happened in shown, and ofKind keeps that order, so rows stay sorted by title inside
    // each group. A kind absent from groupOrder would appear in no group.
    for (ImportKind kind : groupOrder)
        if (auto those = ofKind(rows, kind); !those.empty()) out.push_back(Group{kind, std::move(those)});
    return out;
}

std::int64_t ImportSelection::count(ImportFilter f) const {
    return std::count_if(entries.begin(), entries.end(), [&](const ImportEntry& e) { return lets(f, e.state); });
}

void ImportSelection::toggle(const ImportEntry& entry) {
    if (!entry.canPick()) return;
    // erase returns how many ids it removed, so above zero means the entry was ticked and is now
    // unticked. Its yes goes with it, so ticking it again asks for a new one.
    if (picked.erase(entry.id) > 0)
        secretYes.erase(entry.id);
    else
        picked.insert(entry.id);
}

std::vector<ImportEntry> ImportSelection::shownPickable() const {
    std::vector<ImportEntry> out = shown();
    std::erase_if(out, [](const ImportEntry& e) { return !e.canPick(); });
    return out;
}

void ImportSelection::selectShown() {
    for (const auto& e : shownPickable()) picked.insert(e.id);
}

// Ticks on entries hidden by the search or filter stay as they are, and so do their yeses.
void ImportSelection::clearShown() {
    for (const auto& e : shownPickable()) {
        picked.erase(e.id);
        secretYes.erase(e.id);
    }
}

// A partly ticked list counts as not all, so the first press ticks the rest and the next one
// clears everything shown.
void ImportSelection::toggleShown() {
    if (shownTick() == Tick::all)
        clearShown();
    else
        selectShown();
}

namespace {

ImportSelection::Tick tickOf(const std::vector<ImportEntry>& rows, const std::set<std::string>& picked) {
    const auto ticked = std::count_if(rows.begin(), rows.end(), [&](const ImportEntry& e) { return picked.contains(e.id); });
    // Must come before the size comparison: with no rows both numbers are 0, and an empty list
    // would otherwise read as fully ticked.
    if (ticked == 0) return ImportSelection::Tick::none;
    return static_cast<size_t>(ticked) == rows.size() ? ImportSelection::Tick::all : ImportSelection::Tick::some;
}

}  // namespace

ImportSelection::Tick ImportSelection::shownTick() const { return tickOf(shownPickable(), picked); }

ImportSelection::Tick ImportSelection::tick(ImportKind kind) const { return tickOf(ofKind(shownPickable(), kind), picked); }

void ImportSelection::toggleGroup(ImportKind kind) {
    const std::vector<ImportEntry> rows = ofKind(shownPickable(), kind);
    // Decided once before the loop, since the loop changes picked and the answer would shift
    // partway through the group.
    const bool all = tickOf(rows, picked) == Tick::all;
    for (const auto& e : rows) {
        if (all) {
            picked.erase(e.id);
            secretYes.erase(e.id);
        } else {
            picked.insert(e.id);
        }
    }
}

// The number counts pickable rows, but the wording depends on whether any entry at all is hidden.
// With 6 entries all shown and 4 of them pickable it says "Select all 4".
std::string ImportSelection::selectLabel() const {
    const std::string n = std::to_string(shownPickable().size());
    if (shown().size() == entries.size()) return "Select all " + n;
    return "Select " + n + " shown";
}

void ImportSelection::say(bool yes, const ImportEntry& entry) {
    if (yes) {
        picked.insert(entry.id);
        secretYes.insert(entry.id);
    } else {
        secretYes.erase(entry.id);
    }
}

// Tests canPick again, so an id in picked counts only while a matching entry exists and may be
// ticked. The result follows entries, not the sorted order of the id set.
std::vector<ImportEntry> ImportSelection::pickedEntries() const {
    std::vector<ImportEntry> out;
    for (const auto& e : entries)
        if (e.canPick() && picked.contains(e.id)) out.push_back(e);
    return out;
}

// Together with waitingForYes this splits pickedEntries with no overlap. With 5 ticked, 2 of them
// holding a secret and 1 of those given a yes, 4 come in and 1 waits.
std::vector<ImportEntry> ImportSelection::toBringIn() const {
    std::vector<ImportEntry> out = pickedEntries();
    std::erase_if(out, [&](const ImportEntry& e) { return e.holdsSecret() && !secretYes.contains(e.id); });
    return out;
}

std::vector<ImportEntry> ImportSelection::waitingForYes() const {
    std::vector<ImportEntry> out = pickedEntries();
    std::erase_if(out, [&](const ImportEntry& e) { return !e.holdsSecret() || secretYes.contains(e.id); });
    return out;
}

// The total uses the new_ filter, which also lets secret entries through, so entries waiting for a
// yes count on both sides.
std::string ImportSelection::countLine() const {
    return std::to_string(pickedEntries().size()) + " of " + std::to_string(count(ImportFilter::new_)) + " selected";
}

std::string ImportSelection::buttonTitle() const {
    const size_t n = toBringIn().size();
    return n == 0 ? "Bring in" : "Bring in " + std::to_string(n);
}

std::vector<std::string> ImportSelection::previewLines(std::string_view into) const {
    std::vector<std::string> out;
    const std::vector<ImportEntry> coming = toBringIn();
    for (ImportKind kind : groupOrder) {
        const std::vector<ImportEntry> rows = ofKind(coming, kind);
        if (rows.empty()) continue;
        const size_t n = rows.size();
        std::string line = "Brings " + std::to_string(n) + " " +
                           (n == 1 ? std::string(singular(kind)) : platform::lowercased(plural(kind))) + " into " +
                           std::string(into) + ": " + firstTitles(rows);
        // Only reached with four or more rows, which keeps the unsigned n - 3 positive. Five rows
        // name three titles and end in "and 2 more".
        if (n >= 4) line += ", and " + std::to_string(n - 3) + " more";
        out.push_back(line + ".");
    }
    if (const std::vector<ImportEntry> waiting = waitingForYes(); !waiting.empty()) {
        const size_t m = waiting.size();
        out.push_back(std::to_string(m) + " hold" + (m == 1 ? "s" : "") +
                      " a key and won't come in unless you say yes to each: " + firstTitles(waiting) + ".");
    }
    // Has to run before the closing sentence is added, because after that the list is never empty.
    if (out.empty()) out.push_back("Nothing is selected yet.");
    out.push_back("Nothing changes until you press Bring in. Your own setup is never changed.");
    return out;
}

}  // namespace velto::kit
