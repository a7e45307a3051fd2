/*
 * Builds the records that the chat tests feed to the models, and pins the ICU locale where a test
 * depends on it. Plain records are filled field by field; those with more parts are read from
 * minimal JSON, so their remaining fields get the reader's own defaults. A failed read therefore
 * shows up in the test that asked for the record.
 */
#pragma once
// Small chats, messages and events for the chat state's tests.

#include <string>

#include <unicode/locid.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit::test {

// The time is in seconds on platform::Date's own scale and is used for both creation and change;
// the title follows from the id, as in "Chat a".
inline Chat chatAt(std::string id, double at, BotID bot = BotID::claude()) {
    Chat c;
    c.id = std::move(id);
    c.bot = std::move(bot);
    c.title = "Chat " + c.id;
    c.createdAt = platform::Date{at};
    c.updatedAt = platform::Date{at};
    return c;
}

inline Message message(std::string id, std::string chat, std::string text = "",
                       MessageStatus status = MessageStatus::done()) {
    Message m;
    m.id = std::move(id);
    m.chatId = std::move(chat);
    m.text = std::move(text);
    m.status = std::move(status);
    return m;
}

inline Bot namedBot(BotID id, std::string name) {
    // The id and name in the JSON are there for the reader and are overwritten below.
    Bot b = velto::test::mustRead<Bot>(R"({"id":"hermes","name":"","machine":"studio","online":false})");
    b.id = std::move(id);
    b.name = std::move(name);
    return b;
}

inline AcpUpdate acp(const std::string& json) { return velto::test::mustRead<AcpUpdate>(json); }

inline HubEvent deltaEvent(std::string chat, std::string id, int64_t offset, std::string text) {
    return HubEvent{HubEvent::Delta{TextDelta{std::move(chat), std::move(id), offset, std::move(text)}}};
}

// The chat and message ids are pasted into the JSON unescaped, so they must not contain quotes or
// backslashes.
inline HubEvent updateEvent(const std::string& chat, const std::string& id, int64_t index) {
    return HubEvent{HubEvent::Update{velto::test::mustRead<LiveUpdate>(
        R"({"chatId":")" + chat + R"(","messageId":")" + id + R"(","index":)" + std::to_string(index) +
        R"(,"update":{"sessionUpdate":"plan"}})")}};
}

// The process's default locale for one test.
class PinnedLocale {
public:
    // The old default is copied before the new one is set. The default is shared by the whole
    // process, so pins must not overlap between threads, and nested ones must end in reverse
    // order.
    explicit PinnedLocale(const char* name) : saved_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~PinnedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

// The ids of records, in order.
template <class T>
std::vector<std::string> ids(const std::vector<T>& list) {
    std::vector<std::string> out;
    for (const auto& x : list) out.push_back(x.id());
    return out;
}
// Chat and Message keep their id in a field, not behind a method, so they need overloads of their
// own; these are chosen over the template.
inline std::vector<std::string> ids(const std::vector<Chat>& list) {
    std::vector<std::string> out;
    for (const auto& x : list) out.push_back(x.id);
    return out;
}
inline std::vector<std::string> ids(const std::vector<Message>& list) {
    std::vector<std::string> out;
    for (const auto& x : list) out.push_back(x.id);
    return out;
}

}  // namespace velto::kit::test
