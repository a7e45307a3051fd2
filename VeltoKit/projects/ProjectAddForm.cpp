/*
 * Holds what the user has entered for a new project and derives from it the messages, previews and
 * the order to send. Text is trimmed on reading and not on entry, so the raw fields stay as typed,
 * and the checks, previews and order work from the cleaned values. One rule set, problem, serves
 * names, new categories and names taken from a folder. canAdd judges the entries alone, while
 * blocker and upfront judge the chosen computer, so both sides have to agree before order is sent.
 */
#include "VeltoKit/projects/ProjectAddForm.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/PathName.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

std::string ProjectAddForm::cleanName() const { return std::string(platform::trimBlanks(name)); }

// Joins the words with single spaces, so line breaks and runs of blanks disappear: "  a \n\n b "
// becomes "a b".
std::string ProjectAddForm::cleanWhat() const {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(what);
    std::string out, word;
    // An empty word is skipped, which is why several blanks in a row, or blanks at the start, add
    // no space.
    auto flush = [&] {
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        out += word;
        word.clear();
    };
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        // Moves by one or two UTF-16 units, so a character stored as a surrogate pair is never
        // split.
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            flush();
        } else {
            icu::UnicodeString(c).toUTF8String(word);
        }
    }
    // The last word has no blank after it to trigger this.
    flush();
    return out;
}

// While a new category is being made, a blank entry gives none and does not fall back to the one
// picked before.
std::optional<std::string> ProjectAddForm::chosenCategory() const {
    if (makingCategory) {
        std::string trimmed(platform::trimBlanks(newCategory));
        if (trimmed.empty()) return std::nullopt;
        return trimmed;
    }
    return category;
}

// An untouched, empty name gets no complaint, yet one of only blanks does. canAdd refuses both
// through cleanName.
std::optional<std::string> ProjectAddForm::nameProblem() const {
    if (name.empty()) return std::nullopt;
    return problem(name, false);
}

std::optional<std::string> ProjectAddForm::categoryProblem() const {
    if (makingCategory && !newCategory.empty()) return problem(newCategory, true);
    return std::nullopt;
}

// A project may go without a category, but once the user is making one, it needs a usable name.
bool ProjectAddForm::canAdd() const {
    if (cleanName().empty()) return false;
    if (!name.empty() && nameProblem()) return false;
    if (!makingCategory) return true;
    if (!newCategory.empty() && categoryProblem()) return false;
    return chosenCategory().has_value();
}

// Gives the first problem found, so the order sets the wording: "..." also starts with a dot and
// must be caught by the dots-only test before it. The empty test has to come first because later
// ones read the first character. Length is counted in graphemes, as a reader sees characters.
std::optional<std::string> ProjectAddForm::problem(const std::string& text, bool isCategory) {
    const std::string w = isCategory ? "category" : "name";
    const std::size_t limit = isCategory ? 40 : 60;
    const std::string_view t = platform::trimBlanks(text);
    if (t.empty()) return "Give the " + w + " some letters.";
    if (t.find_first_of("/\\") != std::string_view::npos) return "A " + w + " can't have slashes in it.";
    if (t.find_first_not_of('.') == std::string_view::npos) return "A " + w + " can't be only dots.";
    if (t.front() == '.') return "A " + w + " can't start with a dot, which would hide the folder.";
    if (platform::graphemeCount(t) > limit)
        return "Keep the " + w + " under " + std::to_string(limit) + " characters.";
    // The first character is held to a tighter rule: "my-app" passes as a name, "-app" does not.
    // As a category "my-app" fails too, since dashes are for names only. The loop goes byte by
    // byte, so letters outside ASCII are refused.
    bool fits = platform::isAsciiLetterOrDigit(t.front()) || t.front() == '_';
    for (char c : t) fits = fits && (platform::isAsciiLetterOrDigit(c) || c == '_' || c == ' ' || (!isCategory && c == '-'));
    if (!fits)
        return isCategory ? "Use letters, numbers, spaces and underscores in the category."
                          : "Use letters, numbers, spaces, dashes and underscores in the name.";
    return std::nullopt;
}

std::optional<std::string> ProjectAddForm::newCategoryNote(const std::vector<ProjectCategories::Category>& existing,
                                                           const std::optional<std::string>& computer) const {
    if (!makingCategory) return std::nullopt;
    if (!newCategory.empty() && categoryProblem()) return std::nullopt;
    const std::string t(platform::trimBlanks(newCategory));
    if (t.empty()) return std::nullopt;
    // Case is ignored, so "work" finds an existing "Work"; the note still shows the spelling
    // typed.
    const std::string lowered = platform::lowercased(t);
    for (const auto& c : existing)
        if (platform::lowercased(c.name) == lowered) return t + " is there already: the project goes in it.";
    return t + " is new: it will be made" + (computer ? " on " + *computer : std::string()) + ".";
}

// The kind `other` adds no sentence. A code project described as "A timer." reads "A code project.
// A timer.", and with neither part the body is "...".
std::string ProjectAddForm::agentsPreview() const {
    const std::string clean = cleanName();
    const std::string heading = clean.empty() ? "Your project" : clean;
    std::string body;
    if (kind != ProjectKindChoice::other) body = "A " + std::string(rawValue(kind)) + " project.";
    if (const std::string w = cleanWhat(); !w.empty()) body += (body.empty() ? "" : " ") + w;
    if (body.empty()) body = "...";
    return "# " + heading + "\n\n## What it is\n\n" + body +
           "\n\n## Commands  ...\n## Rules  ...\n## Keeping this file useful  ...";
}

// The mode counts only when a folder is chosen. With no folder or category, the name "app" gives
// "Unsorted / app, its change history started, one first save."
std::string ProjectAddForm::startsWith() const {
    const std::string c = chosenCategory().value_or("Unsorted");
    std::string n = cleanName();
    if (n.empty()) n = folder ? "the folder" : "your project";
    std::string s;
    if (!folder) s = ", its change history started, one first save.";
    else if (mode == BringInMode::copy) s = ", a copy; the original stays.";
    else s = ", left where it is.";
    return c + " / " + n + s;
}

// The folder is always taken, but a name already typed is kept. A blank one is filled from the
// path's last component: "/src/my-app" gives "my-app", while "/src/my.app" leaves it empty because
// of the dot.
void ProjectAddForm::choose(const std::string& path) {
    folder = path;
    if (!cleanName().empty()) return;
    const std::string last = platform::lastPathComponent(path);
    name = problem(last, false) ? "" : last;
}

std::optional<ProjectAddResult> ProjectAddForm::blocker(const std::optional<ProjectCategories::Computer>& c,
                                                        const std::optional<std::string>& missingFolder) const {
    if (!c) return ProjectAddResult::failed("No computer is set up yet. Open Devices to add one.");
    if (!c->connected) return ProjectAddResult::notConnected(c->name);
    if (c->projectsFolder) return std::nullopt;
    // A folder used where it is needs no projects folder, so a missing one holds up only new
    // projects and copies.
    if (folder && mode == BringInMode::use) return std::nullopt;
    return ProjectAddResult::noFolder(c->name, missingFolder);
}

// Until the hub's facts have arrived there is nothing to judge by, so nothing is reported.
std::optional<ProjectAddResult> ProjectAddForm::upfront(const std::optional<ProjectCategories>& categories) const {
    if (!categories) return std::nullopt;
    return blocker(categories->computer(computer), categories->missingFolder);
}

// Leaves out what carries no information: the kind `other`, an empty description, and the mode
// when there is no folder for it to apply to. It doesn't ask canAdd, so that must hold beforehand.
NewProject ProjectAddForm::order(const std::string& clientId) const {
    NewProject o;
    o.name = cleanName();
    o.category = chosenCategory();
    if (kind != ProjectKindChoice::other) o.kind = kind;
    if (const std::string w = cleanWhat(); !w.empty()) o.what = w;
    o.computer = computer;
    o.fromFolder = folder;
    if (folder) o.mode = mode;
    o.clientId = clientId;
    return o;
}

}  // namespace velto::kit
