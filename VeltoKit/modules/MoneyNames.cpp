/*
 * Turns raw account and transaction names into text fit for display. moneyBrand picks a brand from
 * words in the name and institution; friendly starts from that brand, strips filler from the name
 * and then applies the brand's special cases, and shortName adds the mask to its result. tidy is a
 * separate path that strips references, dates and masked numbers. Text is converted from UTF-8 to
 * ICU strings on the way in and back on the way out, and the patterns are shared by all calls.
 */
#include "VeltoKit/modules/MoneyNames.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/modules/MoneyAccount.h"

namespace velto::kit {

using icu::UnicodeString;

namespace {

// Indexed by the enum's numeric value, so the rows must stand in MoneyBrand's declaration order
// and a new brand needs its row at the same position. The first column must stay unique for
// moneyBrandFromRaw; labels may repeat, as PayPal's does.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> brandWords{{
    {"chase", "Chase"},
    {"discover", "Discover"},
    {"amex", "American Express"},
    {"paypal", "PayPal"},
    {"paypalBlack", "PayPal"},
    {"apple", "Apple"},
    {"lowes", "Lowe's"},
    {"homedepot", "The Home Depot"},
    {"chime", "Chime"},
    {"rocket", "Rocket Mortgage"},
    {"suffolk", "Suffolk Credit Union"},
    {"capitalone", "Capital One"},
    {"generic", "Account"},
}};

// The fixed patterns, compiled once; a compiled pattern is shared safely, each use makes its own matcher.
struct NamePatterns {
    std::unique_ptr<icu::RegexPattern> apple, lowe;
    std::unique_ptr<icu::RegexPattern> manual, onlyCreditCard, trailingCard, accountWord, spaces, onlyMarks, kindOnly;
    std::unique_ptr<icu::RegexPattern> reference, shortDate, maskedNumber;

    static const NamePatterns& shared() {
        // Built on first use; the language runs this initialization once even when several threads
        // arrive together.
        static const NamePatterns patterns;
        return patterns;
    }

private:
    NamePatterns() {
        const uint32_t word = UREGEX_UWORD, anyCase = UREGEX_UWORD | UREGEX_CASE_INSENSITIVE;
        // No case flag here or on the next pattern: moneyBrand passes text already in lower case.
        // The word boundaries keep "pineapple" from matching.
        apple = compile(u"\\bapple\\b", word);
        // By Unicode word rules "lowe's" is a single word with no boundary after the "e", so the
        // ending must be part of the pattern. "lowe", "lowes" and "lowe's" match, "lowell"
        // doesn't.
        lowe = compile(u"\\blowe('?s)?\\b", word);
        manual = compile(u"\\(manual\\)", anyCase);
        onlyCreditCard = compile(u"^\\s*credit card\\s*$", anyCase);
        trailingCard = compile(u"\\s+card\\s*$", anyCase);
        accountWord = compile(u"\\baccount\\b", anyCase);
        spaces = compile(u"\\s{2,}", word);
        // This pattern and the next have no anchors because they are used through matchesWhole.
        onlyMarks = compile(u"[*\u2022\u00B7\\d\\s]+", word);
        kindOnly = compile(u"(checking|savings|credit|debit|cashback debit)", anyCase);
        reference = compile(u"\\b(transaction#?|ref|id|web id|ppd id|conf)\\s*[:#]?\\s*[\\w-]+", anyCase);
        shortDate = compile(u"\\b\\d{2}\\/\\d{2}\\b", word);
        maskedNumber = compile(u"\\.{3}\\d{3,}", word);
    }
    static std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern, uint32_t flags) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> out(icu::RegexPattern::compile(UnicodeString(pattern), flags, where, status));
        // A pattern that fails to compile becomes null, which the helpers below take as no match
        // or unchanged text, so one rule drops out and the others still work.
        return U_SUCCESS(status) ? std::move(out) : nullptr;
    }
};

UnicodeString unicode(std::string_view text) {
    return UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}
std::string utf8(const UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}
// Takes a copy because toLower changes its string in place. The root locale keeps brand matching
// independent of the device's language: Turkish rules would turn the "I" of "CHIME" into a dotless
// one and "chime" would no longer be found.
UnicodeString lower(UnicodeString text, const icu::Locale& locale = icu::Locale::getRoot()) {
    return std::move(text.toLower(locale));
}
UnicodeString upper(UnicodeString text) { return std::move(text.toUpper(icu::Locale::getRoot())); }

bool finds(const icu::RegexPattern* pattern, const UnicodeString& text) {
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to the text without copying it, so the text must outlive it; here it
    // lasts for the whole call. Any engine error counts as no match.
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
    return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}
bool matchesWhole(const icu::RegexPattern* pattern, const UnicodeString& text) {
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
    return U_SUCCESS(status) && m->matches(status) && U_SUCCESS(status);
}
// Every match replaced, left to right; the text as it was when the engine gives up.
UnicodeString replaced(const icu::RegexPattern* pattern, const UnicodeString& text, const UnicodeString& with) {
    if (!pattern) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
    if (U_FAILURE(status)) return text;
    // ICU gives "$" and "\" a special meaning in the replacement. The callers pass only a space or
    // nothing; other text would need escaping.
    UnicodeString out = m->replaceAll(with, status);
    return U_SUCCESS(status) ? out : text;
}
UnicodeString removed(const icu::RegexPattern* pattern, const UnicodeString& text) {
    return replaced(pattern, text, UnicodeString());
}

// Spaces and tabs at both ends, not line breaks.
UnicodeString trimmedBlanks(const UnicodeString& text) {
    int32_t start = 0, end = text.length();
    // Every blank is in the basic plane, so one unit is one character here.
    while (start < end && platform::isBlank(text[start])) ++start;
    while (end > start && platform::isBlank(text[end - 1])) --end;
    return UnicodeString(text, start, end - start);
}

// Lower case, then each word's first character upper case, the small joining words kept lower.
UnicodeString titleWords(const UnicodeString& text) {
    UnicodeString low = lower(text), out;
    bool first = true;
    int32_t i = 0;
    while (i < low.length()) {
        int32_t end = low.indexOf(u' ', i);
        if (end < 0) end = low.length();
        if (end > i) {
            UnicodeString w(low, i, end - i);
            if (!first) out.append(u' ');
            // "BANK OF THE WEST" becomes "Bank of the West", while a leading "THE" becomes "The"
            // because the first word is always capitalized. Empty stretches between spaces are
            // skipped, so runs of spaces shrink to one.
            if (first || (w != u"of" && w != u"and" && w != u"the" && w != u"for")) {
                // Steps by a whole character, which may take two UTF-16 units, so a surrogate pair
                // isn't cut in half.
                int32_t head = w.moveIndex32(0, 1);
                w = upper(UnicodeString(w, 0, head)) + UnicodeString(w, head);
            }
            out.append(w);
            first = false;
        }
        i = end + 1;
    }
    return out;
}

bool hasLetter(const UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        if (u_isalpha(text.char32At(i))) return true;
    return false;
}

// Only the text is lowered, so the word must be given in lower case.
bool containsFolded(const UnicodeString& text, const char16_t* word) {
    return lower(text, icu::Locale::getDefault()).indexOf(UnicodeString(word)) >= 0;
}

}  // namespace

std::string_view rawValue(MoneyBrand brand) { return brandWords[static_cast<size_t>(brand)].first; }
std::string_view label(MoneyBrand brand) { return brandWords[static_cast<size_t>(brand)].second; }

// Exact and case-sensitive. An unknown word gives nullopt, not generic, so a caller can tell it
// from a stored "generic".
std::optional<MoneyBrand> moneyBrandFromRaw(std::string_view raw) {
    for (size_t i = 0; i < brandWords.size(); ++i)
        if (brandWords[i].first == raw) return static_cast<MoneyBrand>(i);
    return std::nullopt;
}

// The first hit wins, so the order of the tests is part of the result: "Apple Card" held at Chase
// is apple. Apple and Lowe's are sought as whole words in the name alone, the rest as plain
// substrings of the name and institution together.
MoneyBrand moneyBrand(std::string_view name, const std::optional<std::string>& institution) {
    const auto& p = NamePatterns::shared();
    UnicodeString n = lower(unicode(name));
    // The space keeps a word from forming across the join: "Pay" with "Pal" doesn't read as
    // "paypal".
    UnicodeString c = n + u" " + (institution ? lower(unicode(*institution)) : UnicodeString());
    auto has = [&](const char16_t* word) { return c.indexOf(UnicodeString(word)) >= 0; };
    // Both patterns hold their word as it is: text without it can't match, and most names lack it.
    if (n.indexOf(u"apple") >= 0 && finds(p.apple.get(), n)) return MoneyBrand::apple;
    if (n.indexOf(u"lowe") >= 0 && finds(p.lowe.get(), n)) return MoneyBrand::lowes;
    if (has(u"home depot")) return MoneyBrand::homedepot;
    // The institution can make it PayPal, but only the name can make it the Mastercard variant.
    if (has(u"paypal")) return n.indexOf(u"mastercard") >= 0 ? MoneyBrand::paypalBlack : MoneyBrand::paypal;
    if (has(u"american express") || has(u"amex")) return MoneyBrand::amex;
    if (has(u"discover")) return MoneyBrand::discover;
    if (has(u"chase")) return MoneyBrand::chase;
    if (has(u"chime")) return MoneyBrand::chime;
    if (has(u"rocket")) return MoneyBrand::rocket;
    if (has(u"suffolk")) return MoneyBrand::suffolk;
    if (has(u"capital one")) return MoneyBrand::capitalone;
    return MoneyBrand::generic;
}

namespace MoneyNames {

// "CHASE FREEDOM CARD" loses " CARD", is then all capitals and ends as "Chase Freedom"; "Credit
// Card" at Chase is emptied and ends as "Chase".
std::string friendly(std::string_view name, const std::optional<std::string>& institution) {
    const auto& p = NamePatterns::shared();
    // Chosen from the raw name, before the cleaning below can remove words.
    const MoneyBrand brand = moneyBrand(name, institution);
    const std::string brandLabel(label(brand));
    UnicodeString s = unicode(name);
    // These marks go first, since one after a final "Card" would keep the trailing-card pattern
    // from matching.
    s.findAndReplace(u"\u00AE", u"");
    s.findAndReplace(u"\u2122", u"");
    // A pattern that needs a mark the name lacks isn't run: most names have none, and a run copies the name.
    if (s.indexOf(u'(') >= 0) s = removed(p.manual.get(), s);
    // The order matters: were the trailing "card" cut first, a bare "Credit Card" would leave
    // "Credit" and never reach the empty case.
    for (const auto* pattern : {p.onlyCreditCard.get(), p.trailingCard.get(), p.accountWord.get()}) s = removed(pattern, s);
    // Removing a word from the middle leaves two spaces: "Chase Account Plus" needs this to become
    // "Chase Plus".
    s = trimmedBlanks(replaced(p.spaces.get(), s, u" "));
    // Nothing but bullets, stars, digits or spaces, such as "**** 1234", tells a reader nothing,
    // so the brand stands in.
    if (s.isEmpty() || matchesWhole(p.onlyMarks.get(), s)) return brandLabel;
    // Only names without any lower-case letters are recased; mixed case is kept as it came.
    if (s == upper(s)) s = titleWords(s);
    // Must come before the kind test, or a plain "Checking" would become "Account checking".
    if (brand == MoneyBrand::generic) return utf8(s);
    if (matchesWhole(p.kindOnly.get(), s)) {
        // "Checking" at Chase becomes "Chase checking"; for The Home Depot the article is dropped,
        // giving "Home Depot credit".
        std::string out = brandLabel + " " + utf8(lower(s));
        return out.starts_with("The ") ? out.substr(4) : out;
    }
    switch (brand) {
        // Looks at the raw name because the trailing "card" is already gone from `s`.
        case MoneyBrand::apple: return containsFolded(unicode(name), u"apple card") ? "Apple Card" : utf8(s);
        case MoneyBrand::homedepot: return "Home Depot";
        case MoneyBrand::suffolk:
            if (containsFolded(s, u"checking")) return "Suffolk checking";
            if (containsFolded(s, u"savings")) return "Suffolk savings";
            return utf8(s);
        case MoneyBrand::discover: return containsFolded(s, u"debit") ? "Discover debit" : utf8(s);
        // Only the bare name gets "balance"; "PayPal Savings Plus" stays as it is.
        case MoneyBrand::paypal: return lower(s) == u"paypal" ? "PayPal balance" : utf8(s);
        default: return utf8(s);
    }
}

std::string shortName(std::string_view name, const std::optional<std::string>& institution,
                      const std::optional<std::string>& mask) {
    std::string out = friendly(name, institution);
    // Tests presence, not content: a mask that is present but empty still adds the dots.
    if (mask) out += " \u00B7\u00B7\u00B7" + *mask;
    return out;
}

// "CORNER CAFE 03/14 ...9921" loses the date and the masked number, then the spare spaces, and
// ends as "Corner Cafe".
std::string tidy(std::string_view name) {
    const auto& p = NamePatterns::shared();
    UnicodeString t = unicode(name);
    t = removed(p.reference.get(), t);
    // As in `friendly`: the date needs its slash, the masked number its three dots.
    if (t.indexOf(u'/') >= 0) t = removed(p.shortDate.get(), t);
    if (t.indexOf(u"...") >= 0) t = removed(p.maskedNumber.get(), t);
    t = trimmedBlanks(replaced(p.spaces.get(), t, u" "));
    // Text without letters also equals its upper case, hence the second test. Unlike titleWords,
    // ICU's title casing capitalizes joining words too: "HOUSE OF PIES" gives "House Of Pies".
    if (t == upper(t) && hasLetter(t)) t.toTitle(nullptr, icu::Locale::getRoot());
    // When the stripping took everything, the name comes back untouched rather than blank.
    if (t.isEmpty()) return std::string(name);
    return utf8(t);
}

std::string emoji(std::string_view category) {
    // Keys must be in lower case and without outer blanks, as the lookup brings the category to
    // that form and then compares whole strings: " Gas " finds "gas", but "food" doesn't find
    // "food & drink".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 21> table{{
        {"shopping", "\U0001F6CD\uFE0F"},
        {"home", "\U0001F3E0"},
        {"services", "\U0001F9F0"},
        {"food & drink", "\U0001F354"},
        {"bills & utilities", "\U0001F4A1"},
        {"fees", "\U0001F4B8"},
        {"personal care", "\U0001F488"},
        {"medical", "\U0001FA7A"},
        {"entertainment", "\U0001F3AC"},
        {"travel", "\u2708\uFE0F"},
        {"transportation", "\U0001F697"},
        {"gas", "\u26FD"},
        {"groceries", "\U0001F6D2"},
        {"income", "\U0001F4B0"},
        {"transfer", "\U0001F501"},
        {"loan payment", "\U0001F3E6"},
        {"insurance", "\U0001F6E1\uFE0F"},
        {"subscriptions", "\U0001F4FA"},
        {"education", "\U0001F393"},
        {"gifts", "\U0001F381"},
        {"pets", "\U0001F43E"},
    }};
    const std::string key = utf8(lower(unicode(platform::trimBlanks(category))));
    for (const auto& [name, mark] : table)
        if (name == key) return std::string(mark);
    // Any category outside the table, an empty one included, shares this mark.
    return "\U0001F9FE";
}

}  // namespace MoneyNames

// Nothing is cached here: each call works the answer out again from the current name and
// institution, and friendlyName determines the brand once more inside friendly.
MoneyBrand MoneyAccount::brand() const { return moneyBrand(name, institution); }
std::string MoneyAccount::friendlyName() const { return MoneyNames::friendly(name, institution); }
MoneyBrand MoneyBill::brand() const { return moneyBrand(name, institution); }
std::string MoneyBill::friendlyName() const { return MoneyNames::friendly(name, institution); }

}  // namespace velto::kit
