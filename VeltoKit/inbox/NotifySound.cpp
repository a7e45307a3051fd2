/*
 * Finds the sound for an alert and picks the delivered notifications to take back. Two constant
 * tables hold the texts of the kinds and the sounds, and the enum values index them directly. A
 * choice runs from alert to kind, from kind to its hub setting, and from there to a file name, a
 * payload word or a platform sound; the kind's default steps in where the setting gives nothing
 * readable. The withdrawing half reads payloads without failing on odd ones, then compares them
 * with what is named, waiting or being read.
 */
#include "VeltoKit/inbox/NotifySound.h"

#include <nlohmann/json.hpp>

#include "VeltoKit/foundation/HubSettings.h"
#include "VeltoKit/inbox/InboxAlert.h"

namespace velto::kit {

namespace {

struct KindFacts {
    std::string_view text, title, help, symbol;
    NotifySound::Value sound;
};
// Rows must stand in the order of SoundKind::Value, because value_ is the index: failure is 2 and
// reads the third row. A new kind needs its row at the matching place and a higher bound in
// fromRaw.
constexpr KindFacts kindFacts[] = {
    {"question", "Question", "A bot asks you something.", "questionmark.bubble.fill", NotifySound::question},
    {"approval", "Approval", "A bot wants your OK.", "hand.raised.fill", NotifySound::kalimba},
    {"failure", "Failure", "A reply or routine ends with a problem.", "exclamationmark.bubble.fill",
     NotifySound::lowTone},
    {"report", "Finished report", "A reply, report or handed-back task is ready.", "checkmark.bubble.fill",
     NotifySound::bell},
};

struct SoundFacts {
    std::string_view text, title;
};
// Indexed by NotifySound::Value, so the order must match here too. The text is both the stored
// setting and part of the file name: chimes is saved as "chimerun" and plays "Velto-chimerun.caf".
// After a renaming, choices saved under the old text fall back to the kind's default.
constexpr SoundFacts soundFacts[] = {
    {"default", "Default"}, {"none", "None"},        {"question", "Question"},  {"kalimba", "Kalimba"},
    {"lowtone", "Low note"}, {"bell", "Bell"},       {"softding", "Soft ding"}, {"chimerun", "Chimes"},
    {"confirm", "Confirm"},
};

// substr shortens the count to what is there, so a text shorter than the prefix just compares
// unequal.
bool beginsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::optional<std::string> payloadText(const nlohmann::json& info, const char* key) {
    if (!info.is_object()) return std::nullopt;
    auto it = info.find(key);
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<SoundKind> SoundKind::fromRaw(std::string_view text) {
    for (int i = 0; i < 4; ++i)
        if (kindFacts[i].text == text) return SoundKind(static_cast<Value>(i));
    return std::nullopt;
}

// These words are not the raw values: "failed" gives failure here, while fromRaw knows that kind
// as "failure".
std::optional<SoundKind> SoundKind::ofAlertKind(const std::optional<std::string>& word) {
    if (!word) return std::nullopt;
    if (*word == "question" || *word == "ask") return SoundKind(question);
    if (*word == "approval") return SoundKind(approval);
    if (*word == "failed") return SoundKind(failure);
    if (*word == "reply" || *word == "handback" || *word == "note") return SoundKind(report);
    return std::nullopt;
}

const std::vector<SoundKind>& SoundKind::allCases() {
    static const std::vector<SoundKind> all{question, approval, failure, report};
    return all;
}

std::string_view SoundKind::rawValue() const { return kindFacts[value_].text; }
std::string_view SoundKind::title() const { return kindFacts[value_].title; }
std::string_view SoundKind::help() const { return kindFacts[value_].help; }
std::string_view SoundKind::symbol() const { return kindFacts[value_].symbol; }
std::string SoundKind::settingKey() const { return "sounds." + std::string(rawValue()); }
NotifySound SoundKind::defaultSound() const { return NotifySound(kindFacts[value_].sound); }

std::optional<NotifySound> NotifySound::fromRaw(std::string_view text) {
    for (int i = 0; i < 9; ++i)
        if (soundFacts[i].text == text) return NotifySound(static_cast<Value>(i));
    return std::nullopt;
}

const std::vector<NotifySound>& NotifySound::allCases() {
    static const std::vector<NotifySound> all{system, none, question, kalimba, lowTone, bell, softDing, chimes, confirm};
    return all;
}

NotifySound NotifySound::saved(const std::optional<std::string>& text, SoundKind kind) {
    if (text)
        if (auto sound = fromRaw(*text)) return *sound;
    return kind.defaultSound();
}

NotifySound NotifySound::choice(SoundKind kind, const HubSettings* settings) {
    if (!settings) return kind.defaultSound();
    const HubSetting* setting = settings->setting(kind.settingKey(), "hub");
    if (!setting) return kind.defaultSound();
    return saved(setting->value, kind);
}

std::vector<NotifySound> NotifySound::order(SoundKind kind) {
    const NotifySound first = kind.defaultSound();
    std::vector<NotifySound> out{first};
    // The comparisons with `first` keep the default from being listed twice. For approval the list
    // is kalimba, system, none, question, lowTone and so on, nine entries in all.
    for (NotifySound s : {NotifySound(system), NotifySound(none)})
        if (s != first) out.push_back(s);
    for (NotifySound s : allCases())
        if (s != first && s.value() != system && s.value() != none) out.push_back(s);
    return out;
}

std::string_view NotifySound::rawValue() const { return soundFacts[value_].text; }
std::string_view NotifySound::title() const { return soundFacts[value_].title; }

std::optional<std::string> NotifySound::fileName() const {
    if (value_ == system || value_ == none) return std::nullopt;
    return "Velto-" + std::string(rawValue()) + ".caf";
}

std::optional<std::string> NotifySound::payloadValue() const {
    if (value_ == none) return std::nullopt;
    if (value_ == system) return std::string("default");
    return fileName();
}

platform::NotificationSound NotifySound::notificationSound() const {
    if (value_ == none) return platform::NotificationSound::silent();
    if (value_ == system) return platform::NotificationSound::standard();
    // The two values without a file have returned above, so fileName holds a name here.
    return platform::NotificationSound::named(*fileName());
}

SoundKind soundKind(const InboxAlert& alert) {
    if (beginsWith(alert.key, "review:")) return SoundKind::report;
    if (beginsWith(alert.key, "ask:")) return SoundKind::question;
    return SoundKind::approval;
}

DeliveredAlert DeliveredAlert::of(std::string id, const nlohmann::json& info) {
    DeliveredAlert out{std::move(id), payloadText(info, "key"), payloadText(info, "message"), payloadText(info, "chatId")};
    // An empty chat id would count as present and hide the chat named in the message; as none, it
    // lets NotifyWithdraw::ids fall back to that one.
    if (out.chatID && out.chatID->empty()) out.chatID.reset();
    return out;
}

namespace NotifyWithdraw {

std::set<std::string> keys(const nlohmann::json& info) {
    if (!info.is_object()) return {};
    auto it = info.find("withdraw");
    if (it == info.end() || !it->is_array()) return {};
    std::set<std::string> out;
    for (const auto& v : *it) {
        // A single entry that isn't a text voids the whole list: ["a", 3] gives no keys, not just
        // "a".
        if (!v.is_string()) return {};
        out.insert(v.get<std::string>());
    }
    return out;
}

// Each alert is settled by the first rule that applies, so its id is added at most once. No
// `waiting` means the waiting messages aren't known, and message alerts stay; an empty set means
// that none wait, and they all go.
std::vector<std::string> ids(const std::vector<DeliveredAlert>& delivered, const std::set<std::string>& named,
                             const std::optional<std::set<std::string>>& waiting,
                             const std::optional<std::string>& reading) {
    std::vector<std::string> out;
    for (const DeliveredAlert& a : delivered) {
        if (a.key && named.contains(*a.key)) {
            out.push_back(a.id);
            continue;
        }
        // An alert without a message is treated as a chat alert and never tested against
        // `waiting`.
        if (!a.message || beginsWith(*a.message, chatMessage)) {
            if (!reading) continue;
            std::optional<std::string> chat = a.chatID;
            // The payload's own chat id comes first. Without it, "chat:abc" gives "abc"; the
            // prefix was checked above, so the cut stays within the text.
            if (!chat && a.message) chat = a.message->substr(chatMessage.size());
            if (chat && *chat == *reading) out.push_back(a.id);
            continue;
        }
        if (!waiting) continue;
        if (!waiting->contains(*a.message)) out.push_back(a.id);
    }
    return out;
}

}  // namespace NotifyWithdraw

}  // namespace velto::kit
