#pragma once
// The send preview of an approval, the lines the screens show for automatic approvals, and the small
// memory of an item the program picked by itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/status/StatusRows.h"

namespace velto::kit {

class HubAPI;

struct ApprovalSendPreview {
    std::string text;
    std::vector<std::string> recipients;
    std::vector<FeedDocument> documents;
    std::int64_t unavailableFiles = 0;

    static ApprovalSendPreview read(const platform::json::Obj& o);
    // "approval.preview": none when the hub has nothing to preview.
    static asio::awaitable<platform::Result<std::optional<ApprovalSendPreview>, HubFailure>> read(std::string approvalId,
                                                                                                  HubAPI& hub);
    bool operator==(const ApprovalSendPreview&) const = default;
};

// The text trimmed, or none when it says nothing (empty, "?" or "unknown" in any case).
std::optional<std::string> knownWords(std::string_view text);
// The pop-up's words without a leading "Allowed:".
std::optional<std::string> popupWords(const status::AutoAllowEntry& entry);
// The asking application's name: the last path component without ".app".
std::optional<std::string> askingApp(const status::AutoAllowEntry& entry);

struct ApprovalLine {
    std::vector<status::AutoAllowEntry> entries;

    // Each readable entry on a line of its own; each run of unreadable ones on one line.
    static std::vector<ApprovalLine> folding(const std::vector<status::AutoAllowEntry>& entries);

    std::optional<platform::Date> at() const;
    bool unreadable() const;
    std::string title() const;
    std::optional<std::string> apps() const;
    std::vector<std::string> buttons() const;

    bool operator==(const ApprovalLine&) const = default;
};

struct AutoPick {
    std::optional<std::string> key;

    void made(std::string picked) { key = std::move(picked); }
    void selectionChanged(const std::optional<std::string>& selection) {
        if (selection != key) key.reset();
    }
    bool shouldLetGo(const std::optional<std::string>& selection, bool beside) {
        if (beside || !key || !selection || *selection != *key) return false;
        key.reset();
        return true;
    }
    bool operator==(const AutoPick&) const = default;
};

}  // namespace velto::kit
