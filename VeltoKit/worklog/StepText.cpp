/*
 * Holds the wording rules for step lines. One group rewrites finished titles such as "Added skill"
 * into live or failed forms, using the verb table and splitting on single blanks. Another reads
 * lines of tool output: attemptOf splits a line into route, verdict, reason and time with the
 * scans of StepScan, and routeChip sums up a list of such attempts. The rest turns tool, skill and
 * helper names into short labels and takes typed values out of arguments. The word sets and
 * regexes are function statics, built on first use and constant after that.
 */
#include "VeltoKit/worklog/StepText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/worklog/StepScan.h"
#include "VeltoKit/worklog/StepTitles.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit::Steps {

// Rows are base, past and -ing form. Searches take the first row that fits, so order matters where
// forms are shared: "Made" leads to "make" and not "create", and "Switched" to "toggle". The array
// size has to change with the number of rows.
const std::array<Verb, 49> verbs = {{
    {"make", "Made", "Making"},         {"add", "Added", "Adding"},           {"put", "Put", "Putting"},
    {"set", "Set", "Setting"},          {"change", "Changed", "Changing"},    {"save", "Saved", "Saving"},
    {"turn", "Turned", "Turning"},      {"run", "Ran", "Running"},            {"remove", "Removed", "Removing"},
    {"give", "Gave", "Giving"},         {"send", "Sent", "Sending"},          {"start", "Started", "Starting"},
    {"stop", "Stopped", "Stopping"},    {"bring", "Brought", "Bringing"},     {"ask", "Asked", "Asking"},
    {"use", "Used", "Using"},           {"link", "Linked", "Linking"},        {"choose", "Chose", "Choosing"},
    {"move", "Moved", "Moving"},        {"archive", "Archived", "Archiving"}, {"rename", "Renamed", "Renaming"},
    {"post", "Posted", "Posting"},      {"answer", "Answered", "Answering"},  {"test", "Tested", "Testing"},
    {"say", "Said", "Saying"},          {"pick", "Picked", "Picking"},        {"mark", "Marked", "Marking"},
    {"open", "Opened", "Opening"},      {"close", "Closed", "Closing"},       {"let", "Let", "Letting"},
    {"take", "Took", "Taking"},         {"drop", "Dropped", "Dropping"},      {"load", "Loaded", "Loading"},
    {"undo", "Undid", "Undoing"},       {"import", "Brought in", "Bringing in"}, {"apply", "Applied", "Applying"},
    {"update", "Updated", "Updating"},  {"create", "Made", "Making"},         {"delete", "Deleted", "Deleting"},
    {"toggle", "Switched", "Switching"}, {"merge", "Merged", "Merging"},      {"hand", "Handed", "Handing"},
    {"allow", "Allowed", "Allowing"},   {"switch", "Switched", "Switching"},  {"copy", "Copied", "Copying"},
    {"fix", "Fixed", "Fixing"},         {"message", "Messaged", "Messaging"}, {"tell", "Told", "Telling"},
    {"check", "Checked", "Checking"},
}};

namespace {

using Words = std::unordered_set<std::string_view>;

// verdictOf compares one lowercased piece of text with these sets, so an entry must be in lower
// case and hold no white space, comma, colon or opening bracket.
const Words& workedWords() {
    static const Words w = {"ok", "worked", "won", "success", "succeeded", "found", "done", "pass", "passed", "yes"};
    return w;
}
const Words& blockedWords() {
    static const Words w = {"blocked", "error",   "errored", "failed", "fail",    "denied",      "forbidden", "notfound",
                            "signin",  "timeout", "timed",   "captcha", "refused", "unreachable", "down"};
    return w;
}
const Words& skippedWords() {
    static const Words w = {"skipped", "skip", "cached"};
    return w;
}
// "not" stands here for phrases such as "not tried", of which verdictOf sees just the first word.
const Words& untriedWords() {
    static const Words w = {"untried", "unused", "not", "never"};
    return w;
}
// Not needed for the verdict, since unknown words are empty too. attemptOf uses it to tell a plain
// "none" from words worth keeping as a reason.
const Words& emptyWords() {
    static const Words w = {"empty", "none", "no"};
    return w;
}
// Compared exactly, capitals included, with a step's running text.
const Words& keptToolPhrases() {
    static const Words w = {"Searching the web",   "Reading a page",       "Listing files",
                            "Searching files",     "Changing files",       "Running a command",
                            "Changing mode",       "Updating the plan",    "Looking up tools",
                            "Starting a helper",   "Scheduling a check-in", "Checking on background work",
                            "Stopping background work", "Watching for a change", "Messaging a helper",
                            "Reporting back"};
    return w;
}
// Words that make no sense after "a" or "an"; lockPhrase looks them up in lower case.
const Words& withoutArticle() {
    static const Words w = {"a", "an", "the", "this", "you", "your", "it", "them", "every", "to", "in", "out", "on", "of", "for"};
    return w;
}


// Changes the first grapheme as a whole, so a letter with combining marks isn't split.
std::string lowerFirst(std::string_view text) {
    if (text.empty()) return {};
    const std::string_view first = platform::graphemePrefix(text, 1);
    return platform::lowercased(first) + std::string(text.substr(first.size()));
}

std::vector<std::string> whiteWords(std::string_view text) {
    std::vector<std::string> out;
    static const worklog::Regex r(R"(\S+)");
    for (auto& m : r.findAll(text)) out.push_back(std::move(m.matched));
    return out;
}

}  // namespace

// Two blanks in a row give an empty piece, and empty text gives one empty piece. So joinWords
// restores the text exactly, and callers may use words[0] without a check.
std::vector<std::string> blankWords(std::string_view text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t sp = text.find(' ', from);
        out.emplace_back(text.substr(from, sp == std::string_view::npos ? std::string_view::npos : sp - from));
        if (sp == std::string_view::npos) return out;
        from = sp + 1;
    }
}

std::string joinWords(const std::vector<std::string>& words, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

// Compares with the first word of the past form. "Brought" therefore finds "bring", whose row
// comes before the one for "Brought in".
std::optional<std::string> baseVerb(std::string_view word) {
    for (const auto& v : verbs)
        if (v.past.substr(0, v.past.find(' ')) == word) return std::string(v.base);
    return std::nullopt;
}

namespace {
std::string_view ingOf(std::string_view base) {
    for (const auto& v : verbs)
        if (v.base == base) return v.ing;
    return {};
}
}  // namespace

// Changes the first word alone: "Added a skill" becomes "Adding a skill". Text without a known
// verb comes back unchanged, and lockPhrase relies on that to notice it.
std::string liveWords(std::string_view finished) {
    auto words = blankWords(finished);
    const auto base = baseVerb(words[0]);
    if (!base) return std::string(finished);
    words[0] = std::string(ingOf(*base));
    return joinWords(words);
}

// "Saved the file" becomes "Couldn't save the file". Without a known verb the whole title follows
// a colon, its first letter made small.
std::string couldntWords(std::string_view finished) {
    auto words = blankWords(finished);
    const auto base = baseVerb(words[0]);
    if (!base) return "Couldn't finish: " + lowerFirst(finished);
    if (*base == "bring" && words.size() >= 2 && words[1] == "in") {
        // "Brought" is removed and the phrase takes the place of "in", giving "Couldn't bring in"
        // plus the rest.
        words.erase(words.begin());
        words[0] = "Couldn't bring in";
    } else {
        words[0] = "Couldn't " + *base;
    }
    return joinWords(words);
}

// Gives general words in place of running text that may carry a name. A row from hubToolRow
// decides first; the step's kind decides when there is no such row.
std::string lockWordsOf(const ToolStep& step, StepKind kind) {
    if (step.veltoTool) {
        if (*step.veltoTool == "skill_read" || *step.veltoTool == "skill_file") return "Reading a skill";
        // velto_do is not looked up and goes on to the choice by kind, as does a tool without a
        // row.
        if (*step.veltoTool != "velto_do")
            if (const auto* row = hubToolRow(*step.veltoTool)) return row->running;
    }
    const std::string& running = step.running;
    switch (kind) {
    case StepKind::skill: return running.starts_with("Reading") ? "Reading a skill" : "Using a skill";
    case StepKind::helper: return running.starts_with("Helper:") ? "Running a helper" : running;
    case StepKind::tool:
        // A connector's tool gets the general words even when its running text is one of the kept
        // phrases.
        if (connectorParts(step)) return "Using a tool";
        return keptToolPhrases().contains(running) ? running : "Using a tool";
    case StepKind::read:
        if (running == "Listing files") return running;
        // Text ending in " files" speaks of several files without naming one, so it can stay.
        return running.ends_with(" files") ? running : "Reading a file";
    case StepKind::edit: return running.ends_with(" files") ? running : "Editing a file";
    case StepKind::web:
        if (running == "Searching the web" || (step.toolName && platform::lowercased(*step.toolName).find("search") != std::string::npos))
            return "Searching the web";
        return "Reading a page";
    default: return running;
    }
}

// Builds a live phrase from a title that may be a label waiting for a value. "Sent message to:"
// loses the colon, becomes "Sending message to", drops "to" and gains an article: "Sending a
// message". The other text is used when no verb is known or no object is left.
std::string lockPhrase(std::string_view finished, std::string_view otherwise) {
    std::string title(finished);
    if (title.ends_with(':')) title.pop_back();
    const std::string live = liveWords(title);
    if (live == title) return std::string(otherwise);
    auto words = blankWords(live);
    // "in" right after the verb counts as part of it, so "Brought in app" becomes "Bringing in an
    // app".
    const std::size_t verbCount = words.size() >= 2 && words[1] == "in" ? 2 : 1;
    std::vector<std::string> object(words.begin() + static_cast<std::ptrdiff_t>(verbCount), words.end());
    static const Words trailing = {"with", "to", "of", "on", "in"};
    // One trailing preposition is dropped, as the value it led to isn't there. "Turned on" has
    // nothing left after this and gives the other text.
    if (!object.empty() && trailing.contains(object.back())) object.pop_back();
    if (object.empty()) return std::string(otherwise);
    // Just a single word gets an article. A final "s" is taken as a plural, so "Changed settings"
    // becomes "Changing settings".
    if (object.size() == 1 && !withoutArticle().contains(platform::lowercased(object[0])) && !object[0].ends_with('s')) {
        // Goes by the letter, not the sound.
        const bool vowel = !object[0].empty() && std::string_view("aeiouAEIOU").find(object[0][0]) != std::string_view::npos;
        object.insert(object.begin(), vowel ? "an" : "a");
    }
    std::vector<std::string> all(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(verbCount));
    all.insert(all.end(), object.begin(), object.end());
    return joinWords(all);
}

// The first piece alone decides: "Blocked (403)" is read as "blocked" and "timed out" as "timed".
// Empty text and unknown words give the empty verdict.
AttemptVerdict verdictOf(std::string_view text) {
    const auto p = pieces(platform::lowercased(platform::trimWhitespace(text)));
    const std::string first = p.empty() ? std::string() : p[0];
    if (workedWords().contains(first)) return AttemptVerdict::worked;
    if (blockedWords().contains(first)) return AttemptVerdict::blocked;
    if (skippedWords().contains(first)) return AttemptVerdict::skipped;
    if (untriedWords().contains(first)) return AttemptVerdict::untried;
    return AttemptVerdict::empty;
}

namespace {

// Milliseconds of a time written in the piece; none when it is not a finite count that fits.
std::optional<int64_t> millisOf(std::string_view number, bool seconds) {
    double v = 0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    // A number too large for a double has no usable value, whereas other parse failures count as
    // zero. Those can happen because the scan accepts digits of any script and from_chars reads
    // ASCII ones.
    if (r.ec == std::errc::result_out_of_range) return std::nullopt;
    if (r.ec != std::errc()) v = 0;
    if (seconds) v *= 1000;
    v = std::round(v);
    // The limit is 2^63. The largest int64_t rounds up to it as a double, so the test must be >=
    // to keep the cast below defined.
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18) return std::nullopt;
    return static_cast<int64_t>(v);
}

}  // namespace

// Reads one line such as "API: blocked (403, 80ms)". The route is "API" and the time 80; the rest
// becomes "blocked (403)", which gives the verdict blocked and the reason "403". A piece without
// the route shape gives none.
std::optional<Attempt> attemptOf(std::string_view piece) {
    static const worklog::Regex noneLead(R"(^(?i)(no|none)\b)");
    // The matched views may point into this string, so it has to live until they have been copied.
    std::string keep;
    const std::string_view text = scan::asIcuReads(piece, keep);
    auto m = scan::routeShape(text);
    if (!m) return std::nullopt;
    Attempt a;
    a.route = std::string(platform::trimWhitespace(m->route));
    std::string r(m->rest);
    // A time is looked for only beside a bracket. In "ok 200ms" it stays in the words and becomes
    // the reason.
    if (r.find('(') != std::string::npos) {
        if (auto t = scan::trailingTime(r)) {
            // The number is a view into r, so it must be read before r is replaced.
            a.ms = millisOf(t->number, t->seconds);
            // When the time stood inside the bracket, its cut took the closing bracket along, so
            // one is put back.
            r = std::string(platform::trimWhitespace(std::string_view(r).substr(0, t->start))) + (t->bracket ? ")" : "");
        }
    }
    const std::size_t open = r.find('(');
    // Without a bracket open is npos, and the head is the whole rest.
    const std::string h(platform::trimWhitespace(std::string_view(r).substr(0, open)));
    std::optional<std::string> q;
    if (open != std::string::npos) q = std::string(platform::trimWhitespace(scan::withoutClosing(std::string_view(r).substr(open + 1))));
    a.verdict = verdictOf(h);
    const auto words = whiteWords(h);
    std::optional<std::string> d;
    // The first word already gave the verdict, so what follows is the reason: "blocked by captcha"
    // keeps "by captcha".
    if (words.size() >= 2 && verdictOf(words[0]) != AttemptVerdict::empty) {
        d = joinWords(words, 1);
    } else if (a.verdict == AttemptVerdict::empty && !emptyWords().contains(platform::lowercased(words.empty() ? "" : words[0]))) {
        // An unknown head such as "3 results" is kept whole, since the empty verdict alone would
        // lose it.
        d = h;
    }
    std::string reason;
    for (const auto* part : {&d, &q})
        if (*part && !(*part)->empty()) reason += (reason.empty() ? "" : " · ") + **part;
    // A head starting with "no" or "none" becomes the reason just when nothing better was found:
    // "no results" keeps itself, but "no results (offline)" keeps "offline". A bare "empty" gets
    // no reason.
    if (reason.empty() && a.verdict == AttemptVerdict::empty && noneLead.search(h)) reason = h;
    if (!reason.empty()) {
        // The limit is 120 graphemes with the ellipsis counted, hence 119 of the text.
        if (platform::graphemeCount(reason) > 120)
            reason = std::string(platform::trimEndIf(platform::graphemePrefix(reason, 119), platform::isWhitespace)) + "…";
        a.reason = reason;
    }
    return a;
}

// Skipped and untried attempts don't count towards the position: skipped, blocked, worked gives
// "2nd route". Success at the first counted route gets no tone, a later one gets ok. With nothing
// tried there is no chip.
std::optional<VeltoCard::Chip> routeChip(const std::vector<Attempt>& attempts) {
    std::vector<const Attempt*> tried;
    for (const auto& a : attempts)
        if (a.verdict != AttemptVerdict::skipped && a.verdict != AttemptVerdict::untried) tried.push_back(&a);
    if (tried.empty()) return std::nullopt;
    for (std::size_t i = 0; i < tried.size(); ++i)
        if (tried[i]->verdict == AttemptVerdict::worked)
            return VeltoCard::Chip{ordinal(static_cast<int64_t>(i) + 1) + " route", i == 0 ? std::nullopt : std::optional(CardTone::ok)};
    return VeltoCard::Chip{"No route worked", CardTone::bad};
}

std::string ordinal(int64_t n) {
    // Adding the modulus and taking the remainder again keeps the result from 0 to 99 for a
    // negative n as well.
    const int64_t hundred = ((n % 100) + 100) % 100;
    const int64_t last = ((n % 10) + 10) % 10;
    const char* suffix = "th";
    // 11, 12 and 13 take "th" in each hundred: 111th, but 121st.
    if (hundred < 11 || hundred > 13) {
        if (last == 1) suffix = "st";
        else if (last == 2) suffix = "nd";
        else if (last == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

std::optional<std::string> hostOf(const std::optional<std::string>& address) {
    if (!address) return std::nullopt;
    // Needs a scheme and "//", skips a user part before "@", and ends the host at a slash, colon,
    // "?" or "#", so the port is left out.
    static const worklog::Regex r(R"(^[a-zA-Z][a-zA-Z0-9+.-]*:\/\/(?:[^\/@]*@)?([^\/:?#]+))");
    auto m = r.find(platform::trimWhitespace(*address));
    if (!m || !m->groups[0]) return std::nullopt;
    std::string host = platform::lowercased(*m->groups[0]);
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

// Goes by the name alone. A name with a double underscore, the form connectorParts splits, counts
// as not read-only whatever its last word.
bool readsOnly(std::string_view action) {
    if (action.find("__") != std::string_view::npos) return false;
    // Names the pattern below would miss. "setup.checklist" is one, because "list" must start the
    // name or follow a dot or underscore.
    static const Words reading = {"bot.providers", "bot.models", "library.skills", "skills.run", "tools.mine",
                                  "library.connectors", "tv.guide", "setup.checklist", "skills_by_bot", "about_velto"};
    if (reading.contains(action)) return true;
    if (action == "plan.hygiene.report") return false;
    static const worklog::Regex r(
        R"((^|[._])(list|lists|read|check|checks|status|overview|done|roles|preview|scan|hygiene|asked|get|find|search|history|counts|places|instructions|library|calls|log|policy|categories|profiles|files|where|themselves|written|tests|messages|waiting|usage|recall|controls)$)");
    return r.search(action);
}

// A tool name, when there is one, is the only text tried; the title's first line serves just when
// it is missing.
std::optional<std::pair<std::string, std::string>> connectorParts(const ToolStep& step) {
    const std::string name = step.toolName ? *step.toolName : firstLine(step.title).value_or("");
    // The server part ends at the first double underscore after it, so single ones stay inside:
    // "mcp__my_mail__send_note" gives "my_mail" and "send_note".
    static const worklog::Regex underscores(R"(^mcp__([^_].*?)__(.+)$)");
    static const worklog::Regex dotted(R"(^(?i)mcp\.([a-z0-9_-]+)\.([a-z0-9_]+))");
    for (const auto* r : {&underscores, &dotted})
        if (auto m = r->find(name)) return std::pair{*m->groups[0], *m->groups[1]};
    return std::nullopt;
}

// A run of dots and underscores becomes one blank, then words are split at capitals and
// lowercased. "listOpen__tasks" turns into "listOpen tasks", "list Open tasks" and "list open
// tasks", and upperFirst finishes it.
std::string toolWords(std::string_view name) {
    std::string s;
    bool run = false;
    for (char c : name) {
        if (c == '.' || c == '_') {
            if (!run) s += ' ';
            run = true;
        } else {
            s += c;
            run = false;
        }
    }
    std::string spaced;
    std::size_t at = 0;
    // A capital that follows a small letter starts a new word.
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        // Must come before lowercasing, which removes the capitals it looks for. Just ASCII
        // letters split, and a row of capitals stays one word.
        if (s[i] >= 'a' && s[i] <= 'z' && s[i + 1] >= 'A' && s[i + 1] <= 'Z') {
            spaced.append(s, at, i + 1 - at);
            spaced += ' ';
            at = i + 1;
        }
    }
    spaced.append(s, at, std::string::npos);
    return upperFirst(std::string(platform::trimWhitespace(platform::lowercased(spaced))));
}

std::vector<VeltoCard::Chip> toolChips(const std::vector<std::string>& names) {
    std::vector<VeltoCard::Chip> out;
    for (const auto& n : names) out.push_back({toolWords(n), std::nullopt});
    return out;
}

std::vector<VeltoCard::Chip> nameChips(const std::vector<std::string>& names) {
    std::vector<VeltoCard::Chip> out;
    for (const auto& n : names) out.push_back({upperFirst(n), std::nullopt});
    return out;
}

std::optional<std::string> skillName(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view part = *text;
    // Takes what follows the last colon, so a prefix is dropped: "a:b:notes" gives "notes".
    if (auto colon = part.rfind(':'); colon != std::string_view::npos) part = part.substr(colon + 1);
    part = platform::trimWhitespace(part);
    if (part.empty()) return std::nullopt;
    return std::string(platform::graphemePrefix(part, 48));
}

// Uses the first line without a closing note such as "(high effort)". The bare words "Task" and
// "Agent" say nothing about the helper and give none.
std::optional<std::string> helperName(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    static const worklog::Regex effort(R"(\s*\([a-zA-Z]+ effort\)$)");
    std::string line = text->substr(0, text->find('\n'));
    if (auto m = effort.find(line)) line = m->before;
    line = std::string(platform::trimWhitespace(line));
    if (line.empty() || line == "Task" || line == "Agent") return std::nullopt;
    return std::string(platform::graphemePrefix(line, 80));
}

// Counts the lines that end with a web address in brackets, one result per line however many
// addresses it holds.
int64_t resultCount(std::string_view text) {
    std::string keep;
    text = scan::asIcuReads(text, keep);
    int64_t n = 0;
    std::size_t from = 0;
    // The end position is included, so a last line without a line end is counted too.
    while (from <= text.size()) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string_view::npos) nl = text.size();
        if (scan::endsWithBracketedAddress(platform::trimWhitespace(text.substr(from, nl - from)))) ++n;
        from = nl + 1;
    }
    return n;
}

// The limit counts graphemes and includes the ellipsis: "abcdefg" cut to 5 gives "abcd…". Trimming
// before the ellipsis can make it shorter.
std::optional<std::string> cut(const std::optional<std::string>& text, std::size_t n) {
    if (!text) return std::nullopt;
    if (platform::graphemeCount(*text) <= n) return text;
    // Without this, n - 1 would wrap round to a huge length.
    if (n == 0) return std::string();
    return std::string(platform::trimEndIf(platform::graphemePrefix(*text, n - 1), platform::isWhitespace)) + "…";
}

// Looks no further than the first line break, so text that opens with a blank line gives none.
std::optional<std::string> firstLine(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string line(platform::trimBlanks(std::string_view(*text).substr(0, text->find('\n'))));
    if (line.empty()) return std::nullopt;
    return line;
}

// The opening fence goes together with its language word and the line break after it, so that
// firstSentence finds real text on the first line.
std::string unfenced(std::string_view text) {
    static const worklog::Regex start(R"(^```\w*\s*)");
    static const worklog::Regex end(R"(```\s*$)");
    std::string s(text);
    if (auto m = start.find(s)) s = m->before + m->after;
    if (auto m = end.find(s)) s = m->before + m->after;
    return s;
}

std::optional<std::string> firstSentence(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto line = firstLine(unfenced(*text));
    if (!line) return std::nullopt;
    // A full stop counts when white space or the end follows, so "v1.2 is out. Next" gives "v1.2
    // is out.".
    static const worklog::Regex stop(R"(\.(\s|$))");
    // A line that starts with the full stop is returned whole, as its first sentence would be
    // empty.
    if (auto m = stop.find(*line); m && !m->before.empty()) return m->before + ".";
    return line;
}

// A closing bracket is no separator and stays on its word.
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    static const worklog::Regex r(R"([^\s,(:]+)");
    for (auto& m : r.findAll(text)) out.push_back(std::move(m.matched));
    return out;
}

// Empty parts are left out, so leading, trailing and doubled separators add nothing: "_a__b."
// gives "a" and "b".
std::vector<std::string> nameParts(std::string_view text) {
    std::vector<std::string> out;
    std::string part;
    for (char c : text) {
        if (c == '.' || c == '_') {
            if (!part.empty()) out.push_back(std::move(part));
            // A moved-from string has no defined content, so it is cleared before being filled
            // again.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) out.push_back(std::move(part));
    return out;
}

// The keys come in sorted order, as the map holds them.
std::vector<std::string> keysBesidesBot(const std::map<std::string, AcpToolCard::Value>& args) {
    std::vector<std::string> out;
    for (const auto& [k, v] : args)
        if (k != "bot") out.push_back(k);
    return out;
}

// A missing value, one of another type and a string of white space alone all give none, so a
// result is never empty.
std::optional<std::string> stringValue(const AcpToolCard::Value* value) {
    if (!value) return std::nullopt;
    const auto* s = std::get_if<std::string>(&value->value);
    if (!s) return std::nullopt;
    std::string t(platform::trimWhitespace(*s));
    if (t.empty()) return std::nullopt;
    return t;
}

// Text such as "true" is not converted; the value must hold a real bool.
std::optional<bool> boolValue(const AcpToolCard::Value* value) {
    if (!value) return std::nullopt;
    if (const auto* b = std::get_if<bool>(&value->value)) return *b;
    return std::nullopt;
}

std::optional<double> doubleValue(const AcpToolCard::Value* value) {
    if (!value) return std::nullopt;
    if (const auto* d = std::get_if<double>(&value->value)) return *d;
    return std::nullopt;
}

}  // namespace velto::kit::Steps
