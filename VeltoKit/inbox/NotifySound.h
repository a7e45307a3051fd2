#pragma once
// Which kind of alert a sound is for, the sound the user chose for it (stored as a hub setting), and
// the delivered notifications to withdraw.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/notifications/Notifications.h"

namespace velto::kit {

struct HubSettings;
struct InboxAlert;

class NotifySound;

class SoundKind {
public:
    enum Value { question, approval, failure, report };
    constexpr SoundKind(Value v) : value_(v) {}

    static std::optional<SoundKind> fromRaw(std::string_view text);
    // "question"/"ask", "approval", "failed", "reply"/"handback"/"note"; none for any other word.
    static std::optional<SoundKind> ofAlertKind(const std::optional<std::string>& word);
    static const std::vector<SoundKind>& allCases();

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view help() const;
    std::string_view symbol() const;
    std::string settingKey() const;  // "sounds." + text
    NotifySound defaultSound() const;
    constexpr Value value() const { return value_; }
    bool operator==(const SoundKind&) const = default;

private:
    Value value_;
};

class NotifySound {
public:
    enum Value { system, none, question, kalimba, lowTone, bell, softDing, chimes, confirm };
    constexpr NotifySound(Value v) : value_(v) {}

    static std::optional<NotifySound> fromRaw(std::string_view text);
    static const std::vector<NotifySound>& allCases();
    // The saved text when it names a sound, else the kind's default.
    static NotifySound saved(const std::optional<std::string>& text, SoundKind kind);
    // The hub-scope setting of the kind; its default without settings or a readable value.
    static NotifySound choice(SoundKind kind, const HubSettings* settings);
    // The kind's default, then system and none, then the rest in case order.
    static std::vector<NotifySound> order(SoundKind kind);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    // "Velto-<text>.caf"; none for system and none.
    std::optional<std::string> fileName() const;
    // How a payload names it: none for silence, "default", or the file name.
    std::optional<std::string> payloadValue() const;
    // The platform's sound: silence, the default, or the file among the app's resources.
    platform::NotificationSound notificationSound() const;
    constexpr Value value() const { return value_; }
    bool operator==(const NotifySound&) const = default;

private:
    Value value_;
};

// An inbox alert's sound by its key: "review:" reports, "ask:" asks, anything else wants an approval.
SoundKind soundKind(const InboxAlert& alert);

// One delivered notification, read from its payload.
struct DeliveredAlert {
    std::string id;
    std::optional<std::string> key;
    std::optional<std::string> message;
    std::optional<std::string> chatID;  // never empty

    static DeliveredAlert of(std::string id, const nlohmann::json& userInfo);
    bool operator==(const DeliveredAlert&) const = default;
};

namespace NotifyWithdraw {
inline constexpr std::string_view chatMessage = "chat:";
// The texts of a push's "withdraw" list; empty unless it is a list of texts.
std::set<std::string> keys(const nlohmann::json& userInfo);
// The ids to remove, in delivered order: named keys, chat alerts of the chat being read, and alerts of
// messages that no longer wait.
std::vector<std::string> ids(const std::vector<DeliveredAlert>& delivered, const std::set<std::string>& named,
                             const std::optional<std::set<std::string>>& waiting,
                             const std::optional<std::string>& reading);
}  // namespace NotifyWithdraw

}  // namespace velto::kit
