/*
 * Turns a chat's first message into a title, whole or shortened, and tells chats with equal titles
 * apart. Text is walked as UTF-8, by code point to split it and by grapheme where visible
 * characters are counted. Both title functions first try planStep; short_ then goes on in a set
 * order: first line, lead-in, first sentence, word limit, trailing fillers, capitals. Two flags
 * link those steps: cut means the line ended in an ellipsis, so its last word may be incomplete,
 * and changed means something was taken away. pickTitles starts from the short titles and
 * lengthens those that collide.
 */
#include "VeltoKit/chat/ChatTitle.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include <unicode/calendar.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

namespace {

// Three bytes in UTF-8, the same length as "...", so withoutEllipses can test for both with one
// window.
constexpr std::string_view ellipsis = "\u2026";
// Lowercase, to match lowercased text, and plain ASCII, so that a prompt's byte size is also its
// number of characters in planStep.
constexpr std::array<std::string_view, 2> planPrompts{"please work on this step of the project's plan:",
                                                       "please work on this step:"};
// The trailing space makes a lead-in match whole words only: "please fix" matches, "pleased"
// doesn't.
constexpr std::array<std::string_view, 10> leadIns{"please ",         "can you ",        "could you ", "would you ",
                                                   "i want you to ",  "i need you to ",  "i'd like you to ",
                                                   "help me ",        "let's ",          "lets "};
constexpr std::array<std::string_view, 40> fillers{
    "a",    "an",  "the",  "of",   "in",   "on",   "at",   "to",    "for",  "with", "from", "by",   "about", "into",
    "and",  "or",  "but",  "my",   "your", "our",  "his",  "her",   "their", "its", "this", "that", "these", "those",
    "is",   "are", "was",  "be",   "i",    "you",  "we",   "it",    "so",   "if",   "as",   "than"};
constexpr std::array<std::string_view, 9> pronouns{"i",     "i'm",          "i'll",         "i've",        "i'd",
                                                   "i\u2019m", "i\u2019ll", "i\u2019ve", "i\u2019d"};
constexpr std::array<std::string_view, 6> cutMarks{":", ";", ",", "-", "\u2013", "\u2014"};

struct CodePoint {
    UChar32 c;
    size_t start, end;
};

// Decodes the code point at byte i, which must lie inside s. Ill-formed UTF-8 gives a negative c,
// which is why the tests below check c >= 0, but end still moves forward, so loops over the text
// finish.
CodePoint nextAt(std::string_view s, size_t i) {
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    int32_t at = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(b, at, static_cast<int32_t>(s.size()), c);
    return {c, i, static_cast<size_t>(at)};
}

// s must not be empty, because U8_PREV steps back from the end before it decodes.
CodePoint lastOf(std::string_view s) {
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    int32_t at = static_cast<int32_t>(s.size());
    UChar32 c;
    U8_PREV(b, 0, at, c);
    return {c, static_cast<size_t>(at), s.size()};
}

bool isBlank(UChar32 c) { return c >= 0 && platform::isBlank(static_cast<char32_t>(c)); }
bool isNewline(UChar32 c) { return c >= 0 && platform::isLineBreak(static_cast<char32_t>(c)); }
bool isQuote(UChar32 c) { return c == '"' || c == 0x201C || c == 0x201D; }

std::string_view trimBlanksAndQuotes(std::string_view s) {
    return platform::trimIf(s, [](char32_t c) { return isBlank(static_cast<UChar32>(c)) || isQuote(static_cast<UChar32>(c)); });
}

// Pieces between newline characters (CR LF as one), empty ones kept.
std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i < s.size();) {
        auto cp = nextAt(s, i);
        if (isNewline(cp.c)) {
            out.push_back(s.substr(start, i - start));
            i = cp.c == '\r' && cp.end < s.size() && s[cp.end] == '\n' ? cp.end + 1 : cp.end;
            start = i;
        } else {
            i = cp.end;
        }
    }
    // Pushed even when empty, so there is at least one piece and planStep can take front() without
    // a check.
    out.push_back(s.substr(start));
    return out;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < s.size();) {
        auto cp = nextAt(s, i);
        if (isBlank(cp.c)) {
            // A run of blanks gives no empty words.
            if (i > start) out.emplace_back(s.substr(start, i - start));
            start = cp.end;
        }
        i = cp.end;
    }
    if (start < s.size()) out.emplace_back(s.substr(start));
    return out;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        // The address test adds the space after an empty first word too, when out is still empty.
        if (!out.empty() || &w != &words.front()) out += ' ';
        out += w;
    }
    return out;
}

bool endsWithEllipsis(std::string_view s) { return s.ends_with(ellipsis) || s.ends_with("..."); }

std::string withoutEllipses(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // Comparing bytes can't split a character, since the first byte of the ellipsis never
        // occurs inside another UTF-8 sequence. Of four dots in a row, one stays.
        if (s.substr(i, 3) == ellipsis || s.substr(i, 3) == "...") {
            i += 3;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// The line of a plan step after its prompt, and the same without ellipses.
struct StepLine {
    std::string line, clean;
};

std::optional<StepLine> planStep(std::string_view trimmed) {
    // Only the start is lowercased, to spare a long message; four times the longer prompt leaves
    // room for characters of several bytes.
    const std::string lower = platform::lowercased(trimmed.substr(0, std::min<size_t>(trimmed.size(), 4 * planPrompts[0].size())));
    for (auto prompt : planPrompts) {
        if (!lower.starts_with(prompt)) continue;
        // The prompt is measured in characters of the original text, because a letter and its
        // lowercase form may differ in bytes and an offset into lower might not fit here.
        std::string_view rest = trimmed.substr(platform::graphemePrefix(trimmed, prompt.size()).size());
        StepLine step;
        step.line = std::string(trimBlanksAndQuotes(lines(rest).front()));
        // The trimmed view points into a temporary string, so it has to be copied within this
        // statement.
        step.clean = std::string(trimBlanksAndQuotes(withoutEllipses(step.line)));
        return step;
    }
    return std::nullopt;
}

// Strips ":;,-–—" from the end of the last word, dropping words left empty.
void stripCutMarks(std::vector<std::string>& list) {
    // Repeats, so that marks in a row and marks standing alone go too: "Add", "login", "-" loses
    // its last word and ends as "Add", "login". The list may end up empty.
    while (!list.empty() && !list.back().empty()) {
        std::string& last = list.back();
        auto mark = std::find_if(cutMarks.begin(), cutMarks.end(), [&](std::string_view m) { return last.ends_with(m); });
        if (mark == cutMarks.end()) break;
        last.resize(last.size() - mark->size());
        if (last.empty()) list.pop_back();
    }
}

bool isPunctuation(UChar32 c) { return c >= 0 && u_ispunct(c); }

std::string_view trimPunctuation(std::string_view s) {
    return platform::trimIf(s, [](char32_t c) { return isPunctuation(static_cast<UChar32>(c)); });
}

// The word without trailing punctuation, stopping at an apostrophe.
std::string_view core(std::string_view word) {
    while (!word.empty()) {
        auto cp = lastOf(word);
        if (!isPunctuation(cp.c) || cp.c == '\'' || cp.c == 0x2019) break;
        word.remove_suffix(word.size() - cp.start);
    }
    return word;
}

// A character as the user sees it: a letter with its marks is lowercase when the uppercase mapping
// changes it and the lowercase one doesn't ("e" + U+0301 as "é" is).
bool isLowercaseLetter(std::string_view character) {
    const auto first = nextAt(character, 0);
    if (first.c < 0) return false;
    if (first.end == character.size()) return u_islower(first.c);
    if (!u_isalpha(first.c)) return false;
    const auto whole = icu::UnicodeString::fromUTF8(icu::StringPiece(character.data(), static_cast<int32_t>(character.size())));
    icu::UnicodeString lower = whole, upper = whole;
    lower.toLower(icu::Locale::getRoot());
    upper.toUpper(icu::Locale::getRoot());
    return lower == whole && upper != whole;
}

bool allLowercase(std::string_view word) {
    bool all = !word.empty();
    platform::eachGrapheme(word, [&](std::size_t start, std::size_t end) {
        // Each call overwrites the result, so the walk has to end at the first character that
        // isn't lowercase.
        all = isLowercaseLetter(word.substr(start, end - start));
        return all;
    });
    return all;
}

template <size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

namespace ChatTitle {

std::string full(std::string_view text) {
    const std::string_view trimmed = platform::trimWhitespace(text);
    auto step = planStep(trimmed);
    if (!step) return std::string(trimmed);
    // Nothing but blanks, quotes or ellipses followed the prompt on its line.
    if (step->clean.empty()) return "Plan step";
    if (!endsWithEllipsis(step->line)) return "Step: " + step->line;
    auto list = words(step->clean);
    // The last word may be incomplete and goes, unless it is the only one: "Add the login scr…"
    // gives "Step: Add the login…".
    if (list.size() >= 2) {
        list.pop_back();
        stripCutMarks(list);
    }
    return "Step: " + joined(list) + std::string(ellipsis);
}

std::string short_(std::string_view text) {
    std::string_view trimmed = platform::trimWhitespace(text);
    if (trimmed.empty()) return "Untitled chat";
    // Declared outside the if because trimmed becomes a view into it and is read afterwards.
    std::string stepText;
    if (auto step = planStep(trimmed)) {
        if (step->clean.empty()) return "Plan step";
        // Uses line, not clean: the ellipsis has to survive for cut to be set below.
        stepText = "Step: " + step->line;
        trimmed = stepText;
    }
    std::string_view first;
    for (auto piece : lines(trimmed))
        if (!piece.empty()) {
            first = piece;
            break;
        }
    bool cut = endsWithEllipsis(first);
    std::string line(platform::trimBlanks(withoutEllipses(first)));
    std::string lower = platform::lowercased(line);
    // Tested before any words are removed, so the phrase counts anywhere in the first line.
    if (lower.find("write the first plan") != std::string::npos) return "First plan for this project";

    bool changed = cut;
    // Only one lead-in goes: "please can you fix it" becomes "can you fix it" here.
    auto leadIn = std::find_if(leadIns.begin(), leadIns.end(), [&](std::string_view l) { return lower.starts_with(l); });
    if (leadIn != leadIns.end()) {
        line.erase(0, platform::graphemePrefix(line, leadIn->size()).size());
        changed = true;
    }
    const size_t mark = line.find_first_of(".?!");
    // Nine characters must come before the mark: "Fix login. Then test" is cut to "Fix login",
    // while "Hi there. Fix login" has eight and stays whole. Later marks aren't tried.
    if (mark != std::string::npos && platform::graphemeCount(std::string_view(line).substr(0, mark)) >= 9) {
        line.resize(mark);
        changed = true;
        // The incomplete end went with the rest, and the sentence kept is whole, so its last word
        // must not be dropped below.
        cut = false;
    }
    auto list = words(line);
    // Seven is one more than maxWords and has to move with it: with maxWords at 8, resize would
    // add an empty word to a list of seven.
    if (list.size() >= 7) {
        list.resize(maxWords);
        changed = true;
    } else if (cut && !list.empty() && list.size() >= (list.front() == "Step:" ? 3u : 2u)) {
        // The condition above makes sure that a word is left after this, or "Step:" and one word
        // of the step.
        list.pop_back();
        stripCutMarks(list);
    }
    // A title of up to four words with nothing removed keeps its ending, so "What is this for"
    // stays. "please look into this for" has lost its lead-in, so "for" and "this" go as well,
    // giving "Look into"; the loop stops at two words.
    if (changed || list.size() > 4) {
        while (list.size() >= 3 && among(fillers, platform::lowercased(trimPunctuation(list.back())))) {
            list.pop_back();
            changed = true;
        }
    }
    for (auto& word : list)
        if (among(pronouns, core(word))) word[0] = 'I';
    std::string title = joined(list);
    // A text of ellipses alone leaves no words; returning here keeps list.front() below from
    // reading an empty list.
    if (title.empty()) return title;
    const std::string_view head = platform::graphemePrefix(title, 1);
    if (changed || isLowercaseLetter(head)) {
        // A first word with any other character in it keeps its form: "fix" becomes "Fix", but
        // "iPhone" stays.
        if (allLowercase(list.front())) {
            title.replace(0, head.size(), platform::uppercased(head));
        }
    }
    return title;
}

}  // namespace ChatTitle

std::string shortTitle(const Chat& chat) { return ChatTitle::short_(chat.title); }

std::map<std::string, std::string> pickTitles(const std::vector<Chat>& chats, platform::Date now) {
    std::map<std::string, std::string> titles;
    std::vector<const Chat*> order;
    // A repeated id keeps its first title and enters order once, so a chat can't collide with
    // itself.
    for (const auto& c : chats)
        if (titles.try_emplace(c.id, ChatTitle::short_(c.title)).second) order.push_back(&c);

    // Calls `mark` with each chat of every group of alike titles and its place in the group.
    auto alike = [&](auto mark) {
        // Grouped afresh on each call from the titles as they stand, so a round touches only chats
        // the round before left equal. The groups are complete before mark changes a title.
        std::map<std::string, std::vector<const Chat*>> groups;
        for (const Chat* c : order) groups[titles[c->id]].push_back(c);
        for (auto& [title, group] : groups)
            if (group.size() >= 2)
                for (size_t i = 0; i < group.size(); ++i) mark(*group[i], i);
    };
    alike([&](const Chat& c, size_t) { titles[c.id] += " \u00B7 " + TimeShown::words(c.updatedAt, now); });

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    // Without a calendar the whole group gets the same bare separator and stays equal, which
    // leaves it to the numbers below.
    alike([&](const Chat& c, size_t) {
        // The "j" in the skeleton takes the locale's own choice of 12 or 24 hours.
        titles[c.id] += " \u00B7 " + (calendar ? platform::formatSkeleton("MMMdjmm", c.updatedAt, *calendar,
                                                                          icu::Locale::getDefault())
                                               : std::string());
    });
    // The first of a group stays without a number: three equal titles T end as "T", "T (2)" and "T
    // (3)".
    alike([&](const Chat& c, size_t i) {
        if (i > 0) titles[c.id] += " (" + std::to_string(i + 1) + ")";
    });
    return titles;
}

}  // namespace velto::kit
