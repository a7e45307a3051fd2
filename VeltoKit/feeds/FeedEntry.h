#pragma once
// One thing in the feed that waits on the user: a question, an approval, a review, blocked work, a
// failure, a problem or anything else, with the hub's buttons, guidance, documents and draft.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/net/Url.h"
#include "VeltoKit/feeds/FeedButton.h"
#include "VeltoKit/feeds/ItemGuide.h"
#include "VeltoKit/feeds/ItemThread.h"
#include "VeltoKit/foundation/ApprovalMeans.h"
#include "VeltoKit/foundation/ApprovalScope.h"
#include "VeltoKit/inbox/InboxRow.h"

namespace velto::kit {

enum class FeedKind { question, approval, review, blocked, failed, problem, other };

inline constexpr std::array<FeedKind, 7> allFeedKinds{FeedKind::question, FeedKind::approval, FeedKind::review,
                                                      FeedKind::blocked,  FeedKind::failed,   FeedKind::problem,
                                                      FeedKind::other};
std::string_view rawValue(FeedKind kind);
// Exact match of the seven words, else none.
std::optional<FeedKind> feedKindFromRaw(std::string_view raw);
// Any text but the seven names reads as other.
FeedKind feedKind(std::string_view raw);
// The system symbol screens show for it.
std::string_view symbol(FeedKind kind);

struct FeedFrom {
    std::optional<std::string> bot;
    std::optional<std::string> botName;
    std::optional<std::string> project;
    std::optional<std::string> projectName;
    std::optional<std::string> chatId;
    std::optional<std::string> taskId;
    std::optional<std::string> stepId;
    std::optional<std::string> approvalId;
    std::optional<std::string> requestId;

    static FeedFrom read(const platform::json::Obj& o);
    bool operator==(const FeedFrom&) const = default;
};

// A document linked from an entry. Its url is only matched, never opened here.
struct FeedDocument {
    std::string label;
    std::string url;  // a path on the hub or a web address

    const std::string& id() const { return url; }
    // The lower-cased UUID of a hub attachment the url names, else none.
    std::optional<std::string> attachmentID() const;
    // An http(s) address without credentials whose path ends in ".pdf", any case.
    std::optional<platform::Url> webPDF() const;

    static FeedDocument read(const platform::json::Obj& o);
    bool operator==(const FeedDocument&) const = default;
};

struct FeedEntry {
    // A reply the hub prepared for the user to send.
    struct Draft {
        std::string body;
        std::int64_t unavailableFiles = 0;

        static Draft read(const platform::json::Obj& o);
        bool operator==(const Draft&) const = default;
    };

    std::string key;
    FeedKind kind = FeedKind::other;
    std::string why;
    std::optional<std::string> detail;
    std::optional<platform::Date> at;
    std::optional<std::string> chatId;
    std::optional<std::string> taskId;
    std::optional<std::string> project;
    FeedFrom from;
    std::vector<FeedButton> buttons;
    std::string exit;
    std::optional<platform::Date> snoozedUntil;
    std::string plain;  // the hub's plain line, else `why`
    std::string details;
    bool hubPlain = false;  // never on the wire
    std::optional<std::string> because;
    std::optional<ItemGuide> guide;
    std::optional<AskChat> askChat;
    std::optional<ItemThread> thread;
    std::vector<FeedEntry> items;
    std::optional<std::string> sender;
    std::optional<std::string> text;
    bool followUp = false;
    std::optional<std::string> chatTitle;
    bool bulk = false;
    std::optional<std::vector<ApprovalScope>> scopes;
    std::optional<ApprovalMeans> means;
    std::vector<FeedDocument> documents;
    std::optional<Draft> draft;
    bool multiSelect = false;

    // Sets `plain` and `hubPlain` from a plain line: none gives `why` and false, any text itself and true.
    void setPlain(std::optional<std::string> hubLine);

    // Fails only for a value that isn't an object or lacks a text key or why.
    static FeedEntry read(const platform::json::Obj& o);
    const std::string& id() const { return key; }
    // The entry's chat, else its origin's.
    std::optional<std::string> chat() const { return chatId ? chatId : from.chatId; }
    // A question, an approval, or a review of a draft: what a chat asks of the user.
    bool asks() const;

    bool isGroup() const;
    bool opensReview() const { return kind == FeedKind::approval || kind == FeedKind::review; }
    static bool isReviewKey(std::string_view key);
    // Whether a sender, text or chat title holds only white space and line breaks (or nothing), and so
    // reads as none.
    static bool isBlankText(std::string_view text);
    // The entry as the inbox's row; a blocked entry is the inbox's other.
    InboxRow row() const;
    // The first primary button.
    std::optional<FeedButton> press() const;
    // The buttons that send, in order.
    std::vector<FeedButton> actions() const;
    // The first button that opens.
    std::optional<FeedButton> opening() const;
    std::vector<FeedButton> groupButtons() const;

    bool operator==(const FeedEntry&) const = default;
};

}  // namespace velto::kit
