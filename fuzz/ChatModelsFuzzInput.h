#pragma once
// How a fuzz input drives the chat models' readers of outside text, shared by the fuzz target and the
// test that replays the inputs it found. The bytes go, as they came, through the local address scan, the
// typed browser address, the settings file's projects folder, the quiet-hour texts and the picture
// marks; repaired to UTF-8 they stream, in cuts the first byte picks, as a reply into a message model.
// Promises: addresses found are local http(s) ones; typed addresses have a
// scheme a browser opens; a question is never silenced; a text without "![" keeps its marks; the model's
// live and final answers read as the whole text does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/chat/AlertRules.h"
#include "VeltoKit/chat/LocalAddresses.h"
#include "VeltoKit/chat/MessageModel.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/feeds/PictureMarks.h"

namespace velto::fuzz {

// Where a text holds the bytes a JSON string escapes (control characters, quotes, backslashes), found
// once for all its chunks with the byte-table scan, so the harness's own loop looks at those bytes alone.
inline std::vector<std::size_t> escapedBytes(std::string_view text) {
    static constexpr platform::ByteSet escaped = platform::ByteSet().add(0x00, 0x1f).add("\"\\");
    std::vector<std::size_t> at;
    for (std::size_t i = escaped.find(text, 0); i != std::string_view::npos; i = escaped.find(text, i + 1)) at.push_back(i);
    return at;
}

// A text chunk as the hub writes it: the bytes [from, to) of `text`, whose escaped bytes are listed from
// `next` on. Its text is valid UTF-8, so only quotes, backslashes and control characters are escaped;
// the runs between them are copied whole.
inline std::string chunkText(std::string_view text, std::size_t from, std::size_t to, const std::vector<std::size_t>& escapes,
                             std::size_t& next) {
    std::string out = R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")";
    out.reserve(out.size() + (to - from) + (to - from) / 8 + 4);
    for (; next < escapes.size() && escapes[next] < to; ++next) {
        const std::size_t i = escapes[next];
        const auto c = static_cast<unsigned char>(text[i]);
        out.append(text, from, i - from);
        if (c < 0x20) out += {'\\', 'u', '0', '0', platform::hexDigit(c >> 4), platform::hexDigit(c)};
        else out += {'\\', static_cast<char>(c)};
        from = i + 1;
    }
    out.append(text, from, to - from);
    out += R"("}})";
    return out;
}

inline std::string runChatModelsInput(const std::uint8_t* data, std::size_t size) {
    using namespace kit;
    if (size == 0) return {};
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    for (const platform::Url& url : localAddresses(raw)) {
        const std::string& host = url.host();
        if (url.scheme() != "http" && url.scheme() != "https") return "a local address of another scheme";
        if (host != "localhost" && !host.ends_with(".localhost") && host != "127.0.0.1" && host != "[::1]")
            return "a local address of another host: " + host;
    }
    if (const auto typed = browserAddress(raw)) {
        const std::string& s = typed->scheme();
        if (s != "http" && s != "https" && s != "file" && s != "about") return "a typed address of scheme " + s;
    }
    if (const auto folder = projectsFolderIn(raw); folder && folder->empty()) return "an empty projects folder";

    {
        const auto cut = raw.find('\n');
        HubSettings settings;
        for (const auto& [key, value] : {std::pair{"alerts.quiet", std::string("true")},
                                         std::pair{"alerts.quietFrom", std::string(raw.substr(0, std::min<std::size_t>(cut, 64)))},
                                         std::pair{"alerts.quietTo", std::string(cut == std::string_view::npos ? "" : raw.substr(cut + 1, 64))}}) {
            HubSetting s;
            s.key = key;
            s.value = value;
            s.scope = "hub";
            settings.settings.push_back(std::move(s));
        }
        const AlertRules rules{settings, std::nullopt};
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar utc(icu::TimeZone::getGMT()->clone(), icu::Locale("en_US"), status);
        if (U_SUCCESS(status)) {
            for (int minute : {0, 7 * 60, 22 * 60, 23 * 60 + 59}) {
                const auto now = platform::Date::fromUnix(1797465600.0 + minute * 60);
                (void)rules.decide(AlertRules::Kind::of(AlertRules::Kind::Case::reply), false, "", now, utc);
                if (rules.decide(AlertRules::Kind::of(AlertRules::Kind::Case::question), false, "", now, utc) !=
                    AlertRules::Decision::sound)
                    return "a question silenced by quiet hours";
            }
        }
    }

    const std::string marksKept = PictureMarks::removing(raw);
    if (raw.find("![") == std::string_view::npos && marksKept != raw) return "a text without marks that changed";

    // The reply, in cuts that end where a character does, as the hub's chunks do.
    const std::string text = platform::utf8WithReplacement(raw.substr(1));
    // At most about 64 cuts: until the state's message and the model's copy share their updates, each
    // take copies all of them.
    const std::size_t step = std::max<std::size_t>(data[0] % 48 + 1, text.size() / 64 + 1);
    auto cache = std::make_shared<WorkLogCache>(400);
    Message m;
    m.id = "m1";
    m.chatId = "c1";
    m.role = Message::Role::bot;
    m.status = MessageStatus::running();
    MessageModel model(m, cache);
    const std::vector<std::size_t> escapes = escapedBytes(text);
    std::size_t nextEscape = 0;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = std::min(text.size(), from + step);
        while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
        const std::string_view piece = std::string_view(text).substr(from, to - from);
        auto update = platform::json::decodeWith<AcpUpdate>(chunkText(text, from, to, escapes, nextEscape),
                                                            [](const platform::json::Obj& o) { return AcpUpdate::read(o); });
        from = to;
        if (!update) return "a chunk that doesn't read";
        model.letWordsGo();
        m.text += piece;
        m.updates.push_back(std::move(update).value());
        model.take(m);
        (void)model.parts();
    }
    // The whole text read afresh once: the growing note is that text unless the log says otherwise.
    const std::vector<ReplyBlock> whole = replyBlocks(m.text);
    const ReplyParts live = model.parts();
    const auto& items = live.log.items;
    if (!items.empty()) {
        if (const auto* note = items.back().as<WorkItem::Note>()) {
            if (!live.answering) return "a growing note not answering";
            if (live.answer.blocks() != (note->text == m.text ? whole : replyBlocks(note->text)))
                return "a live answer that differs from its text's";
        }
    }
    m.status = MessageStatus::done();
    model.take(m);
    if (model.parts().answer.blocks() != whole) return "a final answer that differs from its text's";
    return {};
}

}  // namespace velto::fuzz
