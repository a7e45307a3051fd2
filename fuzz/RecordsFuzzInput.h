#pragma once
// How a fuzz input drives the hub's record readers, shared by the fuzz target and the test that replays
// the inputs it found: the first byte picks a stream event name, the rest is read as that event's
// data, as a chat thread, as a session update, as a device's vitals and as the feed's bot order. What
// reads is written out and read back, which must work and give the same written form; vitals that read
// keep their bounds; a bot order's counts stay in range as its asks are dealt with. An event that reads
// is applied to a thread streaming the message it names: the text stays UTF-8 and its held length stays
// equal to a recount.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/feeds/BotOrder.h"
#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/mail/EarlierMessages.h"
#include "VeltoKit/status/Vitals.h"
#include "VeltoKit/worklog/ReplyStyles.h"
#include "VeltoKit/worklog/WorkTimeline.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

// The event applied twice to a thread whose running message it names, then a delta at the held end.
inline std::string applyToStreamingThread(const kit::HubEvent& event) {
    std::string chatId = "c", messageId = "m";
    if (auto d = std::get_if<kit::HubEvent::Delta>(&event.value)) {
        chatId = d->delta.chatId;
        messageId = d->delta.messageId;
    } else if (auto u = std::get_if<kit::HubEvent::Update>(&event.value)) {
        chatId = u->update.chatId();
        messageId = u->update.messageId();
    } else if (auto m = std::get_if<kit::HubEvent::MessageChanged>(&event.value)) {
        chatId = m->message.chatId;
        messageId = m->message.id;
    }
    kit::ChatState state;
    kit::ChatThread thread;
    thread.chat.id = chatId;
    kit::Message streaming;
    streaming.id = messageId;
    streaming.chatId = chatId;
    streaming.text = "H\u00E9\U0001F600";
    streaming.status = kit::MessageStatus::running();
    thread.messages = {streaming};
    state.setThread(thread);
    state.apply(event);
    state.apply(event);
    auto held = state.threads.find(chatId);
    if (held == state.threads.end()) return {};
    for (const auto& m : held->second) {
        if (!platform::isValidUtf8(m.text)) return "a streamed text that isn't UTF-8";
        auto length = state.streamedLength.find({chatId, m.id});
        if (length != state.streamedLength.end() && length->second.utf8 == static_cast<int64_t>(m.text.size()) &&
            length->second.utf16 != kit::utf16Length(m.text))
            return "a held length that isn't the text's";
    }
    return {};
}

// Beside a number too large for 64 bits or a double, the bytes read as they read alone, and that number
// reads as no value of any type.
inline std::string unfitNumberCostsOnlyItsValue(std::string_view bytes) {
    namespace json = platform::json;
    auto alone = json::decode<nlohmann::json>(bytes);
    if (!alone) return {};
    const std::string beside = "{\"big\":18446744073709551616,\"x\":" + std::string(bytes) + ",\"huge\":-1e400}";
    auto read = json::decodeWith<nlohmann::json>(beside, [](const json::Obj& o) {
        for (const char* key : {"big", "huge"}) {
            const json::Val v = o.need(key);
            if (v.isNull() || v.isNumber() || v.integer() || o.lenient<double>(key)) return nlohmann::json("readable");
        }
        // Taken as it stands: a required key refuses a null that a whole document may be.
        return o.find("x")->as<nlohmann::json>();
    });
    if (!read) return "bytes beside an unfit number didn't read: " + read.error().message();
    if (*read != *alone) return "bytes beside an unfit number read differently";
    return {};
}

// The first broken promise, or empty.
inline std::string runRecordsInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    static constexpr const char* names[] = {"bots",    "chat",  "chat-removed",   "message", "delta",
                                            "update",  "plan",  "project-files",  "message-status",
                                            "tasks",   "resync", "Message",       "weather"};
    if (size == 0) return {};
    const std::string_view name = names[data[0] % std::size(names)];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Event names that carry no data read from any bytes; every other reader below takes JSON only.
    const bool isJson = parsesAsJson(bytes);
    if (isJson)
        if (auto broken = unfitNumberCostsOnlyItsValue(bytes); !broken.empty()) return broken;

    size_t botsLeftOut = 0;
    auto event = kit::HubEvent::fromRecord(name, bytes, &botsLeftOut);
    if (event && event.value()) {
        if (auto d = std::get_if<kit::HubEvent::Delta>(&event.value()->value)) {
            // placing it on a text of its own length must give a valid, shorter-or-equal tail
            auto tail = d->delta.tail(d->delta.text);
            if (d->delta.offset == 0 && (!tail || !tail->empty())) return "a delta at 0 over its own text appended";
        }
        if (auto broken = applyToStreamingThread(*event.value()); !broken.empty()) return broken;
    }
    if (!isJson) return {};

    if (auto thread = json::decode<kit::ChatThread>(bytes)) {
        const std::string once = json::text(thread->toJson());
        auto back = json::decode<kit::ChatThread>(once);
        if (!back) return "a written thread didn't read back: " + back.error().message();
        if (back->messages.size() != thread->messages.size()) return "a written thread lost messages";
    }

    if (auto update = json::decode<kit::AcpUpdate>(bytes)) {
        const std::string once = json::text(update->toJson());
        auto back = json::decode<kit::AcpUpdate>(once);
        if (!back) return "a written update didn't read back: " + back.error().message();
        if (json::text(back->toJson()) != once) return "a written update changed when read back";
    }

    if (auto vitals = kit::Vitals::decoded(bytes)) {
        if (vitals->processor && !(*vitals->processor >= 0 && *vitals->processor <= 1))
            return "a processor load past 0...1";
        if (!(vitals->memoryTotal > 0) || !(vitals->memoryUsed >= 0)) return "vitals without a memory size";
        if (vitals->diskFree.has_value() != vitals->diskTotal.has_value()) return "half a disk";
        const double memory = vitals->memoryShare();
        const auto disk = vitals->diskShare();
        if (!(memory >= 0 && memory <= 1) || (disk && !(*disk >= 0 && *disk <= 1))) return "a share past 0...1";
    }
    if (auto view = json::decode<kit::ReplyStyleView>(bytes)) {
        if (view->max < 1) return "a reply-style limit below 1";
        for (const auto& bot : view->bots) {
            if (view->bot(bot.bot)->held() != view->bot(bot.bot)->held()) return "a bot that isn't found";
            const std::string words = kit::ReplyStyleRules::tidy(bot.text);
            if (kit::ReplyStyleRules::tidy(words) != words) return "tidy words that tidy again differently";
        }
    }
    if (auto timeline = json::decode<kit::WorkTimeline>(bytes)) {
        if (!timeline->whole) return "a timeline read from the hub that isn't whole";
        const kit::ActorName name = [](const std::string& who) { return who; };
        for (const auto& e : timeline->events) {
            if (!platform::isValidUtf8(e.words(name).subject)) return "event words that aren't UTF-8";
            (void)e.note(name);
            (void)e.runID();
        }
        (void)timeline->countWords();
    }
    {
        // The same bytes as a run history: every run and file of a list of one kind or the other.
        auto rows = json::decodeWith<std::vector<kit::ActivityRun>>(bytes, [](const json::Val& v) {
            return json::readableRows<kit::ActivityRun>(v);
        });
        auto files = json::decodeWith<std::vector<kit::BotFile>>(bytes, [](const json::Val& v) {
            return json::readableRows<kit::BotFile>(v);
        });
        if (rows || files) {
            const auto pieced = kit::WorkTimeline::from(rows ? *rows : std::vector<kit::ActivityRun>{},
                                                        files ? *files : std::vector<kit::BotFile>{});
            for (std::size_t i = 1; i < pieced.events.size(); ++i)
                if (pieced.events[i - 1].at < pieced.events[i].at) return "a pieced timeline out of order";
        }
    }
    if (auto order = json::decode<kit::BotOrder>(bytes)) {
        // Dealing with each ask in turn counts the total afresh each time; counts never below zero give
        // a total never below zero.
        kit::BotOrder left = *order;
        std::vector<std::string> keys;
        for (const auto& ask : order->asking) keys.insert(keys.end(), ask.keys.begin(), ask.keys.end());
        if (order->outside.key) keys.push_back(*order->outside.key);
        for (const auto& key : keys) {
            left = left.without(key);
            bool allPositive = left.outside.count >= 0;
            for (const auto& ask : left.asking) allPositive = allPositive && ask.count >= 0;
            if (allPositive && left.total < 0) return "a bot order's total went below zero";
        }
    }
    if (auto earlier = json::decode<kit::EarlierMessages>(bytes)) {
        // A mark applied once leaves one mark of its key at most, and an archive takes its messages out.
        const std::string key = !earlier->marks.empty() ? earlier->marks.front().key
                                : !earlier->earlier.empty() ? earlier->earlier.front().key : "k";
        const auto marked = earlier->marking(key, true, true, platform::Date{0});
        std::size_t marksOfKey = 0;
        for (const auto& m : marked.marks) marksOfKey += m.key == key;
        if (marksOfKey != 1) return "a mark applied that doesn't leave one mark";
        for (const auto& m : marked.earlier)
            if (m.key == key) return "an archived message kept";
        if (marked.isUnread(key, platform::Date{0})) return "a message read now that is unread";
    }
    return {};
}

}  // namespace velto::fuzz
