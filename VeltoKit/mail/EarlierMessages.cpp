/*
 * Reads the hub's messages and marks, tells whether a message is unread and works out the lists
 * after a mark changes. Messages and marks are joined by key alone. EarlierMessages::marking only
 * computes a new value and sends nothing, while mark() sends the change to the hub and returns no
 * lists, so a caller that wants both has to do both.
 */
#include "VeltoKit/mail/EarlierMessages.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

namespace {

// Serves both directions, so each word is spelled once. The size is written out: a new kind needs
// the count raised too, and until it has a row rawValue gives "other" for it.
constexpr std::array<std::pair<MessageKind, std::string_view>, 4> messageKindWords{{{MessageKind::notice, "notice"},
                                                                                    {MessageKind::ask, "ask"},
                                                                                    {MessageKind::approval, "approval"},
                                                                                    {MessageKind::other, "other"}}};

// `latest`: a set mark takes the later of its old time and now, so a notice newer than the last reading
// is read once opened.
std::optional<platform::Date> newTime(std::optional<bool> set, const std::optional<platform::Date>& old,
                                      platform::Date now, bool latest) {
    if (!set) return old;
    if (!*set) return std::nullopt;
    if (!old) return now;
    // With an old time of 9:00 and now 11:00, a read mark moves to 11:00 and an archive mark stays
    // at 9:00. With an old time of 12:00 both stay at 12:00, so a read time never moves back.
    return latest ? std::max(*old, now) : *old;
}

}  // namespace

std::string_view rawValue(MessageKind kind) {
    for (const auto& [k, word] : messageKindWords)
        if (k == kind) return word;
    return "other";
}

std::optional<MessageKind> messageKindFromRaw(std::string_view text) {
    for (const auto& [k, word] : messageKindWords)
        if (word == text) return k;
    return std::nullopt;
}

// Returns a reference into this entry, so it must not be kept longer than the entry, nor taken
// from a temporary.
const std::string& MessageEntry::title() const { return plain && !plain->empty() ? *plain : subject; }

MessageEntry MessageEntry::read(const platform::json::Obj& o) {
    MessageEntry m;
    m.key = o.required<std::string>("key");
    // A missing kind becomes "", which no row matches, so it ends as `other` just like an unknown
    // word.
    m.kind = messageKindFromRaw(o.lenient<std::string>("kind", "")).value_or(MessageKind::other);
    m.from = o.lenient<std::string>("from", "");
    m.bot = o.lenient<std::string>("bot");
    m.project = o.lenient<std::string>("project");
    m.projectName = o.lenient<std::string>("projectName");
    m.subject = o.lenient<std::string>("subject", "");
    m.preview = o.lenient<std::string>("preview", "");
    m.body = o.lenient<std::string>("body", "");
    m.at = o.lenientTime("at");
    m.chatId = o.lenient<std::string>("chatId");
    m.result = o.lenient<std::string>("result");
    m.plain = o.lenient<std::string>("plain");
    m.details = o.lenient<std::string>("details");
    m.thread = o.lenient<ItemThread>("thread");
    return m;
}

InboxMark InboxMark::read(const platform::json::Obj& o) {
    return InboxMark{o.required<std::string>("key"), o.lenientTime("readAt"), o.lenientTime("archivedAt")};
}

EarlierMessages EarlierMessages::read(const platform::json::Obj& o) {
    return EarlierMessages{o.lenientList<MessageEntry>("earlier"), o.lenientList<InboxMark>("marks")};
}

bool EarlierMessages::isUnread(std::string_view key, const std::optional<platform::Date>& at) const {
    auto found = std::find_if(marks.begin(), marks.end(), [&](const InboxMark& m) { return m.key == key; });
    // A mark with only an archive time still leaves the message unread.
    if (found == marks.end() || !found->readAt) return true;
    if (!at) return false;
    // Strictly later: read at 10:00, a message of 10:00 is read and one of 10:01 is unread.
    return *at > *found->readAt;
}

EarlierMessages EarlierMessages::marking(std::string_view key, std::optional<bool> read,
                                         std::optional<bool> archived, platform::Date now) const {
    // If a key has several marks, the first one's times are used, as in isUnread, and the loop
    // below drops them all.
    auto old = std::find_if(marks.begin(), marks.end(), [&](const InboxMark& m) { return m.key == key; });
    const bool had = old != marks.end();
    const auto readAt = newTime(read, had ? old->readAt : std::nullopt, now, true);
    const auto archivedAt = newTime(archived, had ? old->archivedAt : std::nullopt, now, false);

    EarlierMessages out;
    out.marks.reserve(marks.size() + 1);
    for (const auto& m : marks)
        if (m.key != key) out.marks.push_back(m);
    // Clearing the only time leaves nothing to keep, so no mark is added and the message counts as
    // unread again.
    if (readAt || archivedAt) out.marks.push_back(InboxMark{std::string(key), readAt, archivedAt});
    // Tests the resulting time, not the `archived` argument, so changing just the read flag of an
    // archived key still leaves its messages out. Clearing the archive time copies `earlier` as it
    // stands and doesn't bring back messages taken out before.
    if (archivedAt) {
        out.earlier.reserve(earlier.size());
        for (const auto& m : earlier)
            if (m.key != key) out.earlier.push_back(m);
    } else {
        out.earlier = earlier;
    }
    return out;
}

platform::json::Ordered MarkInput::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["key"] = key;
    // Tests whether the flag is present, not its value: false is written out, because it asks for
    // the mark to be cleared.
    if (read) out["read"] = *read;
    if (archived) out["archived"] = *archived;
    out["clientId"] = clientId;
    return out;
}

asio::awaitable<platform::Result<EarlierMessages, HubFailure>> earlierMessages(HubAPI& api) {
    auto reply = co_await api.actionAs<EarlierMessages>("inbox.messages", platform::json::Ordered::object());
    // Only a hub without the method is turned into success, so callers can't tell it from one with
    // no messages; other failures go back unchanged.
    if (!reply && hubLacksMethod(reply.error())) co_return EarlierMessages{};
    co_return reply;
}

// The texts are taken by value so that they live in the coroutine across the await; `api` is a
// reference and must outlive it.
asio::awaitable<platform::Result<platform::Done, HubFailure>> mark(HubAPI& api, std::string key,
                                                                   std::optional<bool> read,
                                                                   std::optional<bool> archived,
                                                                   std::string clientId) {
    // Made apart from the await: a braced temporary in an awaiting statement is unsafe here.
    platform::json::Ordered input = MarkInput{std::move(key), read, archived, std::move(clientId)}.toJson();
    auto reply = co_await api.actionAs<ActionDone>("inbox.mark", std::move(input));
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

}  // namespace velto::kit
