#pragma once
// One thing found in another assistant's folders that can be brought in: a skill, a rules file, a
// connected tool or an app, with the state that says whether it can be ticked.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/library/ImportKind.h"

namespace velto::kit {

struct ImportEntry {
    enum class State { new_, here, differs, secret, blocked };

    std::string id;  // the kind's raw value, a colon and `raw`
    ImportKind kind = ImportKind::skill;
    std::string raw;    // the name on disk, or the hub's
    std::string title;  // worked out once, when made
    std::string blurb;
    std::optional<std::string> found;
    State state = State::new_;  // the only field that changes after making
    std::string preview;
    std::optional<std::string> category;
    std::vector<std::string> notes;

    ImportEntry() = default;
    // The title comes from the naming rules over the raw name, the own title and the hint.
    ImportEntry(std::string raw, ImportKind kind, const std::optional<std::string>& ownTitle,
                const std::optional<std::string>& hint, std::string blurb, std::optional<std::string> found,
                State state, std::string preview, std::optional<std::string> category,
                std::vector<std::string> notes);

    // New and secret entries only.
    bool canPick() const { return state == State::new_ || state == State::secret; }
    bool holdsSecret() const { return state == State::secret; }
    // "Already here", "Different one is here", "Holds a password", "Can't bring in"; none when new.
    std::optional<std::string_view> tag() const;
    // "Found in <place> · Name on disk: <raw>".
    std::string details() const;

    bool operator==(const ImportEntry&) const = default;
};

// "new", "here", "differs", "secret", "blocked".
std::string_view rawValue(ImportEntry::State state);
std::optional<ImportEntry::State> importEntryState(std::string_view raw);
bool canPick(ImportEntry::State state);
std::optional<std::string_view> tag(ImportEntry::State state);

}  // namespace velto::kit
