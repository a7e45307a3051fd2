/*
 * Reads messages' session updates to find which requests still wait for the user. Permission
 * requests go through a locked, process-wide cache that remembers how far each message was read,
 * while asked questions are gathered afresh from the end of the thread on each call. Both match
 * requests to answers by request id, so an answer counts wherever it stands among the updates
 * read.
 */
#include "VeltoKit/chat/BotQuestion.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::kit {

// Compares against rawValue, so the words stand in one place; a new kind must also join this list,
// or its word reads as none.
std::optional<BotQuestion::Kind> BotQuestion::kindFromRaw(std::string_view text) {
    for (Kind k : {Kind::permission, Kind::question, Kind::approval, Kind::review})
        if (rawValue(k) == text) return k;
    return std::nullopt;
}

std::string_view BotQuestion::rawValue(Kind kind) {
    switch (kind) {
    case Kind::permission: return "permission";
    case Kind::question: return "question";
    case Kind::approval: return "approval";
    case Kind::review: return "review";
    }
    return "permission";
}

std::optional<std::string> BotQuestion::feedKey() const {
    switch (kind) {
    case Kind::permission: return std::nullopt;
    case Kind::question: return "ask:" + requestId;
    case Kind::approval: return "approval:" + requestId;
    // A review id "d7:2" gives "draft:d7"; with no colon, find returns npos and substr keeps the
    // whole id.
    case Kind::review: return "draft:" + requestId.substr(0, requestId.find(':'));
    }
    return std::nullopt;
}

namespace {

// What was learned from the first `count` updates of a message. The copies of the first and last
// of them show on the next look whether the list merely grew.
struct Entry {
    size_t count = 0;
    std::optional<AcpUpdate> first, last;
    std::vector<BotQuestion> requests;
    std::set<std::string> answered;
    std::vector<BotQuestion> waiting;
};

struct Cache {
    platform::Mutex lock;
    // A message id is unique only within its chat.
    std::map<std::pair<std::string, std::string>, Entry> entries GUARDED_BY(lock);
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

std::vector<BotQuestion> waitingQuestions(const Message& message) {
    if (!message.status.isOpen() || message.updates.empty()) return {};
    const auto& updates = message.updates;
    Cache& c = cache();
    platform::MutexLock g(c.lock);
    std::pair<std::string, std::string> key{message.chatId, message.id};
    Entry entry;
    if (auto found = c.entries.find(key); found != c.entries.end()) entry = std::move(found->second);
    // Updates replaced rather than extended: look again from the start.
    if (entry.count > updates.size() ||
        (entry.count >= 1 && (!(updates[0] == *entry.first) || !(updates[entry.count - 1] == *entry.last))))
        entry = Entry{};
    // Set only when a request or a new answer turns up; otherwise the waiting list can't have
    // changed and is kept as it is.
    bool found = false;
    for (size_t i = entry.count; i < updates.size(); ++i) {
        const AcpUpdate& u = updates[i];
        if (!u.requestId()) continue;
        if (u.sessionUpdate() == "_permission_answered") {
            found |= entry.answered.insert(*u.requestId()).second;
        } else if (u.sessionUpdate() == "_permission_request") {
            BotQuestion q;
            q.requestId = *u.requestId();
            q.title = u.plain() ? *u.plain() : u.title() ? *u.title() : "Use a tool";
            q.choices = u.choices();
            q.messageId = message.id;
            q.technical = u.technical();
            entry.requests.push_back(std::move(q));
            found = true;
        }
    }
    // Copies of the ends only when they may have moved.
    if (!entry.first) entry.first = updates.front();
    if (entry.count != updates.size()) entry.last = updates.back();
    entry.count = updates.size();
    if (found) {
        entry.waiting.clear();
        for (const auto& q : entry.requests)
            if (!entry.answered.count(q.requestId)) entry.waiting.push_back(q);
    }
    // This message's entry was moved out above, so emptying the map costs the other messages a
    // full reread but not this one. With 257 entries stored, the map is left with one.
    if (c.entries.size() > QuestionCache::bound) c.entries.clear();
    auto& stored = c.entries[std::move(key)];
    stored = std::move(entry);
    return stored.waiting;
}

std::optional<std::string> waitingQuestion(const Message& message) {
    auto waiting = waitingQuestions(message);
    if (waiting.empty()) return std::nullopt;
    return waiting.back().title;
}

std::vector<BotQuestion> askedQuestions(const std::vector<Message>& thread) {
    // A thread of 15 messages is read from index 3; the size is tested first because the unsigned
    // subtraction would wrap for a thread shorter than 12.
    const size_t from = thread.size() > 12 ? thread.size() - 12 : 0;
    std::set<std::string> finished;
    std::vector<BotQuestion> asked;
    for (size_t i = from; i < thread.size(); ++i) {
        const Message& m = thread[i];
        for (const auto& u : m.updates) {
            if (!u.requestId() || u.sessionUpdate().rfind("_ask_", 0) != 0) continue;
            const std::string& name = u.sessionUpdate();
            if (name == "_ask_answered" || name == "_ask_ended") {
                finished.insert(*u.requestId());
            } else if (name == "_ask_request") {
                BotQuestion q;
                q.requestId = *u.requestId();
                q.title = u.plain() ? *u.plain() : u.title() ? *u.title() : "A question";
                q.messageId = m.id;
                // A missing or unknown kind word counts as a plain question.
                q.kind = u.kind() ? BotQuestion::kindFromRaw(*u.kind()).value_or(BotQuestion::Kind::question)
                                  : BotQuestion::Kind::question;
                q.technical = u.technical();
                q.outward = u.outward();
                // An approval that names no id of its own is known by its request id.
                if (q.kind == BotQuestion::Kind::approval) q.approvalId = u.approvalId().value_or(q.requestId);
                const auto& scopes = u.scopes();
                // Either the flag or a chat scope in the list is enough.
                q.allowForChat = u.allowForChat() ||
                                 (scopes && std::find(scopes->begin(), scopes->end(), ApprovalScope::chat) != scopes->end());
                q.scopes = scopes;
                q.means = u.means();
                q.lasts = u.lasts();
                asked.push_back(std::move(q));
            }
        }
    }
    std::vector<BotQuestion> out;
    for (auto it = asked.rbegin(); it != asked.rend(); ++it)
        if (!finished.count(it->requestId)) out.push_back(std::move(*it));
    return out;
}

namespace QuestionCache {

size_t size() {
    platform::MutexLock g(cache().lock);
    return cache().entries.size();
}

// Only speed is lost: the next look at an open message reads its updates from the start.
void reset() {
    platform::MutexLock g(cache().lock);
    cache().entries.clear();
}

}  // namespace QuestionCache

}  // namespace velto::kit
