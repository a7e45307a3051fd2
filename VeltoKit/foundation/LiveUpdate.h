#pragma once
// One more session update of a running reply, placed by its index; only ever read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/AcpUpdate.h"

namespace velto::kit {

class LiveUpdate {
public:
    enum class Placing { append, alreadyHeld, missing };

    const std::string& chatId() const { return chatId_; }
    const std::string& messageId() const { return messageId_; }
    int64_t index() const { return index_; }
    const AcpUpdate& update() const { return update_; }

    // Where this update goes on a message holding `held` updates: appended when it comes next,
    // ignored when already held, and a gap means the chat must be loaded again.
    Placing place(size_t held) const;

    static LiveUpdate read(const platform::json::Obj& o);
    bool operator==(const LiveUpdate&) const = default;

private:
    LiveUpdate(std::string chatId, std::string messageId, int64_t index, AcpUpdate update)
        : chatId_(std::move(chatId)), messageId_(std::move(messageId)), index_(index), update_(std::move(update)) {}

    std::string chatId_;
    std::string messageId_;
    int64_t index_;
    AcpUpdate update_;
};

}  // namespace velto::kit
