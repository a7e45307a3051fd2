#pragma once
// The state of the work behind a message: an open set of words that keeps unfamiliar ones.

#include <functional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

class MessageStatus {
public:
    enum class Case { waiting, running, done, failed, stopped, unknown };

    static MessageStatus waiting() { return MessageStatus(Case::waiting, {}); }
    static MessageStatus running() { return MessageStatus(Case::running, {}); }
    static MessageStatus done() { return MessageStatus(Case::done, {}); }
    static MessageStatus failed() { return MessageStatus(Case::failed, {}); }
    static MessageStatus stopped() { return MessageStatus(Case::stopped, {}); }
    static MessageStatus unknown(std::string text) { return MessageStatus(Case::unknown, std::move(text)); }

    // Never fails: an exact, case-sensitive match of a known word, else unknown with the text.
    static MessageStatus fromRaw(std::string_view text);

    Case kind() const { return case_; }
    std::string rawValue() const;
    // Waiting and running; an unknown word is never open.
    bool isOpen() const { return case_ == Case::waiting || case_ == Case::running; }

    static MessageStatus read(const platform::json::Val& v);

    bool operator==(const MessageStatus&) const = default;

private:
    MessageStatus(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;
};

}  // namespace velto::kit

// Feeds the case's position and, for unknown, the text.
template <>
struct std::hash<velto::kit::MessageStatus> {
    size_t operator()(const velto::kit::MessageStatus& s) const noexcept {
        size_t h = static_cast<size_t>(s.kind());
        if (s.kind() == velto::kit::MessageStatus::Case::unknown) h = h * 31 + std::hash<std::string>{}(s.rawValue());
        return h;
    }
};
