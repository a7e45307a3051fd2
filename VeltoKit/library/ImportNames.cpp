/*
 * Works out a title in layers, from the entry's own title down to a fixed fallback: `clean` takes
 * the first result that `usableTitle`, `fileTitle` or `plainName` gives. `plainName` picks the
 * telling part of an address, domain, command line or path, cuts it into lowered words, leaves out
 * words at the ends that tell nothing and joins the rest in their known spellings. The helpers
 * that cut text return views, so the text they were given must stay alive and unchanged while the
 * words are used. The tables are filled on first use and only read afterwards.
 */
#include "VeltoKit/library/ImportNames.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/net/Url.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {
namespace {

// Keys are lower case because `plainName` looks words up after lowering them. The map is made once
// and never freed, so it stays usable while other statics are torn down at exit.
const std::unordered_map<std::string, std::string>& displayForms() {
    static const auto* forms = [] {
        auto* m = new std::unordered_map<std::string, std::string>;
        for (const char* w : {"ai",  "api",  "mcp", "pdf", "ui",  "ux",  "cli", "url",   "sql", "html", "css", "json", "yaml",
                              "xml", "csv",  "tv",  "ocr", "seo", "aws", "gcp", "ssh",   "qa",  "ci",   "cd",  "id",   "repl",
                              "ide", "http", "https", "cpu", "gpu", "llm", "rss", "pr", "ml", "js", "ts"}) {
            std::string upper(w);
            // Plain arithmetic is enough as long as the words listed above hold nothing but a to
            // z; a digit or hyphen in one would come out as another character.
            for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
            m->emplace(w, upper);
        }
        const std::pair<const char*, const char*> others[] = {
            {"apis", "APIs"},         {"urls", "URLs"},           {"ids", "IDs"},         {"prs", "PRs"},
            {"npm", "npm"},           {"ios", "iOS"},             {"ipados", "iPadOS"},   {"macos", "macOS"},
            {"watchos", "watchOS"},   {"tvos", "tvOS"},           {"github", "GitHub"},   {"gitlab", "GitLab"},
            {"openai", "OpenAI"},     {"xcode", "Xcode"},         {"swiftui", "SwiftUI"}, {"swiftdata", "SwiftData"},
            {"uikit", "UIKit"},       {"youtube", "YouTube"},     {"tiktok", "TikTok"},   {"linkedin", "LinkedIn"},
            {"chatgpt", "ChatGPT"},   {"vscode", "VS Code"},      {"mysql", "MySQL"},     {"sqlite", "SQLite"},
            {"postgresql", "PostgreSQL"}, {"oauth", "OAuth"},     {"iphone", "iPhone"},   {"ipad", "iPad"},
            {"imessage", "iMessage"}, {"icloud", "iCloud"},       {"ffmpeg", "FFmpeg"},   {"devtools", "DevTools"},
            {"hindsight", "Hindsight"}};
        // `emplace` keeps the entry already there, so a word in both lists would show in capitals.
        for (const auto& [w, shown] : others) m->emplace(w, shown);
        return m;
    }();
    return *forms;
}

using Set = std::unordered_set<std::string_view>;

// This and the sets below hold views of literals in lower case, so a word must be lowered before
// it is looked up.
const Set& smallWords() {
    static const Set set = {"of", "and", "the", "for", "to", "in", "on", "a", "an", "or", "with", "by", "vs"};
    return set;
}
const Set& extensions() {
    static const Set set = {"md",  "markdown", "txt", "json", "toml", "yaml",    "yml", "plist", "app",
                            "sh",  "py",       "js",  "mjs",  "cjs",  "ts",      "command", "pkg", "dmg",
                            "skill", "zip",    "tgz", "bak",  "conf", "cfg",     "ini", "env"};
    return set;
}
const Set& leadingLabels() {
    static const Set set = {"com", "org", "net", "io", "app", "dev", "co", "me", "ai", "edu", "gov"};
    return set;
}
const Set& genericFirstLabels() {
    static const Set set = {"www", "mcp", "api", "app", "server", "docs", "mail"};
    return set;
}
const Set& genericFileNames() {
    static const Set set = {"skill.md", "readme.md", "index.js", "index.ts", "index.mjs",
                            "main.py",  "__init__.py", "server.js", "server.py"};
    return set;
}
// Only for a tool do "server" and "servers" say nothing: "mail-server" becomes "Mail" as a tool
// but "Mail Server" as a skill.
bool isServerWord(std::string_view word, ImportKind kind) {
    if (kind == ImportKind::tool) return word == "mcp" || word == "server" || word == "servers";
    return word == "mcp";
}

// The pieces between the cuts, empty ones dropped; they point into the text.
std::vector<std::string_view> pieces(std::string_view text, char at) {
    std::vector<std::string_view> out;
    size_t from = 0;
    // The bound is `<=` so that a text ending in the cut still ends cleanly: `from` then equals
    // the size, the last piece is empty and is dropped.
    while (from <= text.size()) {
        size_t end = text.find(at, from);
        if (end == std::string_view::npos) end = text.size();
        if (end > from) out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

std::string join(const std::vector<std::string_view>& words, std::string_view between) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += between;
        out += words[i];
    }
    return out;
}

// The last part of a path, unless that is a file name many folders share: "pdf-tools/SKILL.md"
// gives "pdf-tools". One part is always kept, so "SKILL.md" alone stays. A text that is empty or
// all slashes comes back unchanged.
std::string leafName(std::string_view text) {
    std::vector<std::string_view> parts = pieces(text, '/');
    if (parts.empty()) return std::string(text);
    while (parts.size() > 1 && genericFileNames().contains(platform::lowercased(parts.back()))) parts.pop_back();
    return std::string(parts.back());
}

// Takes known extensions off one at a time, so "notes.md.bak" becomes "notes.md" and then "notes".
// An unknown ending stops it, as in "tools-1.2", and so does a dot in first place, so the result
// is empty only for empty input.
std::string withoutExtensions(std::string text) {
    for (;;) {
        size_t dot = text.rfind('.');
        if (dot == std::string::npos || dot == 0) return text;
        if (!extensions().contains(platform::lowercased(std::string_view(text).substr(dot + 1)))) return text;
        text.resize(dot);
    }
}

// The label just before the top-level one, lowered: "api.github.com" gives "github". A single
// label is its own answer, and a host without labels comes back as given.
std::string siteWord(std::string_view host) {
    const std::string lower = platform::lowercased(host);
    const std::vector<std::string_view> labels = pieces(lower, '.');
    if (labels.empty()) return std::string(host);
    // The top-level label goes; generic first labels are passed over while more than one label is left,
    // by index, so a host of thousands of them costs no shift per label.
    const std::size_t end = labels.size() >= 2 ? labels.size() - 1 : labels.size();
    std::size_t first = 0;
    while (end - first > 1 && genericFirstLabels().contains(labels[first])) ++first;
    return std::string(labels[end - 1]);
}

// Drops the first two labels of a reversed domain: "com.example.notes" gives "notes". At least
// three labels are needed, so that something is left once two are gone.
std::string withoutReversedDomain(const std::string& text) {
    const std::vector<std::string_view> parts = pieces(text, '.');
    if (parts.size() > 2 && leadingLabels().contains(platform::lowercased(parts.front())))
        return join(std::vector<std::string_view>(parts.begin() + 2, parts.end()), ".");
    return text;
}

// Converted whole rather than a character at a time: the names are read several times per entry.
// UTF-8 read by ICU never leaves a lone surrogate, so nothing here is replaced that wasn't already.
std::u32string points(std::string_view text) {
    icu::UnicodeString w = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Sized to the exact count of code points, with no room for a terminator. ICU reports that as
    // a warning, not a failure, and the string keeps its own terminator.
    std::u32string out(static_cast<std::size_t>(w.countChar32()), U'\0');
    UErrorCode status = U_ZERO_ERROR;
    w.toUTF32(reinterpret_cast<UChar32*>(out.data()), static_cast<int32_t>(out.size()), status);
    return out;
}

// The repaired text with a blank before each capital that starts a word: after a small letter, or
// after a capital when a small letter follows it. Only A to Z and characters of more than one byte can
// be capitals, so the bytes between are passed over by table and copied in runs.
std::string spacedAtCapitals(std::string_view text) {
    // From 0xC0 up are the bytes that can begin a longer character. Continuation bytes lie below
    // that, so a hit is always the start of a character.
    static constexpr platform::ByteSet mayBeCapital = platform::ByteSet().add('A', 'Z').add(0xC0, 0xFF);
    const std::string in = platform::utf8WithReplacement(text);
    std::string spaced;
    spaced.reserve(in.size() * 2);
    // Valid UTF-8 now, so every read takes one whole character.
    const auto* s = reinterpret_cast<const uint8_t*>(in.data());
    const auto length = static_cast<int32_t>(in.size());
    std::size_t copied = 0;
    // Starting at byte 1 keeps a blank from going before the first character and leaves
    // `U8_PREV_UNSAFE` something to step back over.
    for (std::size_t at = mayBeCapital.find(in, 1); at != std::string::npos;) {
        auto i = static_cast<int32_t>(at);
        UChar32 c;
        U8_NEXT_UNSAFE(s, i, c);
        const int32_t next = i;
        if (u_isupper(c)) {
            i = static_cast<int32_t>(at);
            UChar32 before;
            U8_PREV_UNSAFE(s, i, before);
            bool starts = u_islower(before);
            // The end of a run of capitals: in "PDFTools" the T follows a capital and comes before
            // a small letter, so the blank goes there and gives "PDF Tools". The D and F are
            // followed by capitals and stay joined. `next < length` guards the read of the
            // following character.
            if (!starts && u_isupper(before) && next < length) {
                i = next;
                UChar32 after;
                U8_NEXT_UNSAFE(s, i, after);
                starts = u_islower(after);
            }
            if (starts) {
                // Copies what has gathered since the last blank; the capital itself is left for
                // the next run or for the final append.
                spaced.append(in, copied, at - copied);
                spaced.push_back(' ');
                copied = at;
            }
        }
        at = mayBeCapital.find(in, static_cast<std::size_t>(next));
    }
    spaced.append(in, copied);
    return spaced;
}

// The words of a name already spaced and lowered: the pieces between marks, none empty. They point into
// the text.
std::vector<std::string_view> splitWords(std::string_view lower) {
    // The marks are all ASCII, so a cut can't fall inside a longer character.
    static const platform::ByteSet between("-_. \t:+()[]{}");
    std::vector<std::string_view> out;
    for (std::size_t from = 0; from < lower.size();) {
        // `find` gives npos when no mark is left; `min` turns that into the end of the text, so
        // the last word is taken and the loop stops.
        const std::size_t end = std::min(between.find(lower, from), lower.size());
        if (end > from) out.push_back(lower.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// Expects a lowered word. The least length of eight lets short words made of the same letters,
// such as "facade", pass as names.
bool looksLikeHexID(std::string_view word) {
    return word.size() >= 8 && std::all_of(word.begin(), word.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Digits with or without a "v" before them, as in "2" or "v12"; a "v" alone is not a version.
// Decimal digits of other scripts count too, hence the code points instead of bytes.
bool isVersionWord(std::string_view word) {
    std::u32string p = points(word);
    size_t i = !p.empty() && p[0] == U'v' ? 1 : 0;
    if (i == p.size()) return false;
    for (; i < p.size(); ++i)
        if (u_charType(static_cast<UChar32>(p[i])) != U_DECIMAL_DIGIT_NUMBER) return false;
    return true;
}

bool isWholeNumber(std::string_view word) {
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool asciiLabel(std::string_view label) {
    return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
        return platform::isAsciiLetterOrDigit(c) || c == '-';
    });
}

// Labels of letters, digits and hyphens ending in one of a few top-level domains.
bool isDomain(std::string_view text) {
    // `pieces` drops empty labels, so dots at the ends or in a row have to be caught on the text
    // itself.
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    const std::vector<std::string_view> labels = pieces(text, '.');
    if (labels.size() < 2 || text.find("..") != std::string_view::npos) return false;
    if (!std::all_of(labels.begin(), labels.end(), asciiLabel)) return false;
    static const Set tlds = {"com", "org", "net", "io", "app", "dev", "ai", "co", "so", "me", "cloud", "xyz"};
    return tlds.contains(platform::lowercased(labels.back()));
}

// True when the text opens with a plain program name or path and a blank follows directly. A lone
// word isn't a command line, nor is a text whose first word holds another mark, such as "Notes:
// daily".
bool isCommandLine(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (platform::isAsciiLetterOrDigit(text[i]) ||
                               std::string_view("_@.~/-").find(text[i]) != std::string_view::npos))
        ++i;
    return i > 0 && i < text.size() && text[i] == ' ';
}

// The words between runs of Unicode white space with one blank between each; bytes that aren't UTF-8
// come out repaired.
std::string singleSpaced(std::string_view text) {
    const std::string repaired = platform::utf8WithReplacement(text);
    std::string out;
    out.reserve(repaired.size());
    for (const std::string_view word : platform::splitAtWhitespace(repaired)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// Marks are compared as whole code points, so a dash of several bytes can be one of them.
std::string trimmedOf(std::string_view text, std::u32string_view marks) {
    const std::string repaired = platform::utf8WithReplacement(text);
    return std::string(platform::trimIf(repaired, [marks](char32_t c) { return marks.find(c) != std::u32string_view::npos; }));
}

// Whether the text has more than `most` characters as a person counts them, counting no further.
bool moreCharactersThan(std::string_view text, std::size_t most) {
    // A character takes at least one byte, so a text of no more than `most` bytes needs no
    // counting.
    if (text.size() <= most) return false;
    std::size_t seen = 0;
    platform::eachGrapheme(text, [&](std::size_t, std::size_t) { return ++seen <= most; });
    return seen > most;
}

// An address that parses but has no host counts as a miss, and the text is then tried once more
// with a scheme put before it.
std::optional<std::string> hostOf(std::string_view text) {
    if (auto url = platform::Url::parse(text); url && !url->host().empty()) return url->host();
    if (auto url = platform::Url::parse("https://" + std::string(text)); url && !url->host().empty()) return url->host();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ImportNames::plainName(std::string_view raw, ImportKind kind) {
    std::string_view trimmed = platform::trimWhitespace(raw);
    if (trimmed.empty()) return std::nullopt;

    std::string text;
    if (trimmed.find("://") != std::string_view::npos) {
        auto host = hostOf(trimmed);
        if (!host) return std::nullopt;
        // Only the host names the thing; the path of the address is dropped. The word still goes
        // through the steps below, where "github" gets its spelling "GitHub".
        text = siteWord(*host);
    } else if (kind != ImportKind::app && isDomain(trimmed)) {
        text = siteWord(trimmed);
    } else if (kind == ImportKind::tool && trimmed.find(' ') != std::string_view::npos && isCommandLine(trimmed)) {
        // The first word after the program that isn't an option, else the program.
        const std::vector<std::string_view> words = pieces(trimmed, ' ');
        // `begin() + 1` is valid because `isCommandLine` has seen a first word, and `w[0]` because
        // `pieces` gives no empty ones.
        const auto named = std::find_if(words.begin() + 1, words.end(), [](std::string_view w) { return w[0] != '-'; });
        text = std::string(named == words.end() ? words.front() : *named);
    } else {
        text = std::string(trimmed);
    }

    // The leaf has to come before the cut at "@": in "@acme/pdf@2" the first "@" is the scope's,
    // at place 0, and the version would stay on.
    text = leafName(text);
    if (size_t at = text.find('@'); at != std::string::npos && at != 0) text.resize(at);
    text = trimmedOf(text, U"@~.");
    // Extensions go first so that they aren't counted as labels: "com.example.md" becomes
    // "com.example", which is too short to lose two labels, where the other order would leave
    // "md".
    text = withoutReversedDomain(withoutExtensions(std::move(text)));

    // An app's own spelling is kept where it seems meant: "MyNotes.app" gives "MyNotes", and a
    // name with blanks only has its spacing tidied. Names joined by "-" or "_", and single words
    // all in small letters or all in capitals, go on to the word rules below.
    if (kind == ImportKind::app) {
        const bool joined = text.find_first_of(" -_") != std::string::npos;
        if (!joined && !library::isAllLower(text) && !library::isAllUpper(text)) return text.empty() ? std::nullopt : std::optional(text);
        if (text.find(' ') != std::string::npos) {
            // Blanks alone make no name.
            std::string words = singleSpaced(text);
            if (words.empty()) return std::nullopt;
            return words;
        }
    }

    // Blanks must go in before lowering, which wipes out the capitals that show where words start.
    // `words` points into `lower`, so `lower` has to live until the title is built.
    const std::string lower = platform::lowercased(spacedAtCapitals(text));
    const std::vector<std::string_view> words = splitWords(lower);
    // The words kept are [first, end): versions and server words are left off the ends one by one.
    std::size_t first = 0, end = words.size();
    while (end - first > 1 && isVersionWord(words[end - 1])) --end;
    while (end - first > 1 && isServerWord(words[first], kind)) ++first;
    while (end - first > 1 && isServerWord(words[end - 1], kind)) --end;
    // No words at all, as for "---". The loops above always leave one word, so the tool "mcp"
    // still gives "MCP". Versions go before server words, so that "pdf-mcp-2" loses its "2" first
    // and then the "mcp" behind it.
    if (first == end) return std::nullopt;
    // An id or a number is refused only when it is all there is: "2024" gives no name,
    // "2024-report" gives "2024 Report".
    if (end - first == 1 && (looksLikeHexID(words[first]) || isWholeNumber(words[first]))) return std::nullopt;

    // No word with a display form is longer than ten bytes, and no small word longer than four.
    std::string out;
    out.reserve(lower.size());
    for (size_t i = first; i < end; ++i) {
        const std::string_view word = words[i];
        if (i > first) out += ' ';
        // The known spelling comes first, then small words, which stay small except in front:
        // "tools-for-pdf" gives "Tools for PDF", and "the-pdf" gives "The PDF".
        if (auto form = word.size() <= 10 ? displayForms().find(std::string(word)) : displayForms().end();
            form != displayForms().end())
            out += form->second;
        else if (i > first && word.size() <= 4 && smallWords().contains(word))
            out += word;
        else
            out += upperFirst(word);
    }
    return out;
}

std::optional<std::string> ImportNames::usableTitle(std::string_view title, ImportKind kind) {
    // Spacing, repair and trimming never take a slash out, so a title with one is refused as it stands.
    if (title.find('/') != std::string_view::npos) return std::nullopt;
    // Spacing is evened out first, so line breaks and tabs have become blanks or gone by the time
    // the marks are trimmed. The length below is measured on the tidied text, so stray marks don't
    // count towards the 60.
    std::string text = trimmedOf(singleSpaced(title), U" .:-\u2013\u2014\"'`#*");
    if (text.empty() || moreCharactersThan(text, 60) || text.find('/') != std::string::npos || text[0] == '~')
        return std::nullopt;
    // A single word without capitals looks like a raw name, so it is treated as one: "github"
    // becomes "GitHub", while "deadbeef" gives none and the title is refused. A title with blanks
    // or capitals keeps its own spelling.
    if (text.find(' ') == std::string::npos && platform::lowercased(text) == text) return plainName(text, kind);
    return text;
}

std::optional<std::string> ImportNames::fileTitle(std::string_view raw) {
    // Lowering comes first so that the keys match in whatever case the file is written. A shared
    // file name gives way to its folder here too: "memory/README.md" is looked up as "memory".
    const std::string base = withoutExtensions(platform::lowercased(leafName(raw)));
    static const std::unordered_map<std::string_view, std::string_view> known = {
        {"claude", "Claude rules"},  {"agents", "Agent rules"},  {"soul", "Personality"},
        {"gemini", "Gemini rules"},  {"memory", "Memory notes"}, {"instructions", "Instructions"}};
    auto it = known.find(base);
    if (it == known.end()) return std::nullopt;
    return std::string(it->second);
}

std::string ImportNames::clean(std::string_view raw, ImportKind kind, const std::optional<std::string>& title,
                               const std::optional<std::string>& hint) {
    if (title)
        if (auto t = usableTitle(*title, kind)) return *t;
    // Only rules files use the known titles; a skill called "memory" is simply "Memory".
    if (kind == ImportKind::rule)
        if (auto t = fileTitle(raw)) return *t;
    if (auto t = plainName(raw, kind)) return *t;
    // A hint that is the raw name again names nothing the raw name didn't.
    if (hint && *hint != raw)
        if (auto t = plainName(*hint, kind)) return *t;
    return "Unnamed " + std::string(singular(kind));
}

std::string ImportNames::details(std::string_view raw, const std::optional<std::string>& found) {
    std::string out;
    if (found) out = "Found in " + placeWords(*found) + " \u00b7 ";
    // The raw name goes in untouched, so what the title rules cut away can still be seen here.
    return out + "Name on disk: " + std::string(raw);
}

// The folder names are looked for anywhere in the lowered path, while the path shown keeps its own
// case. The first match wins, so the order of both lists matters.
std::string ImportNames::placeWords(std::string_view path) {
    const std::string lower = platform::lowercased(path);
    const std::string shown(path);
    // Checked before the assistants' folders, because such a path can hold one of those as well:
    // "/velto/bots/one/.claude" is told as Velto's own. The forms without a closing slash also
    // catch a path that ends at the folder.
    for (std::string_view own : {"/providers/", "velto/providers", "/bots/", "velto/bots"})
        if (lower.find(own) != std::string::npos) return "Velto's own folder for a provider (" + shown + ")";
    const std::pair<std::string_view, std::string_view> places[] = {
        {".claude", "Claude"}, {".codex", "Codex"}, {".hermes", "Hermes"}, {".agents", "the shared agents folder"}};
    for (const auto& [folder, name] : places)
        if (lower.find(folder) != std::string::npos) return std::string(name) + "'s setup (" + shown + ")";
    // A path that matches nothing is shown alone, without words around it.
    return shown;
}

}  // namespace velto::kit
