/*
 * Sorts library items into categories by looking for the table's words in their texts. The table
 * in all() is the single source: CategoryWords flattens it once into ICU strings, and order()
 * takes its titles from it. category() pads and lower-cases a text, then firstCategoryIn() tries
 * the words in table order and standsIn() decides whether one stands there as a word. The order of
 * the table is therefore also the order of priority.
 */
#include "VeltoKit/devices/LibraryCategories.h"

#include <set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velto::kit {

namespace {

// Every word of the table in table order, each found where it stands with an optional plural ending
// between two characters that are no ASCII lower-case letter or digit. Found with the library's search
// and a look at its neighbours: a pattern tried at every place of a long text cost the text's length
// for each word.
struct CategoryWords {
    struct Entry {
        // Points into the static table of all(), which is never changed after it is built, so the
        // pointer stays valid.
        const LibraryCategories::Category* category;
        icu::UnicodeString word;
    };
    std::vector<Entry> entries;

    static const CategoryWords& shared() {
        static const CategoryWords words;
        return words;
    }

private:
    CategoryWords() {
        for (const auto& category : LibraryCategories::all())
            for (const auto& word : category.words) entries.push_back(Entry{&category, icu::UnicodeString::fromUTF8(word)});
    }
};

icu::UnicodeString categoryLower(std::string_view text) {
    icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language; Turkish rules would
    // turn "I" into a dotless letter that matches no table word.
    return std::move(wide.toLower(icu::Locale::getRoot()));
}

// Half of a surrogate pair is neither a letter nor a digit, so a unit tells what its character is.
bool outsideWord(char16_t c) { return !((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')); }

bool standsIn(const icu::UnicodeString& text, const icu::UnicodeString& word) {
    const int32_t n = text.length();
    const int32_t m = word.length();
    if (m == 0) return false;
    const char16_t* units = text.getBuffer();
    // False at the very end of the text, so a word counts only with a character after it;
    // category() pads with spaces for this.
    auto endsAt = [&](int32_t at) { return at < n && outsideWord(units[at]); };
    // Starts at 1 because a match needs a character before it. After a rejected place the search
    // moves on by one unit, so a later occurrence still counts.
    for (int32_t at = text.indexOf(word, 1); at > 0; at = text.indexOf(word, at + 1)) {
        if (!outsideWord(units[at - 1])) continue;
        const int32_t after = at + m;
        // Accepts the bare word, then "s", then "es": "search" is found in "searches" but not in
        // "searching".
        if (endsAt(after) || (after < n && units[after] == u's' && endsAt(after + 1)) ||
            (after + 1 < n && units[after] == u'e' && units[after + 1] == u's' && endsAt(after + 2)))
            return true;
    }
    return false;
}

const LibraryCategories::Category* firstCategoryIn(const icu::UnicodeString& text) {
    for (const auto& entry : CategoryWords::shared().entries)
        if (standsIn(text, entry.word)) return entry.category;
    return nullptr;
}

}  // namespace

const std::vector<LibraryCategories::Category>& LibraryCategories::all() {
    // An earlier row wins whatever the order in the text: "page for home" goes to "Home and
    // media", since "home" is tried before "page".
    static const std::vector<Category> table{
        {"Money", {"money", "finance", "bank", "card", "credit", "budget", "payment", "bill"}},
        {"Home and media",
         {"tv", "television", "movie", "channel", "iptv", "house", "home", "breaker", "power", "print", "3d", "light"}},
        {"Pictures and video",
         {"image", "picture", "photo", "video", "audio", "music", "illustration", "wallpaper", "podcast", "whisper"}},
        {"Code and building",
         {"code", "git", "xcode", "swift", "build", "test", "debug", "repo", "refactor", "design", "ui", "frontend",
          "api"}},
        {"Web and research",
         {"web", "search", "browser", "research", "scrape", "crawl", "fetch", "page", "reddit", "docs"}},
        {"Computer and apps",
         {"mac", "screen", "click", "window", "app", "terminal", "gui", "driver", "permission"}},
        {"Messages and people", {"mail", "message", "chat", "email", "calendar", "contact", "sms", "slack"}},
        {"Files and notes", {"file", "pdf", "document", "note", "memory", "library", "spreadsheet", "slides"}},
    };
    return table;
}

const std::vector<std::string>& LibraryCategories::order() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> out;
        for (const auto& c : all()) out.push_back(c.title);
        out.emplace_back(other);
        return out;
    }();
    return titles;
}

std::string LibraryCategories::category(std::string_view name, std::string_view description) {
    const std::string inName = " " + std::string(name) + " ";
    const std::string inBoth = " " + std::string(name) + " " + std::string(description) + " ";
    // The name gets a full pass of its own first. "Git helper" described as "pays a bill" lands in
    // "Code and building", although "bill" comes earlier in the table.
    for (const std::string* text : {&inName, &inBoth})
        if (const auto* found = firstCategoryIn(categoryLower(*text))) return found->title;
    return std::string(other);
}

std::vector<std::string> LibraryCategories::categoryOrder(const std::vector<std::string>& titles) {
    const std::set<std::string> given(titles.begin(), titles.end());
    std::vector<std::string> out;
    // Walking order() instead of the given titles sorts them, and drops repeats and unknown ones.
    for (const auto& title : order())
        if (given.contains(title)) out.push_back(title);
    return out;
}

}  // namespace velto::kit
