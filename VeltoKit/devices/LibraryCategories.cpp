#include "VeltoKit/devices/LibraryCategories.h"

#include <memory>
#include <set>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace velto::kit {

namespace {

// Every word of the table compiled once, in table order: a word with an optional plural ending, between
// two characters that are no ASCII lower-case letter or digit.
struct CategoryPatterns {
    struct Entry {
        const LibraryCategories::Category* category;
        std::unique_ptr<icu::RegexPattern> pattern;
    };
    std::vector<Entry> entries;

    static const CategoryPatterns& shared() {
        static const CategoryPatterns patterns;
        return patterns;
    }

private:
    CategoryPatterns() {
        for (const auto& category : LibraryCategories::all())
            for (const auto& word : category.words) {
                const std::string text = "[^a-z0-9]" + word + "(?:s|es)?[^a-z0-9]";
                UErrorCode status = U_ZERO_ERROR;
                UParseError where;
                std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
                    icu::UnicodeString::fromUTF8(text), 0, where, status));
                entries.push_back(Entry{&category, U_SUCCESS(status) ? std::move(p) : nullptr});
            }
    }
};

icu::UnicodeString categoryLower(std::string_view text) {
    icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return std::move(wide.toLower(icu::Locale::getRoot()));
}

const LibraryCategories::Category* firstCategoryIn(const icu::UnicodeString& text) {
    for (const auto& entry : CategoryPatterns::shared().entries) {
        if (!entry.pattern) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(entry.pattern->matcher(text, status));
        if (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status)) return entry.category;
    }
    return nullptr;
}

}  // namespace

const std::vector<LibraryCategories::Category>& LibraryCategories::all() {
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
    for (const std::string* text : {&inName, &inBoth})
        if (const auto* found = firstCategoryIn(categoryLower(*text))) return found->title;
    return std::string(other);
}

std::vector<std::string> LibraryCategories::categoryOrder(const std::vector<std::string>& titles) {
    const std::set<std::string> given(titles.begin(), titles.end());
    std::vector<std::string> out;
    for (const auto& title : order())
        if (given.contains(title)) out.push_back(title);
    return out;
}

}  // namespace velto::kit
