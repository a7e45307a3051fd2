#pragma once
// A chat's live card, shown by a device while a bot works on one run: the fixed part (which chat, run
// and bot, since when) and the changing part (phase, one line, maybe a question with two answers).

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

struct ChatCardAttributes {
    enum class Phase { working, needsYou, done, failed, stopped };

    struct Ask {
        std::string requestId;
        std::string allow;
        std::string deny;

        static Ask read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Ask&) const = default;
    };

    struct ContentState {
        Phase phase = Phase::working;
        std::string line;
        std::optional<Ask> ask;

        // A phase word this build doesn't know reads as working; a phase that is no text fails.
        static ContentState read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const ContentState&) const = default;
    };

    std::string chatId;
    std::string runId;
    BotID bot;
    std::string botName;
    std::optional<std::string> botSymbol;
    std::optional<std::string> botColor;
    double startedAt = 0;  // seconds since 1970

    static std::string_view rawValue(Phase phase);

    platform::Date startDate() const { return platform::Date::fromUnix(startedAt); }
    // velto://chat/ and the chat id as one escaped path segment, so an id holding "/" or "?" can't point
    // elsewhere; none when that is no address.
    std::optional<std::string> link() const;
    // The chat id of a velto://chat/<id> address (scheme and host exactly so); none for anything else.
    static std::optional<std::string> chatID(std::string_view address);

    static ChatCardAttributes read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ChatCardAttributes&) const = default;
};

}  // namespace velto::kit
