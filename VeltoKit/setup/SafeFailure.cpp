/*
 * Turns a raw failure text into one short plain sentence, or the fixed fallback. safeFailure takes
 * the first line with text, redacts it, cuts technical parts, tidies the gaps and keeps the first
 * sentence. What is left must pass limits on length, word count and wording; one miss gives the
 * fallback. The rule tables and word sets are built on first use and only read afterwards.
 */
#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "VeltoKit/foundation/HubKeyPrefix.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/problems/ProblemText.h"
#include "VeltoKit/setup/FirstRunSetup.h"

namespace velto::kit::setup {

namespace {

using icu::UnicodeString;

struct Rule {
    std::unique_ptr<icu::RegexPattern> pattern;
    UnicodeString with;
};

std::vector<Rule> compile(const std::vector<std::pair<std::string, const char16_t*>>& rules) {
    std::vector<Rule> out;
    for (const auto& [pattern, with] : rules) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse;
        std::unique_ptr<icu::RegexPattern> p(
            icu::RegexPattern::compile(UnicodeString::fromUTF8(pattern), 0, parse, status));
        if (U_SUCCESS(status) && p) out.push_back(Rule{std::move(p), UnicodeString(with)});
    }
    return out;
}

// What looks technical is cut out of the line.
const std::vector<Rule>& removals() {
    // Whole addresses go before paths, because the path rule alone would leave the scheme and a
    // slash behind. That rule wants no word character before the slash, so "and/or" survives. The
    // 20-character rule needs both a digit and a letter, so "internationalization" stays.
    // "[hidden]" is cut because a bracket left in the line would make technicalPhrases refuse it.
    static const std::vector<Rule> rules = compile({
        {"\\b\\Q" + std::string(hubKeyPrefix) + "\\E[A-Za-z0-9_-]*", u""},
        {R"(\b[a-z]{2,6}_[A-Za-z0-9]{8,})", u""},
        {R"(\b[a-z][a-z0-9+.-]*://\S+)", u""},
        {R"((?<![\w.])(?:~|\.{1,2})?(?:/[^\s/"'<>|:;,()]+)+/?)", u""},
        {R"((?<![\w.])~(?!\w))", u""},
        {R"(\b[0-9A-Fa-f]{16,}\b)", u""},
        {R"((?<![\w-])(?=[A-Za-z0-9_+=-]*\d)(?=[A-Za-z0-9_+=-]*[A-Za-z])[A-Za-z0-9_+=-]{20,})", u""},
        {R"(\b[\w-]+\.(?:json|log|sh|command|js|mjs|ts|plist|db|sqlite|app|pkg|dmg|txt|yaml|yml|toml|lock|pem)\b)", u""},
        {R"(\[hidden\])", u""},
    });
    return rules;
}

// Tidying what the removals leave behind.
const std::vector<Rule>& tidying() {
    // Order matters: "disk (/tmp/a)." is "disk ()." after the removals, the empty brackets go
    // next, and the last rule closes the gap to give "disk.".
    static const std::vector<Rule> rules = compile({
        {R"(\(\s*\)|""|'')", u""},
        {R"(\s{2,})", u" "},
        {R"(\s+([.,;:!?]))", u"$1"},
    });
    return rules;
}

const std::vector<Rule>& sentenceEnd() {
    static const std::vector<Rule> rules = compile({{R"([.!?](\s|$))", u""}});
    return rules;
}

// Searched for anywhere in the lowercased line, even inside words, so entries must be lowercase.
// The space before "nan" lets "finance" pass.
constexpr std::array<std::string_view, 33> technicalPhrases{
    "error:", "exception", "traceback", "stderr", "stdout", "exit code", "exited with", "errno", "enoent",
    "eacces", "econn", "etimedout", "command not found", "undefined", "null", " nan", "node:", "npm", "sudo",
    "curl", "launchctl", "{", "}", "[", "]", "`", "<", ">", "|", "$", "0x", "velto connect", "stack"};

// Compared with whole words, so "hub" refuses a line but "github" doesn't.
const std::unordered_set<std::string>& machineWords() {
    static const std::unordered_set<std::string> words{"hub",    "server", "daemon", "backend", "gateway",
                                                       "helper", "bash",   "zsh",    "pid"};
    return words;
}

const std::unordered_set<std::string>& danglingWords() {
    static const std::unordered_set<std::string> words{
        "to",  "in",  "at",   "from",   "of",        "for",  "on",  "with",  "by", "into", "file",
        "folder", "directory", "path", "key", "token", "is", "and", "the", "a", "an"};
    return words;
}

void replaceAll(UnicodeString& s, const Rule& rule) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to s rather than copying it, so the result is built apart and assigned
    // only on success; a failure leaves s as it was.
    std::unique_ptr<icu::RegexMatcher> m(rule.pattern->matcher(s, status));
    if (U_FAILURE(status)) return;
    UnicodeString out = m->replaceAll(rule.with, status);
    if (U_SUCCESS(status)) s = out;
}

void trim(UnicodeString& s, const std::function<bool(char32_t)>& trimmed) {
    std::string text;
    s.toUTF8String(text);
    const std::string_view kept = platform::trimIf(text, trimmed);
    s = UnicodeString::fromUTF8(icu::StringPiece(kept.data(), static_cast<int32_t>(kept.size())));
}

// The range check keeps the cast from folding a higher character onto a mark: U+1002E would turn
// into U+002E, a full stop.
bool isIn(UChar32 c, std::u16string_view marks) { return c < 0x10000 && marks.find(static_cast<char16_t>(c)) != std::u16string_view::npos; }

std::vector<std::string> words(const UnicodeString& s) {
    std::vector<std::string> out;
    UnicodeString word;
    auto flush = [&] {
        if (word.isEmpty()) return;
        std::string text;
        word.toLower(icu::Locale::getRoot()).toUTF8String(text);
        out.push_back(std::move(text));
        word.remove();
    };
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        // Both apostrophes stay inside a word, so "can't" is one word. Digits and marks end a
        // word: "port 8080 is busy" gives port, is, busy.
        if (u_isalpha(c) || c == '\'' || c == 0x2019)
            word.append(c);
        else
            flush();
    }
    flush();
    return out;
}

std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::string FirstRunSetup::safeFailure(std::optional<std::string_view> text) {
    const std::string fallback(failedFallback);
    if (!text) return fallback;
    std::string_view line;
    for (auto piece : platform::splitAtLineBreaks(*text)) {
        line = platform::trimBlanks(piece);
        if (!line.empty()) break;
    }
    if (line.empty()) return fallback;

    auto before = UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
    auto s = UnicodeString::fromUTF8(ProblemText::redact(line));
    for (const auto& rule : removals()) replaceAll(s, rule);
    // Taken before tidying, so closing up spaces doesn't count as a cut.
    bool changed = s != before;
    for (const auto& rule : tidying()) replaceAll(s, rule);
    trim(s, [](char32_t c) { return platform::isBlank(c) || isIn(static_cast<UChar32>(c), u":;,-\u2013\u2014"); });

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> end(sentenceEnd().front().pattern->matcher(s, status));
    // A mark ends the sentence only before a blank or the end, so "1.2" stays whole. "the disk is
    // full. Free some space" is cut at index 16; "The setup failed..." loses its last dot here and
    // the other two in the next trim.
    if (U_SUCCESS(status) && end->find(status) && U_SUCCESS(status)) s.truncate(end->start(status));
    trim(s, [](char32_t c) { return platform::isBlank(c) || isIn(static_cast<UChar32>(c), u".!?:;,"); });

    std::string result = utf8(s);
    auto found = words(s);
    const std::string lowered = platform::lowercased(result);
    bool accepted = platform::graphemeCount(result) <= 140 && found.size() >= 3;
    for (auto phrase : technicalPhrases) accepted = accepted && lowered.find(phrase) == std::string::npos;
    for (const auto& word : found) accepted = accepted && !machineWords().contains(word);
    // A cut can leave a stump such as "Couldn't write to", which its last word gives away; an
    // uncut line may end that way. accepted already means at least three words, so back() has one
    // to read.
    if (accepted && changed) accepted = !danglingWords().contains(found.back());
    if (!accepted) return fallback;

    UChar32 first = s.char32At(0);
    UnicodeString upper(u_toupper(first));
    s.replace(0, U16_LENGTH(first), upper);
    return utf8(s) + ".";
}

}  // namespace velto::kit::setup
