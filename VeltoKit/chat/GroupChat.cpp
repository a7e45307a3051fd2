/*
 * Holds the rules for the size of a group of bots and for mentioning its members in a text. While
 * a message is typed, mentionQuery finds the unfinished handle, suggestions lists the members it
 * fits, and inserting puts the chosen one in its place; mentions finds the finished ones. Nothing
 * is stored between calls, and shown names come from the caller's function.
 */
#include "VeltoKit/chat/GroupChat.h"

#include <algorithm>
#include <map>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit::GroupChat {

namespace {

icu::UnicodeString utf16(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// ICU's UTF-8 macros give a negative value for malformed bytes, which therefore don't count as
// white space.
bool isSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

}  // namespace

bool canStart(const std::vector<BotID>& chosen) {
    if (chosen.size() < fewest || chosen.size() > most) return false;
    // Each bot is compared with those after it; the size check above limits this to 15 pairs.
    for (size_t i = 0; i < chosen.size(); ++i)
        if (std::find(chosen.begin() + static_cast<std::ptrdiff_t>(i) + 1, chosen.end(), chosen[i]) != chosen.end())
            return false;
    return true;
}

bool canAdd(const std::vector<BotID>& to) { return to.size() < most; }

bool canRemove(const std::vector<BotID>& from) { return from.size() > fewest; }

std::vector<BotID> toggled(const BotID& bot, const std::vector<BotID>& chosen) {
    std::vector<BotID> out = chosen;
    if (auto at = std::find(out.begin(), out.end(), bot); at != out.end()) {
        out.erase(at);
    } else if (out.size() < most) {
        out.push_back(bot);
    }
    return out;
}

std::string names(const std::vector<BotID>& of, const Name& name) {
    std::string out;
    for (const auto& bot : of) {
        // Compares addresses, not ids, so a bot listed twice still gets its separator.
        if (&bot != &of.front()) out += ", ";
        out += name(bot);
    }
    return out;
}

std::string title(std::string_view given, const std::vector<BotID>& members, const Name& name) {
    std::string_view trimmed = platform::trimWhitespace(given);
    if (!trimmed.empty()) return std::string(trimmed);
    return names(members, name);
}

std::string handle(std::string_view name) {
    std::string out;
    const auto* s = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // Copies the original bytes instead of encoding the character again, so malformed ones
        // pass through unchanged. "Big Bot" becomes "BigBot".
        if (!isSpace(c)) out.append(name.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
    return out;
}

std::optional<std::string> mentionQuery(std::string_view text) {
    const size_t at = text.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    if (at > 0) {
        const auto* s = reinterpret_cast<const uint8_t*>(text.data());
        int32_t before = static_cast<int32_t>(at);
        UChar32 c;
        U8_PREV(s, 0, before, c);
        // An at sign inside a word, as in "me@host", starts no mention.
        if (!isSpace(c)) return std::nullopt;
    }
    std::string_view query = text.substr(at + 1);
    // A handle loses nothing but white space, so an equal length proves there was none: "@bo"
    // gives "bo", while "@bot hi" gives none.
    if (handle(query).size() != query.size()) return std::nullopt;
    return std::string(query);
}

std::vector<BotID> suggestions(std::string_view query, const std::vector<BotID>& members, const Name& name) {
    const std::string q = platform::lowercased(query);
    if (q.empty()) return members;
    std::vector<BotID> out;
    for (const auto& bot : members) {
        const std::string shown = name(bot);
        // For a bot shown as "Big Bot", "bigb" fits the handle and "big b" the shown name.
        if (platform::lowercased(handle(shown)).starts_with(q) || platform::lowercased(shown).starts_with(q) || platform::lowercased(bot.rawValue()).starts_with(q))
            out.push_back(bot);
    }
    return out;
}

std::string inserting(const BotID& bot, std::string_view text, const Name& name) {
    // Built by appends: g++ 12 warns of a bound it can't see on "@" + a temporary.
    std::string mention = "@";
    mention += handle(name(bot));
    mention += ' ';
    // "hi @bo" becomes "hi @BigBot ". The space at the end closes the mention, so mentionQuery
    // finds none in the result.
    if (mentionQuery(text)) return std::string(text.substr(0, text.rfind('@'))) + mention;
    return std::string(text) + mention;
}

std::vector<Mention> mentions(std::string_view text, const std::vector<BotID>& members, const Name& name) {
    if (text.find('@') == std::string_view::npos) return {};
    std::map<std::string, BotID> lookup;
    for (const auto& bot : members) {
        // The first entry of a key wins, so a handle that two members share means the earlier one.
        lookup.try_emplace(platform::lowercased(bot.rawValue()), bot);
        lookup.try_emplace(platform::lowercased(handle(name(bot))), bot);
    }
    // Ranges count UTF-16 units, so the scan runs on a UTF-16 copy; a character outside the basic
    // plane counts as two.
    const icu::UnicodeString units = utf16(text);
    const int32_t n = units.length();
    std::vector<Mention> out;
    for (int32_t i = 0; i < n;) {
        if (units.charAt(i) != u'@') {
            ++i;
            continue;
        }
        if (i > 0) {
            const char16_t before = units.charAt(i - 1);
            const bool opens = before == u'(' || before == u'[' || before == u'{' || before == u'"' || before == u'\'';
            // A surrogate is let through, so a mention may directly follow an emoji made of a
            // pair.
            if (!opens && !U16_IS_SURROGATE(before) && !u_isUWhiteSpace(before)) {
                ++i;
                continue;
            }
        }
        int32_t end = i + 1;
        while (end < n) {
            const char16_t unit = units.charAt(end);
            if (U16_IS_SURROGATE(unit)) break;
            if (!u_isalnum(unit) && unit != u'-' && unit != u'.' && unit != u'_') break;
            ++end;
        }
        while (end > i + 1 && (units.charAt(end - 1) == u'-' || units.charAt(end - 1) == u'.')) --end;
        // In "hi @bot." the scan stops at 8 and the trim steps back to 7, giving start 3 and
        // length 4.
        if (end > i + 1) {
            std::string key;
            // The root locale keeps the lowering free of language rules such as the Turkish
            // dotless i. The whole key must match, so "@bots" doesn't mention "bot".
            units.tempSubString(i + 1, end - i - 1).toLower(icu::Locale::getRoot()).toUTF8String(key);
            if (auto found = lookup.find(key); found != lookup.end()) {
                out.push_back(Mention{{i, end - i}, found->second});
                i = end;
                continue;
            }
        }
        ++i;
    }
    return out;
}

}  // namespace velto::kit::GroupChat
