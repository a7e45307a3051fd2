/*
 * Works out how a machine is presented: its look, role line, state, problems, list contents and
 * latest news, plus the lines that sum up the hub. look() goes from explicit choices through
 * stronger clues to weaker ones, matching the role against patterns compiled once and shared. The
 * other functions read the snapshot they are given and keep no state, with the current time passed
 * in where an age is shown. listKinds sets both the words and the order for a machine's own list.
 */
#include "VeltoKit/computers/MachineLook.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "VeltoKit/devices/DeviceFacts.h"
#include "VeltoKit/devices/Lasted.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

using status::HubState;
using status::Machine;

namespace {

struct LookRow {
    std::string_view raw, title, symbol;
};
// Rows must stand in the order of MachineLook's enumerators, because rawValue(), title() and
// symbol() use the enumerator as an index.
constexpr std::array<LookRow, 8> lookRows{{
    {"laptop", "Laptop", "laptopcomputer"},
    {"desktop", "Desktop", "desktopcomputer"},
    {"server", "Server", "server.rack"},
    {"storage", "Storage", "externaldrive.connected.to.line.below"},
    {"house", "Home automation", "house"},
    {"router", "Router", "wifi.router"},
    {"phone", "Phone", "iphone"},
    {"tablet", "Tablet", "ipad"},
}};

icu::UnicodeString lookWide(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Each role word compiled once: the word quoted, an optional plural s, word boundaries on both sides.
class RoleWords {
public:
    static const RoleWords& shared() {
        // A function-local static, so the patterns are compiled on the first call and not before.
        static const RoleWords words;
        return words;
    }
    // Expects a role already in lower case, since neither the text search nor the pattern ignores
    // case.
    bool matchesAny(const icu::UnicodeString& role, std::initializer_list<std::string_view> words) const {
        for (auto word : words) {
            auto at = patterns_.find(word);
            // A word missing from the constructor's list is skipped without notice, so a word
            // added in look() must be added there too.
            if (at == patterns_.end() || !at->second.pattern) continue;
            // The pattern holds its word as it is: a role without it can't match, and most roles lack it.
            if (role.indexOf(at->second.word) < 0) continue;
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> m(at->second.pattern->matcher(role, status));
            if (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status)) return true;
        }
        return false;
    }

private:
    RoleWords() {
        // The map's keys are views of these literals, which last for the whole program; keys built
        // at run time would dangle.
        for (std::string_view word :
             {"house", "home assistant", "smart home", "network", "router", "wi-fi", "wifi", "iphone", "phone", "ipad",
              "tablet", "docker", "media", "storage", "backup", "nas", "server", "always-on", "always on", "desktop",
              "mac mini", "mac studio", "imac", "laptop", "macbook", "mac"}) {
            // For "phone" this matches "phone" and "phones" but not "iphone", where no word
            // boundary precedes the p. That is why both words are listed. The quoting keeps
            // hyphens and spaces literal.
            const std::string text = "\\b\\Q" + std::string(word) + "\\Es?\\b";
            UErrorCode status = U_ZERO_ERROR;
            UParseError where;
            std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(lookWide(text), 0, where, status));
            // A pattern that fails to compile is stored as null, and matchesAny() passes over it.
            patterns_.emplace(word, Word{lookWide(word), U_SUCCESS(status) ? std::move(p) : nullptr});
        }
    }
    struct Word {
        icu::UnicodeString word;
        std::unique_ptr<icu::RegexPattern> pattern;
    };
    std::map<std::string_view, Word, std::less<>> patterns_;
};

// The words of the parts of a machine's own list, in the order its contents are shown.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> listKinds{{
    {"jobs", "jobs"},
    {"ports", "ports"},
    {"containers", "containers"},
    {"apps", "apps"},
    {"casks", "Homebrew apps"},
    {"brew", "Homebrew"},
    {"claude", "Claude's add-ons"},
    {"codex", "Codex's add-ons"},
    {"hermes", "Hermes's add-ons"},
}};

std::string listWord(const std::string& key) {
    for (const auto& [k, word] : listKinds)
        if (k == key) return std::string(word);
    // A part without a word of its own is shown by its key.
    return key;
}

// A sum of up to the hub's many 64-bit counts needs more room than 64 bits.
__extension__ typedef __int128 WideSum;

std::string wideDigits(WideSum n) {
    if (n == 0) return "0";
    const bool negative = n < 0;
    std::string out;
    while (n != 0) {
        // The remainder has the sign of n, so each digit is negated rather than n itself, whose
        // lowest value has no positive counterpart. For -42 the digits come out as 2 and 4, then
        // the minus sign, and reversing gives "-42".
        const int digit = static_cast<int>(n % 10);
        out.push_back(static_cast<char>('0' + (negative ? -digit : digit)));
        n /= 10;
    }
    if (negative) out.push_back('-');
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

std::string_view rawValue(MachineLook look) { return lookRows[static_cast<std::size_t>(look)].raw; }
std::string_view title(MachineLook look) { return lookRows[static_cast<std::size_t>(look)].title; }
std::string_view symbol(MachineLook look) { return lookRows[static_cast<std::size_t>(look)].symbol; }

std::optional<MachineLook> machineLookFromRaw(std::string_view text) {
    for (MachineLook look : allMachineLooks)
        if (rawValue(look) == text) return look;
    return std::nullopt;
}

MachineLook look(const Machine& machine, const std::optional<std::string>& hub,
                 const std::optional<std::string>& choice) {
    // The caller's choice hides the machine's own icon. If the one picked names no known look, the
    // other isn't tried and the rules below decide.
    if (const auto& picked = choice ? choice : machine.icon)
        if (auto valid = machineLookFromRaw(*picked)) return *valid;
    if (hub && *hub == machine.id) return MachineLook::server;
    static const std::map<std::string, std::int64_t> noCounts;
    // The empty static map gives the reference something lasting to bind to when the machine has
    // no list.
    const auto& counts = machine.list ? machine.list->counts : noCounts;
    if (counts.contains("containers")) return MachineLook::storage;

    icu::UnicodeString role = lookWide(machine.role);
    role.toLower(icu::Locale::getRoot());
    const auto& words = RoleWords::shared();
    // The order decides roles that hold several words: "Home Assistant server" is a house and
    // "Media server" is storage, because both are tested before "server".
    if (words.matchesAny(role, {"house", "home assistant", "smart home"})) return MachineLook::house;
    if (words.matchesAny(role, {"network", "router", "wi-fi", "wifi"})) return MachineLook::router;
    if (words.matchesAny(role, {"iphone", "phone"})) return MachineLook::phone;
    if (words.matchesAny(role, {"ipad", "tablet"})) return MachineLook::tablet;
    if (words.matchesAny(role, {"docker", "media", "storage", "backup", "nas"})) return MachineLook::storage;
    if (words.matchesAny(role, {"server", "always-on", "always on"})) return MachineLook::server;

    // What the device reports about its hardware outranks the weaker words and counts below.
    if (machine.device)
        if (auto kind = machine.device->facts.kind())
            return *kind == DeviceKind::laptop ? MachineLook::laptop : MachineLook::desktop;
    // Must come before the test for "mac", which also matches "Mac mini". It also precedes the
    // counts, so an iMac that lists jobs is still a desktop.
    if (words.matchesAny(role, {"desktop", "mac mini", "mac studio", "imac"})) return MachineLook::desktop;
    if (counts.contains("jobs") || counts.contains("apps")) return MachineLook::laptop;
    if (words.matchesAny(role, {"laptop", "macbook", "mac"})) return MachineLook::laptop;
    return MachineLook::desktop;
}

std::string roleLine(const Machine& machine, bool isThisMac) {
    if (!isThisMac) return machine.role;
    if (machine.role.empty()) return "This Mac";
    const icu::UnicodeString role = lookWide(machine.role);
    // Characters as a person counts them, so a letter with a combining mark moves as one.
    int32_t firstEnd = role.moveIndex32(0, 1);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        characters->setText(role);
        characters->first();
        firstEnd = characters->next();
        if (firstEnd == icu::BreakIterator::DONE) firstEnd = role.length();
    }
    const bool upperFirst = u_isupper(role.char32At(0));
    const bool hasSecond = firstEnd < role.length();
    const bool lowerSecond = hasSecond && u_islower(role.char32At(firstEnd));
    std::string shown = machine.role;
    // Lowers the first letter only of an ordinary capitalized word: "Home server" becomes "This
    // Mac · home server", while "NAS" keeps its capitals because its second letter isn't lower
    // case.
    if (upperFirst && (!hasSecond || lowerSecond)) {
        icu::UnicodeString head(role, 0, firstEnd);
        head.toLower(icu::Locale::getRoot());
        // toUTF8String() appends, so the old text has to go first.
        shown.clear();
        head.toUTF8String(shown);
        icu::UnicodeString(role, firstEnd).toUTF8String(shown);
    }
    return "This Mac · " + shown;
}

std::optional<double> working(const Machine& machine) {
    // Without checks there is no share to give, and this also avoids dividing by zero. Three of
    // four passing gives 0.75.
    if (machine.total <= 0) return std::nullopt;
    return static_cast<double>(machine.passing) / static_cast<double>(machine.total);
}

Corner corner(const Machine& machine, const ThingCount& count) {
    // Only an ok machine gets as far as the count; for the other states the words are fixed.
    // Unlike tile(), this doesn't ask how old the report is.
    switch (machine.state) {
    case HubState::off: return Corner{StatusWord::off, "Off"};
    case HubState::resting: return Corner{StatusWord::resting, "Idle"};
    case HubState::unknown: return Corner{StatusWord::unknown, "Not checked"};
    case HubState::down: return Corner{StatusWord::offline, "Offline"};
    case HubState::ok: break;
    }
    if (count.notWorking >= 1) return Corner{StatusWord::offline, std::to_string(count.notWorking) + " not working"};
    return Corner{StatusWord::online, std::nullopt};
}

std::string note(const Machine& machine) {
    if (machine.state == HubState::down) return "Not answering";
    if (machine.state == HubState::off || machine.state == HubState::resting) return "Asleep or away, which is fine";
    // Reached by ok and unknown machines alike. With no checks to speak of, the role fills the
    // line.
    if (machine.total == 0) return machine.role;
    if (machine.passing == machine.total) return "All checks passing";
    return std::to_string(machine.passing) + " of " + std::to_string(machine.total) + " checks passing";
}

std::optional<std::string> problemLine(const Machine& machine, platform::Date now) {
    if (machine.state != HubState::down) return std::nullopt;
    if (machine.contact && machine.contact->at)
        return machine.label + " isn't answering. Last heard from " + TimeShown::words(*machine.contact->at, now) + ".";
    return machine.label + " isn't answering.";
}

std::optional<std::string> listNote(const Machine& machine, platform::Date now) {
    // Both the list and its time are needed, as the sentence ends with when it was read.
    if (!machine.list || !machine.list->at) return std::nullopt;
    WideSum sum = 0;
    for (const auto& [key, count] : machine.list->counts) sum += count;
    return wideDigits(sum) + " things on its own list, read " + TimeShown::words(*machine.list->at, now);
}

std::vector<std::string> listNotes(const Machine& machine, platform::Date now) {
    std::vector<std::string> out;
    if (!machine.list) return out;
    const auto& list = *machine.list;
    // The two notes are independent: a stale list with unread parts gives both, the age first.
    if (list.stale) {
        const std::string time = list.at ? TimeShown::words(*list.at, now) : "never";
        if (machine.state == HubState::resting)
            out.push_back(machine.label + " is asleep or away, so this is its last list, from " + time + ".");
        else
            out.push_back(machine.label + "'s last list is from " + time + ".");
    }
    if (!list.failed.empty()) {
        std::string joined;
        // Failed parts "jobs" and "brew" read as "couldn't read jobs or Homebrew".
        for (const auto& part : list.failed) {
            if (!joined.empty()) joined += " or ";
            joined += listWord(part);
        }
        out.push_back(machine.label + ": couldn't read " + joined + ", so those show the last list.");
    }
    return out;
}

std::vector<std::string> contents(const Machine& machine) {
    std::vector<std::string> out;
    if (!machine.list) return out;
    const auto& counts = machine.list->counts;
    auto add = [&](const std::string& key, std::string word) {
        auto at = counts.find(key);
        // Parts counted as zero or less are left out.
        if (at == counts.end() || at->second <= 0) return;
        // One of something drops the plural s: "1 job", "1 Homebrew app". "Homebrew" has none to
        // drop and stays whole.
        if (at->second == 1 && !word.empty() && word.back() == 's') word.pop_back();
        out.push_back(std::to_string(at->second) + " " + word);
    };
    // Known parts come first in the order of listKinds; the loop after it adds the rest, with the
    // key as the word.
    for (const auto& [key, word] : listKinds) add(std::string(key), std::string(word));
    // A map of texts is in byte order, which for UTF-8 is code-point order.
    for (const auto& [key, count] : counts) {
        const bool known = std::any_of(listKinds.begin(), listKinds.end(), [&](const auto& k) { return k.first == key; });
        if (!known) add(key, key);
    }
    return out;
}

std::optional<std::string> lastNews(const Machine& machine, const std::vector<status::Check>& checks,
                                    const std::optional<platform::Date>& readingAt, platform::Date now) {
    std::optional<platform::Date> latest;
    // Times up to a minute ahead of now are accepted. Later ones are passed over; otherwise a
    // clock running far ahead would win as the latest.
    const platform::Date limit = now + platform::Duration(60);
    for (const auto& at : {machine.lastReport, machine.list ? machine.list->at : std::nullopt,
                           machine.device ? machine.device->at : std::nullopt, readingAt})
        if (at && !(*at > limit) && (!latest || *at > *latest)) latest = at;
    // The sources are ranked, not mixed: a report is shown even when the contact or a check is
    // newer, and check times serve only when there is neither report nor contact.
    if (latest) return "Last report " + TimeShown::words(*latest, now);
    if (machine.contact && machine.contact->at) return "Last heard from " + TimeShown::words(*machine.contact->at, now);
    std::optional<platform::Date> checked;
    for (const auto& check : checks)
        if (check.checkedAt && (!checked || *check.checkedAt > *checked)) checked = check.checkedAt;
    if (checked) return "Last checked " + TimeShown::words(*checked, now);
    return std::nullopt;
}

WorkingWords workingWords(const status::Status& status) {
    // Failing checks are counted over the whole hub and hide machines that are down. Only one kind
    // of trouble is named here, whereas devicesWords() joins both.
    const auto failing = std::count_if(status.checks.begin(), status.checks.end(), isNotWorking);
    if (failing == 1) return {"1 thing not working", true};
    if (failing > 1) return {std::to_string(failing) + " things not working", true};
    const auto down = std::count_if(status.machines.begin(), status.machines.end(),
                                    [](const Machine& m) { return m.state == HubState::down; });
    if (down == 1) return {"1 not answering", true};
    if (down > 1) return {std::to_string(down) + " not answering", true};
    if (status.machines.empty()) return {"none added yet", false};
    std::size_t unknown = 0, online = 0;
    for (const auto& machine : status.machines) {
        const StatusWord word = corner(machine, ThingCount(things(status, machine.id))).status;
        if (word == StatusWord::unknown) ++unknown;
        if (word == StatusWord::online) ++online;
    }
    const std::size_t all = status.machines.size();
    // One of three machines unchecked gives "1 not checked", even when the other two are online;
    // the tally of online machines comes only after that.
    if (unknown > 0) return {unknown == all ? "none checked yet" : std::to_string(unknown) + " not checked", false};
    if (online == all) return {"everything working", false};
    return {std::to_string(online) + " of " + std::to_string(all) + " on and working", false};
}

std::string online(const status::Status::Totals& totals) {
    // Takes the snapshot's totals as they are, without counting the machines again.
    return std::to_string(totals.machinesUp) + " of " + std::to_string(totals.machines) + " online";
}

std::optional<ProblemPlace> place(const status::Status& status, const status::Problem& problem) {
    // Problems are matched by exact name, machines before checks, so a name shared by both leads
    // to the machine. Among equal names the first one wins.
    for (const auto& machine : status.machines)
        if (machine.label == problem.name) return ProblemPlace{machine.id, std::nullopt};
    // The place of a check holds its machine's id as well as its name.
    for (const auto& check : status.checks)
        if (check.name == problem.name) return ProblemPlace{check.machine, check.name};
    return std::nullopt;
}

StatusWord statusWord(const status::CanDo& canDo) {
    switch (canDo.proof) {
    case status::Proof::yes: return StatusWord::online;
    case status::Proof::no: return StatusWord::offline;
    case status::Proof::unknown: return StatusWord::unknown;
    }
    return StatusWord::unknown;
}

std::string answer(const status::CanDo& canDo) {
    switch (canDo.proof) {
    case status::Proof::yes: return "Yes";
    case status::Proof::no: return "No";
    case status::Proof::unknown: return "Not checked";
    }
    return "Not checked";
}

std::string note(const status::Problem& problem, platform::Date now) {
    std::string out = problem.detail;
    if (problem.since) {
        // The comma is needed only after a detail; without one the note starts with "for".
        if (!out.empty()) out += ", ";
        out += "for " + lasted(problem.since, now);
    }
    return out;
}

}  // namespace velto::kit
