#include "VeltoKit/problems/ProblemText.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "Platform/foundation/SystemName.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/workspace/Clipboard.h"

namespace velto::kit {
namespace {

enum class Replace {
    hidden,        // the whole match
    keepName,      // group 1, then [hidden]
    keepWord,      // group 1, a space, then [hidden]
    addressLogin,  // "://[hidden]@"
    mixedRun,      // [hidden] only when the run holds a letter and a digit
};

struct Rule {
    const char* pattern;
    uint32_t flags;
    Replace replace;
    // Hides only what has a secret's own shape; the others go by the words around a value, which an
    // ordinary sentence holds too ("the API key: it ...").
    bool shape = true;
};

// In the order they run; each works on what the ones before it left.
const std::array<Rule, 12> rules{{
    {R"(-----BEGIN (?:[A-Z ]+ )?PRIVATE KEY-----[\s\S]*?(?:-----END (?:[A-Z ]+ )?PRIVATE KEY-----|\z))", 0,
     Replace::hidden},
    {R"(://[^\s/:@]+:[^\s/@]+@)", 0, Replace::addressLogin},
    // A name starts where its run of name characters starts, and the whole run is the name (a separator
    // can only follow its end): a look ahead for a secret word, then the run taken whole without giving
    // any back. Letting the engine try every split of the run around each such word would cost time
    // with the square of the run's length.
    {R"(((?<![\w.\-])['"]?(?=[\w.\-]*?(?:key|token|secret|password|passwd|pwd|credential|authorization|cookie))[\w.\-]*+['"]?\s*[:=]\s*)(?:(?:bearer|basic)\s+)?(?:"[^"]*"|'[^']*'|[^\s,;&}\]"']+))",
     UREGEX_CASE_INSENSITIVE, Replace::keepName, false},
    {R"(\b(bearer|basic)\s+[A-Za-z0-9._~+/=\-]{8,})", UREGEX_CASE_INSENSITIVE, Replace::keepWord, false},
    {R"(\bsk-[A-Za-z0-9_\-]{16,})", 0, Replace::hidden},
    {R"(\bgithub_pat_[A-Za-z0-9_]{20,})", 0, Replace::hidden},
    {R"(\bgh[pousr]_[A-Za-z0-9]{20,})", 0, Replace::hidden},
    {R"(\bxox[baprs]-[A-Za-z0-9\-]{10,})", 0, Replace::hidden},
    {R"(\bAKIA[A-Z0-9]{16}\b)", 0, Replace::hidden},
    {R"(\bAIza[A-Za-z0-9_\-]{30,})", 0, Replace::hidden},
    {R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+)", 0, Replace::hidden},
    {R"((?<![\w/.\-])[A-Za-z0-9_\-]{32,}(?![\w/.\-]))", 0, Replace::mixedRun},
}};

struct Compiled {
    struct Pattern {
        std::unique_ptr<icu::RegexPattern> pattern;
        Replace replace;
        bool shape;
    };
    std::vector<Pattern> list;
};

// Compiled once; a pattern that doesn't compile is left out and the others still run.
const Compiled& compiled() {
    static const Compiled table = [] {
        Compiled c;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parse;
            std::unique_ptr<icu::RegexPattern> p(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(rules[i].pattern), rules[i].flags, parse, status));
            if (U_FAILURE(status) || !p) continue;
            c.list.push_back({std::move(p), rules[i].replace, rules[i].shape});
        }
        return c;
    }();
    return table;
}

bool letterAndDigit(const icu::UnicodeString& run) {
    bool letter = false, digit = false;
    for (int32_t i = 0; i < run.length(); ++i) {
        char16_t c = run.charAt(i);
        letter = letter || (c < 128 && std::isalpha(static_cast<int>(c)));
        digit = digit || (c >= '0' && c <= '9');
    }
    return letter && digit;
}

struct Match {
    int32_t start, end;
    icu::UnicodeString with;
};

std::string redacted(std::string_view text, bool shapesOnly) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString hiddenText = icu::UnicodeString::fromUTF8(ProblemText::hidden.data());
    for (const auto& [pattern, replace, shape] : compiled().list) {
        if (shapesOnly && !shape) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(s, status));
        if (U_FAILURE(status)) continue;
        std::vector<Match> found;
        while (m->find(status) && U_SUCCESS(status)) {
            int32_t start = m->start(status), end = m->end(status);
            icu::UnicodeString with;
            switch (replace) {
                case Replace::hidden: with = hiddenText; break;
                case Replace::keepName: with = m->group(1, status) + hiddenText; break;
                case Replace::keepWord: with = m->group(1, status) + u" " + hiddenText; break;
                case Replace::addressLogin: with = icu::UnicodeString(u"://") + hiddenText + u"@"; break;
                case Replace::mixedRun: {
                    auto run = m->group(status);
                    if (!letterAndDigit(run)) continue;
                    with = hiddenText;
                    break;
                }
            }
            found.push_back({start, end, with});
        }
        // From the last to the first, so the earlier positions stay good.
        for (auto it = found.rbegin(); it != found.rend(); ++it) s.replace(it->start, it->end - it->start, it->with);
    }
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::string ProblemText::redact(std::string_view text) { return redacted(text, false); }

std::string ProblemText::redactShapes(std::string_view text) { return redacted(text, true); }

bool ProblemText::hasDeveloperWords(std::string_view text) {
    const std::string lower = platform::asciiLowercased(text);
    return std::any_of(developerWords.begin(), developerWords.end(),
                       [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

std::string ProblemText::copyForAI(const PlainProblem& problem, const ProblemContext& context) {
    std::string detail = problem.detail ? redact(platform::trimWhitespace(*problem.detail)) : std::string();
    if (detail.empty()) detail = "(Velto gave nothing more for this one.)";
    std::string out = "Velto is a personal app (Velto on Mac and iPhone, Connect in " + std::string(platform::menuBarPlace) +
                      ", a website) that lets a person talk to AI bots such as Claude and Codex running on their own "
                      "computers, and it showed the error below.\n";
    out += "What failed: " + std::string(platform::trimWhitespace(redact(problem.words))) + "\n";
    out += "Exact technical text:\n";
    out += detail + "\n";
    out += "App: " + context.app + "\n";
    if (context.bot) out += "Bot: " + *context.bot + "\n";
    out += "Computer: " + context.computer + "\n";
    out += "Secrets, keys, tokens and passwords were removed and show as " + std::string(hidden) + ".";
    return out;
}

void ProblemText::copy(std::string_view text) { platform::Clipboard::general().setText(text); }

}  // namespace velto::kit
