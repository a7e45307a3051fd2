/*
 * Settles an entry's id and title once, at construction, and turns its state into fixed words and
 * back. The title and the details line come from `ImportNames`. The tag is worked out from `state`
 * at each call, so it follows a change of state while the id and title stay as made.
 */
#include "VeltoKit/library/ImportEntry.h"

#include "VeltoKit/library/ImportNames.h"

namespace velto::kit {

// Members are set in the order the header declares them. `id` has to read `raw_` before `raw`
// takes it over by move, and `title` reads the member `raw`, which is already filled by then.
// Moving `raw` above `id` in the struct would build ids from a moved-from string.
ImportEntry::ImportEntry(std::string raw_, ImportKind kind_, const std::optional<std::string>& ownTitle,
                         const std::optional<std::string>& hint, std::string blurb_,
                         std::optional<std::string> found_, State state_, std::string preview_,
                         std::optional<std::string> category_, std::vector<std::string> notes_)
    : id(std::string(rawValue(kind_)) + ":" + raw_),
      kind(kind_),
      raw(std::move(raw_)),
      title(ImportNames::clean(raw, kind_, ownTitle, hint)),
      blurb(std::move(blurb_)),
      found(std::move(found_)),
      state(state_),
      preview(std::move(preview_)),
      category(std::move(category_)),
      notes(std::move(notes_)) {}

// The `kit::` is needed: inside the struct the plain name `tag` finds this member, which takes no
// state.
std::optional<std::string_view> ImportEntry::tag() const { return kit::tag(state); }

std::string ImportEntry::details() const { return ImportNames::details(raw, found); }

std::string_view rawValue(ImportEntry::State state) {
    switch (state) {
        case ImportEntry::State::new_: return "new";
        case ImportEntry::State::here: return "here";
        case ImportEntry::State::differs: return "differs";
        case ImportEntry::State::secret: return "secret";
        case ImportEntry::State::blocked: return "blocked";
    }
    return "new";
}

std::optional<ImportEntry::State> importEntryState(std::string_view raw) {
    // A state left out of this list could be written by `rawValue` but not read back.
    for (auto s : {ImportEntry::State::new_, ImportEntry::State::here, ImportEntry::State::differs,
                   ImportEntry::State::secret, ImportEntry::State::blocked})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

bool canPick(ImportEntry::State state) {
    // The member `canPick` in the header repeats this test, so the two must change together.
    return state == ImportEntry::State::new_ || state == ImportEntry::State::secret;
}

std::optional<std::string_view> tag(ImportEntry::State state) {
    switch (state) {
        case ImportEntry::State::new_: return std::nullopt;
        case ImportEntry::State::here: return "Already here";
        case ImportEntry::State::differs: return "Different one is here";
        case ImportEntry::State::secret: return "Holds a password";
        case ImportEntry::State::blocked: return "Can't bring in";
    }
    return std::nullopt;
}

}  // namespace velto::kit
