#pragma once
// How a fuzz input drives the inbox's text rules, shared by the fuzz target and the test that replays the
// inputs it found: the bytes as a chat message's text, a chat of one line per line, an item's subject
// and preview, and typed words. Valid UTF-8 in gives valid UTF-8 out; a first line is one line of at most
// its limit in characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/mail/ItemReplyRules.h"
#include "VeltoKit/mail/MailItem.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runInboxInput(const std::uint8_t* data, std::size_t size) {
    using Rules = kit::ItemReplyRules;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const bool valid = platform::isValidUtf8(raw);

    const std::string words = Rules::wordsOf(raw);
    if (valid && !platform::isValidUtf8(words)) return "words that aren't UTF-8";
    if (words.size() > raw.size()) return "words longer than their text";
    for (int max : {0, 1, 7, 140}) {
        const std::string line = Rules::firstLine(raw, max);
        if (line.find('\n') != std::string::npos) return "a first line with a line break";
        if (valid && !platform::isValidUtf8(line)) return "a first line that isn't UTF-8";
        if (valid && platform::graphemeCount(line) > static_cast<std::size_t>(max < 1 ? 1 : max))
            return "a first line past its limit";
    }

    std::vector<kit::ReplyLine> lines;
    std::size_t start = 0;
    for (int n = 0; start <= raw.size() && n < 64; ++n) {
        auto end = raw.find('\n', start);
        if (end == std::string::npos) end = raw.size();
        lines.emplace_back("m" + std::to_string(n), n % 3 != 1, raw.substr(start, end - start),
                           kit::MessageStatus::fromRaw(raw.substr(start, end - start)), platform::Date{double(n)},
                           n % 5 == 4 ? std::optional<std::string>("Sam") : std::nullopt);
        start = end + 1;
    }
    const auto spoken = Rules::spokenIn(lines, platform::Date{1});
    if (spoken.size() > lines.size()) return "more words than messages";
    for (const auto& s : spoken)
        if (s.words.empty()) return "empty words found";
    const std::vector<kit::ReplySaid> said{{"a", raw, kit::ReplySaid::Phase::sent, std::nullopt},
                                           {"b", words, kit::ReplySaid::Phase::sent, std::nullopt}};
    const auto spokes = Rules::spokes(said, lines, std::nullopt, false, std::nullopt, kit::SavedAnswer{raw, platform::Date{2}});
    if (spokes.size() > spoken.size() + 1 + said.size() + 1) return "more spokes than words";

    kit::MailItem item;
    item.key = "k";
    item.place = static_cast<kit::MailItem::Place>(size % 4);
    item.from = raw;
    item.subject = raw;
    item.preview = words;
    const std::vector<kit::MailItem::NamedBot> bots{{kit::BotID::fromRaw("a"), "A"},
                                                    {kit::BotID::fromRaw("w"), words.substr(0, 8)}};
    (void)item.sender(std::nullopt, bots);
    if (!item.say().takesWords()) return "an item with nowhere to say anything";
    if (valid && !platform::isValidUtf8(item.about())) return "about that isn't UTF-8";
    return {};
}

}  // namespace velto::fuzz
