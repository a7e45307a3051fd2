#pragma once
// How one notification can be answered without opening an app: which hub record it answers (an
// approval, an inbox question, a chat's request during a run), the options offered and whether a typed
// reply is allowed. Carried by inbox alerts and notification payloads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/notifications/Notifications.h"

namespace velto::kit {

struct InboxRow;

// One button of a notification.
struct NotifyAction {
    enum class Style { plain, approve, deny, text };  // text: takes typed words
    std::string id;
    std::string title;
    Style style = Style::plain;
    bool operator==(const NotifyAction&) const = default;
};

// The hub action one pressed button sends, and the words shown once the hub took it.
struct NotifyCall {
    std::string action;
    std::map<std::string, std::string> input;
    std::string done;
    bool operator==(const NotifyCall&) const = default;
};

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

    // The buttons to offer: approve and deny, or up to four options and a typed reply.
    std::vector<NotifyAction> actions() const;
    // The category to register the notification under.
    std::string category() const;
    // None when the press can't be answered (unknown action, missing field, blank reply, bad index).
    std::optional<NotifyCall> call(std::string_view actionID, const std::optional<std::string>& text) const;
    // The JSON form, for a notification's payload.
    platform::json::Ordered userInfo() const;
    // The category with this answer's buttons, to register with the platform.
    platform::NotificationCategory notificationCategory() const;

    bool operator==(const NotifyAnswer&) const = default;
};

// How an inbox row can be answered from a notification: "approval:" and "ask:" rows only.
std::optional<NotifyAnswer> notifyAnswer(const InboxRow& row);

namespace NotifyCategory {
inline constexpr const char* approve = "approve";
inline constexpr const char* yesNo = "yesno";
inline constexpr const char* yesNoReply = "yesno.reply";
inline constexpr const char* reply = "reply";
inline constexpr const char* askPrefix = "ask.";
inline constexpr const char* replyAction = "reply";
inline constexpr const char* approveAction = "approve";
inline constexpr const char* denyAction = "deny";
inline constexpr std::int64_t mostOptions = 4;

std::string optionAction(std::int64_t index);
// "velto://inbox/" and the message, escaped as a path ("/" kept); none for an empty message.
std::optional<std::string> link(std::string_view message);
// The message a link names: scheme "velto" and host "inbox" exactly as written, a non-empty path that
// decodes to no control character.
std::optional<std::string> message(std::string_view address);
}  // namespace NotifyCategory

}  // namespace velto::kit
