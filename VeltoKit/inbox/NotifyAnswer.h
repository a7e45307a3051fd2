#pragma once
// How one notification can be answered without opening an app: which hub record it answers (an
// approval, an inbox question, a chat's request during a run), the options offered and whether a typed
// reply is allowed. Carried by inbox alerts and notification payloads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct NotifyAnswer {
    class Kind {
    public:
        enum Value { approval, ask, chat };
        constexpr Kind(Value v) : value_(v) {}

        // None for any text but the three names.
        static std::optional<Kind> fromRaw(std::string_view text);
        std::string_view rawValue() const;
        constexpr Value value() const { return value_; }
        bool operator==(const Kind&) const = default;

    private:
        Value value_;
    };

    Kind type;
    std::optional<std::string> approvalId;
    std::optional<std::string> askId;
    std::optional<std::vector<std::string>> options;
    std::optional<bool> reply;
    std::optional<std::string> chatId;
    std::optional<std::string> requestId;
    std::optional<std::string> allow;
    std::optional<std::string> deny;

    // "type" must be a kind's name; a present key of the wrong type fails, a null counts as absent.
    static NotifyAnswer read(const platform::json::Obj& o);
    // Absent fields left out.
    platform::json::Ordered toJson() const;

    bool operator==(const NotifyAnswer&) const = default;
};

}  // namespace velto::kit
