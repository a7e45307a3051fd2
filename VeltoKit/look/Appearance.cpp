/*
 * Gives the looks a user can pick their ids, titles and summaries, and works out the small texts
 * drawn with them. Each style is a number that indexes its table: a saved id is searched for to
 * get the number, and the number then finds the words again. An id that is missing or unknown
 * falls back to the standard style, so reading a saved choice always gives a usable one.
 */
#include "VeltoKit/look/Appearance.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {
namespace {

struct Words {
    std::string_view id, title, summary;
};

// Rows in these three tables must stand in the order of their style's Value, because find() turns
// a row's position into the value and id(), title() and summary() index with it. A row put in the
// middle without a matching value would shift the words of those after it.
constexpr Words orbs[] = {
    {"mark", "Mark", "The bot's mark in light inside a glass ball; it melts into a swirl while the bot works"},
    {"silk", "Silk", "Slow silk threads inside a glass ball that speed up while the bot works"},
    {"plasma", "Plasma sphere", "A glass sphere with plasma turning inside, a bright rim and thin flames of light leaving it"},
    {"swirl", "Swirl", "A ball of light with a slow swirl inside a glassy edge, and wisps rising off it"},
    {"bright", "Bright swirl", "The swirl sharper and brighter, with veins of light and longer wisps"},
    {"liquid", "Liquid glass", "A smooth drop of liquid glass in the bot's colour, with a soft drift inside"},
    {"glass", "Glass", "A smooth glossy ball in the bot's colour, still"},
    {"avatar", "Photo or letter", "A round frame with the bot's first letter"},
};
constexpr Words pages[] = {
    {"glass", "Glass tiles", "Small see-through tiles, four to a row: name, one line, status and percent"},
    {"rows", "Rows", "One line per project with a thin progress bar, easy to scan when the list is long"},
    {"compact", "Compact grid", "Tiny tiles, six to a row, with only the name, status and percent"},
};
constexpr Words lives[] = {
    {"quiet", "Quiet dots", "Just the status word, and a small dot on a bot that is asking"},
    {"glow", "Soft glow", "The working bot and its tile give off a gentle light, and the word glows"},
    {"rings", "Rings and bars", "A ring turns around a working bot, and little bars move beside the word"},
    {"pill", "Pill with time", "A small pill that says Working or Asking, and for how long when that is known"},
};

// Compares ids exactly, case included, and turns the row's position into the style: "silk" is in
// row 1, so it gives value 1.
template <class T, std::size_t N>
std::optional<T> find(const Words (&table)[N], std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].id == raw) return T(static_cast<typename T::Value>(i));
    return std::nullopt;
}

}  // namespace

std::optional<OrbStyle> OrbStyle::fromRaw(std::string_view raw) { return find<OrbStyle>(orbs, raw); }
// Covers both ways a saved choice can fail: nothing was saved, or the saved id is no longer in the
// table.
OrbStyle OrbStyle::fromSaved(const std::optional<std::string>& saved) {
    return saved ? fromRaw(*saved).value_or(standard) : standard;
}
std::string_view OrbStyle::id() const { return orbs[value_].id; }
std::string_view OrbStyle::title() const { return orbs[value_].title; }
std::string_view OrbStyle::summary() const { return orbs[value_].summary; }
bool OrbStyle::isMoving() const { return value_ != glass && value_ != avatar; }

// The first letter or number of the name in upper case, with its marks, or "?" when there is none.
// Emoji, spaces and signs before it are passed over: "- codex" gives "C".
std::string OrbStyle::letter(std::string_view name) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The root locale is used here and for the upper case below, so the result doesn't change with
    // the device's language; under Turkish rules "i" would become a dotted capital.
    std::unique_ptr<icu::BreakIterator> chars(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return "?";
    chars->setText(s);
    // Characters as a person counts them: a letter keeps its marks.
    for (int32_t start = chars->first(), end = chars->next(); end != icu::BreakIterator::DONE;
         start = end, end = chars->next()) {
        // The breaks are offsets into the UTF-16 text, and a character may take more than one
        // unit. Only its first code point decides whether it counts, while the cut from start to
        // end keeps the rest, such as an accent stored separately.
        UChar32 c = s.char32At(start);
        const int8_t type = u_charType(c);
        if (!u_isalpha(c) && type != U_DECIMAL_DIGIT_NUMBER && type != U_LETTER_NUMBER && type != U_OTHER_NUMBER) continue;
        icu::UnicodeString first = s.tempSubString(start, end - start);
        // Upper case can be longer than the source: "ß" becomes "SS", so the result isn't always
        // one character.
        first.toUpper(icu::Locale::getRoot());
        std::string out;
        first.toUTF8String(out);
        return out;
    }
    return "?";
}

std::optional<PagesStyle> PagesStyle::fromRaw(std::string_view raw) { return find<PagesStyle>(pages, raw); }
PagesStyle PagesStyle::fromSaved(const std::optional<std::string>& saved) {
    return saved ? fromRaw(*saved).value_or(standard) : standard;
}
std::string_view PagesStyle::id() const { return pages[value_].id; }
std::string_view PagesStyle::title() const { return pages[value_].title; }
std::string_view PagesStyle::summary() const { return pages[value_].summary; }
// Only the two tile styles have a minimum; rows return nothing, so callers have to handle that
// case.
std::optional<double> PagesStyle::tileMinimum() const {
    if (value_ == glass) return 210;
    if (value_ == compact) return 128;
    return std::nullopt;
}

std::optional<LiveStyle> LiveStyle::fromRaw(std::string_view raw) { return find<LiveStyle>(lives, raw); }
LiveStyle LiveStyle::fromSaved(const std::optional<std::string>& saved) {
    return saved ? fromRaw(*saved).value_or(standard) : standard;
}
std::string_view LiveStyle::id() const { return lives[value_].id; }
std::string_view LiveStyle::title() const { return lives[value_].title; }
std::string_view LiveStyle::summary() const { return lives[value_].summary; }

// Without a time the word stands alone, even when the short form is asked for, so the pill still
// has its word. With one, the short form shows just the time, and the long form puts a middle dot
// between word and time.
std::string LiveStyle::pillWords(std::string_view word, std::optional<double> seconds, bool isShort) {
    if (!seconds) return std::string(word);
    if (isShort) return shortWorkTime(*seconds);
    return std::string(word) + " \u00B7 " + shortWorkTime(*seconds);
}

}  // namespace velto::kit
