/*
 * Keeps one message model per message of a chat and brings them in line with the thread it is
 * given, telling observers only after the whole pass. `refresh` picks the cheapest way: append new
 * messages, take just the changed ones in place, or rebuild the list while reusing models by id.
 * The indexes `position_`, `openAt_` and `seen_` make the in-place way cheap and have to match the
 * current order. Usage, plan and file changes are worked out from the shared log cache once
 * somebody has read one of them, then kept up by later refreshes.
 */
#include "VeltoKit/chat/ChatThreadModel.h"

#include <algorithm>

#include "VeltoKit/chat/WorkLogCache.h"

namespace velto::kit {

namespace {

// How many messages at the end are searched for a trailing ask when the new updates showed none.
constexpr std::size_t lastAsked = 12;

// Depends on the order of the calls, so the same steps in another order give another hash.
void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
void mix(std::size_t& h, std::string_view s) { mix(h, std::hash<std::string_view>{}(s)); }

// Covers tool steps only, so text streaming into a reply leaves it alone. `refreshFacts` reuses a
// reply's changes while this value stays the same: anything more that `replyChanges` comes to read
// from a tool step has to be mixed in here, or old changes are kept.
std::size_t toolsHash(const WorkLog& log) {
    std::size_t h = 0;
    for (const WorkItem& item : log.items) {
        const auto* tools = item.as<WorkItem::Tools>();
        if (!tools) continue;
        for (const ToolStep& s : tools->steps) {
            mix(h, s.id);
            mix(h, s.isDone ? 1 : 0);
            mix(h, s.failed ? 1 : 0);
            // Presence is mixed in before the value, so a missing path and an empty one hash
            // differently. The old text of a diff is treated alike.
            mix(h, s.path ? 1 : 0);
            if (s.path) mix(h, *s.path);
            // The count and each content's kind go in as well, which keeps the same text in
            // another arrangement apart.
            mix(h, s.contents.size());
            for (const AcpToolContent& c : s.contents) {
                mix(h, c.value.index());
                if (const auto* t = std::get_if<AcpToolContent::Text>(&c.value)) mix(h, t->text);
                if (const auto* d = std::get_if<AcpToolContent::Diff>(&c.value)) {
                    mix(h, d->path);
                    mix(h, d->oldText ? 1 : 0);
                    if (d->oldText) mix(h, *d->oldText);
                    mix(h, d->newText);
                }
                if (const auto* t = std::get_if<AcpToolContent::Terminal>(&c.value)) mix(h, t->terminalId);
            }
        }
    }
    return h;
}

bool startsWith(const std::string& s, std::string_view prefix) { return s.starts_with(prefix); }

}  // namespace

ChatThreadModel::ChatThreadModel(std::string id, std::shared_ptr<WorkLogCache> logs)
    : id_(std::move(id)), logs_(std::move(logs)) {}

void ChatThreadModel::tell(ChatThreadField field) {
    // Held notices of a model that went meanwhile have nobody left to tell.
    platform::NoticeHold::give([self = weak_.weak(), field] {
        if (auto* model = self.get()) model->tellNow(field);
    });
}

void ChatThreadModel::tellNow(ChatThreadField field) {
    fields_.changed(field);
}

void ChatThreadModel::read(ChatThreadField field) const { fields_.read(field); }

// A plain lookup, null when the message isn't held. It registers no observer, so a caller that
// must hear of new messages reads `messages` as well.
std::shared_ptr<MessageModel> ChatThreadModel::message(const std::string& id) const {
    auto it = byID_.find(id);
    return it == byID_.end() ? nullptr : it->second;
}

const std::optional<Chat>& ChatThreadModel::chat() const { read(ChatThreadField::chat); return chat_; }
bool ChatThreadModel::loaded() const { read(ChatThreadField::loaded); return loaded_; }
const std::vector<std::shared_ptr<MessageModel>>& ChatThreadModel::messages() const {
    read(ChatThreadField::messages);
    return messages_;
}
bool ChatThreadModel::busy() const { read(ChatThreadField::busy); return busy_; }
bool ChatThreadModel::switched() const { read(ChatThreadField::switched); return switched_; }
const std::vector<BotQuestion>& ChatThreadModel::questions() const { read(ChatThreadField::questions); return questions_; }
const std::vector<BotQuestion>& ChatThreadModel::asked() const { read(ChatThreadField::asked); return asked_; }
int64_t ChatThreadModel::tail() const { read(ChatThreadField::tail); return tail_; }

const std::optional<Usage>& ChatThreadModel::usage() {
    read(ChatThreadField::usage);
    // The first reader of usage, plan or changes turns the facts on. The flag is set first because
    // `refreshFacts` returns at once without it, and the values are stored without notice, since
    // the reader gets them from this very call.
    if (!factsWanted_) { factsWanted_ = true; refreshFacts(std::nullopt, false); }
    return keptUsage_;
}

const std::optional<std::vector<AcpPlanEntry>>& ChatThreadModel::plan() {
    read(ChatThreadField::plan);
    if (!factsWanted_) { factsWanted_ = true; refreshFacts(std::nullopt, false); }
    return keptPlan_;
}

const std::vector<ReplyChanges>& ChatThreadModel::changes() {
    read(ChatThreadField::changes);
    if (!factsWanted_) { factsWanted_ = true; refreshFacts(std::nullopt, false); }
    return keptChanges_;
}

// Grouped by the chat each message names, so the cache is asked once per chat.
void ChatThreadModel::forgetLogs(const std::vector<std::shared_ptr<MessageModel>>& models) {
    std::map<std::string, std::vector<std::string>> byChat;
    for (const auto& m : models) byChat[m->message().chatId].push_back(m->id());
    for (const auto& [chat, ids] : byChat) logs_->forget(chat, ids);
}

// Walks in order, so the indexes come out ascending; the binary search in `refreshHeld` depends on
// that. Open messages at 3 and 7 give {3, 7}.
void ChatThreadModel::workOutOpenAt(const std::vector<Message>& ms) {
    openAt_.clear();
    for (std::size_t i = 0; i < ms.size(); ++i) {
        if (ms[i].status.isOpen()) openAt_.push_back(static_cast<int64_t>(i));
    }
}

void ChatThreadModel::refresh(const std::optional<Chat>& chat, const std::vector<Message>* msp,
                              const std::optional<std::set<std::string>>& changed) {
    // Every message taken before anyone is told.
    platform::NoticeHold hold;
    refreshHeld(chat, msp, changed);
    hold.end();
}

// `msp` is null when the thread isn't held. `changed` names the messages that differ; without it
// every message is taken and all indexes are made anew. Notices sent from here wait for the hold
// in `refresh`.
void ChatThreadModel::refreshHeld(const std::optional<Chat>& chat, const std::vector<Message>* msp,
                                  const std::optional<std::set<std::string>>& changed) {
    set(chat_, chat, ChatThreadField::chat);
    if (!msp) {
        if (loaded_) {
            loaded_ = false;
            tell(ChatThreadField::loaded);
            // Gathered while `byID_` still has the models, as their chat and message ids are
            // needed to clear the cache.
            std::vector<std::shared_ptr<MessageModel>> all;
            for (const auto& [id, m] : byID_) all.push_back(m);
            forgetLogs(all);
            messages_.clear();
            tell(ChatThreadField::messages);
            byID_.clear();
            position_.clear();
            openAt_.clear();
            seen_.clear();
            set(switched_, false, ChatThreadField::switched);
            // Comes after the list is emptied, so that no facts of the old messages survive.
            refreshFacts(std::nullopt, true);
        }
        return;
    }
    const std::vector<Message>& ms = *msp;
    set(loaded_, true, ChatThreadField::loaded);

    bool askedDue = false;
    bool viaChanged = false;
    bool rebuild = false;

    // Appending new messages at the end.
    const std::size_t k = messages_.size();
    // The last held message still sits at the same place, so what follows it is new. With 10 held
    // and 12 given, `ms[9]` has to be the last one held, and 10 and 11 are appended. An empty
    // model goes through the rebuild instead.
    if (changed && k > 0 && k < ms.size() && messages_.back()->id() == ms[k - 1].id) {
        std::vector<std::shared_ptr<MessageModel>> list = messages_;
        bool newSwitch = false;
        for (std::size_t i = k; i < ms.size(); ++i) {
            const Message& m = ms[i];
            std::shared_ptr<MessageModel> model = message(m.id);
            if (!model) model = std::make_shared<MessageModel>(m, logs_);
            byID_[m.id] = model;
            position_[m.id] = static_cast<int64_t>(i);
            list.push_back(model);
            if (m.switched) newSwitch = true;
            // New indexes are larger than those already listed, so the list stays ascending.
            if (m.status.isOpen()) openAt_.push_back(static_cast<int64_t>(i));
        }
        messages_ = std::move(list);
        tell(ChatThreadField::messages);
        if (newSwitch) set(switched_, true, ChatThreadField::switched);
    }

    if (messages_.size() == ms.size()) {
        if (changed) {
            for (const auto& id : *changed) {
                // A changed message without a model means the list itself differs, even though the
                // counts agree.
                if (!byID_.contains(id)) { rebuild = true; break; }
            }
        }
        // A change set names every message that changed: when each of them is where it was, the others
        // haven't moved, and a streaming reply costs the same in a long thread as in a short one.
        bool inPlace = changed.has_value();
        if (changed) {
            for (const auto& id : *changed) {
                auto p = position_.find(id);
                if (p == position_.end() || p->second < 0 || p->second >= static_cast<int64_t>(ms.size()) ||
                    ms[static_cast<std::size_t>(p->second)].id != id || messages_[static_cast<std::size_t>(p->second)]->id() != id) {
                    inPlace = false;
                    break;
                }
            }
        }
        // Without proof from the change set, the ids are compared one by one. The first that
        // differs leads to a rebuild.
        for (std::size_t i = 0; !rebuild && !inPlace && i < ms.size(); ++i) {
            if (messages_[i]->id() != ms[i].id) rebuild = true;
        }
        if (!rebuild && changed) {
            viaChanged = true;
            std::vector<std::pair<std::string, std::size_t>> found;
            for (const auto& id : *changed) {
                std::optional<std::size_t> at;
                if (auto p = position_.find(id); p != position_.end() && p->second >= 0 &&
                                                  p->second < static_cast<int64_t>(ms.size()) &&
                                                  ms[static_cast<std::size_t>(p->second)].id == id) {
                    at = static_cast<std::size_t>(p->second);
                } else {
                    // Reached when the recorded position is missing or out of date; searches from
                    // the end, where a changing message usually is.
                    for (std::size_t i = ms.size(); i-- > 0;) {
                        if (ms[i].id == id) { at = i; break; }
                    }
                }
                if (!at) continue;
                // Can't throw: an id missing from `byID_` has already led to a rebuild.
                byID_.at(id)->take(ms[*at]);
                // Called for its record in `seen_` as well as its answer, so it has to run for
                // each changed message, even once `askedDue` is set.
                if (see(ms[*at])) askedDue = true;
                found.emplace_back(id, *at);
            }
            for (const auto& [id, at] : found) {
                const bool open = ms[at].status.isOpen();
                const bool held = std::binary_search(openAt_.begin(), openAt_.end(), static_cast<int64_t>(at));
                // One message that opened or closed is enough to work out the whole list again. A
                // reply at 41 that finishes is still listed but no longer open, so it ends up
                // here; one that merely streams doesn't.
                if (open != held) { workOutOpenAt(ms); break; }
            }
        } else if (!rebuild) {
            for (std::size_t i = 0; i < ms.size(); ++i) messages_[i]->take(ms[i]);
        }
    } else {
        // After an append the counts agree, so this is a first load, a shorter thread, or growth
        // that couldn't be appended.
        rebuild = true;
    }

    if (rebuild) {
        std::map<std::string, std::shared_ptr<MessageModel>> next;
        std::vector<std::shared_ptr<MessageModel>> list;
        list.reserve(ms.size());
        bool anySwitch = false;
        for (const Message& m : ms) {
            // Models are reused by id, so a screen that holds one goes on seeing its message
            // through a rebuild.
            std::shared_ptr<MessageModel> model = message(m.id);
            if (model) model->take(m);
            else model = std::make_shared<MessageModel>(m, logs_);
            next[m.id] = model;
            list.push_back(std::move(model));
            if (m.switched) anySwitch = true;
        }
        // Found against the old map before it is replaced; only messages that left the thread lose
        // their logs.
        std::vector<std::shared_ptr<MessageModel>> gone;
        for (const auto& [id, model] : byID_) {
            if (!next.contains(id)) gone.push_back(model);
        }
        forgetLogs(gone);
        byID_ = std::move(next);
        messages_ = std::move(list);
        tell(ChatThreadField::messages);
        set(switched_, anySwitch, ChatThreadField::switched);
    }
    // Positions may have moved, so every index is made again. Clearing `seen_` also makes the
    // waiting questions be worked out afresh.
    if (!viaChanged) {
        position_.clear();
        for (std::size_t i = 0; i < ms.size(); ++i) position_[ms[i].id] = static_cast<int64_t>(i);
        seen_.clear();
        workOutOpenAt(ms);
        askedDue = true;
    }

    refreshFacts(viaChanged ? changed : std::nullopt, true);

    set(busy_, !openAt_.empty(), ChatThreadField::busy);

    // `openAt_` is ascending, so the questions come in the order of their messages.
    std::vector<BotQuestion> waiting;
    for (int64_t at : openAt_) {
        if (at < 0 || at >= static_cast<int64_t>(ms.size())) continue;
        auto q = questionsOf(ms[static_cast<std::size_t>(at)]);
        waiting.insert(waiting.end(), std::make_move_iterator(q.begin()), std::make_move_iterator(q.end()));
    }
    set(questions_, std::move(waiting), ChatThreadField::questions);

    // `see` reports only updates it hadn't seen, so a message that changed otherwise while ending
    // in an ask is caught here. With 40 messages, 28 to 39 are searched.
    if (!askedDue && changed) {
        const std::size_t from = ms.size() > lastAsked ? ms.size() - lastAsked : 0;
        for (std::size_t i = from; i < ms.size(); ++i) {
            const Message& m = ms[i];
            if (changed->contains(m.id) && !m.updates.empty() && startsWith(m.updates.back().sessionUpdate(), "_ask_")) {
                askedDue = true;
                break;
            }
        }
    }
    if (askedDue) set(asked_, askedQuestions(ms), ChatThreadField::asked);

    // Moves when the end of the thread may look different: after a whole pass, or when the last
    // message is among the changed. A change further up leaves it alone.
    if (!viaChanged || (!ms.empty() && changed->contains(ms.back().id))) {
        ++tail_;
        tell(ChatThreadField::tail);
    }
}

// Looks through the updates that are new since the last call and says whether one of them is an
// ask. It also decides whether the questions kept for `questionsOf` still hold.
bool ChatThreadModel::see(const Message& m) {
    const auto& u = m.updates;
    std::size_t start = 0;
    Seen* old = nullptr;
    if (auto it = seen_.find(m.id); it != seen_.end()) {
        old = &it->second;
        const auto c = static_cast<std::size_t>(std::max<int64_t>(0, old->count));
        // Resumes only if the last update seen is still at its place. With 5 seen and 8 now,
        // `u[4]` has to equal the kept one, and 5 to 7 are read; otherwise the list was replaced
        // and is read from the start.
        if (c >= 1 && u.size() >= c && old->last && u[c - 1] == *old->last) start = c;
    }
    bool permission = false;
    bool ask = false;
    for (std::size_t i = start; i < u.size(); ++i) {
        const std::string& name = u[i].sessionUpdate();
        if (startsWith(name, "_permission_")) permission = true;
        else if (startsWith(name, "_ask_")) ask = true;
    }
    Seen next;
    next.count = static_cast<int64_t>(u.size());
    if (!u.empty()) next.last = u.back();
    // Only a permission update can alter the waiting questions, so without a new one they carry
    // over under the new count. After a restart from zero they are dropped. The move has to come
    // before the entry is overwritten below.
    if (start > 0 && !permission && old) next.questions = std::move(old->questions);
    seen_[m.id] = std::move(next);
    return ask;
}

// Answers from `seen_` while the update count and the last update match. A kept empty list is an
// answer too: it means none are waiting, unlike a missing one, which means not worked out yet.
std::vector<BotQuestion> ChatThreadModel::questionsOf(const Message& m) {
    const auto& u = m.updates;
    if (auto it = seen_.find(m.id); it != seen_.end() && it->second.questions &&
                                    it->second.count == static_cast<int64_t>(u.size())) {
        const bool sameLast = u.empty() ? !it->second.last : (it->second.last && *it->second.last == u.back());
        if (sameLast) return *it->second.questions;
    }
    std::vector<BotQuestion> out;
    if (m.status.isOpen() && !u.empty()) out = waitingQuestions(m);
    Seen next;
    next.count = static_cast<int64_t>(u.size());
    if (!u.empty()) next.last = u.back();
    next.questions = out;
    seen_[m.id] = std::move(next);
    return out;
}

// With a change set only those messages are looked at; without one, all are. `notify` is false for
// the first read, which stores the values quietly.
void ChatThreadModel::refreshFacts(const std::optional<std::set<std::string>>& changed, bool notify) {
    if (!factsWanted_) return;
    std::vector<std::shared_ptr<MessageModel>> look;
    if (changed) {
        for (const auto& id : *changed) {
            if (auto m = message(id)) look.push_back(std::move(m));
        }
    } else {
        look = messages_;
    }
    bool differs = false;
    for (const auto& model : look) {
        const Message& m = model->message();
        if (m.role != Message::Role::bot) continue;
        auto [log, generation] = logs_->log(m);
        // An equal key means the log and both counts are as before, so the message is skipped.
        const FactsKey key{generation, static_cast<int64_t>(m.updates.size()), static_cast<int64_t>(m.activity.size())};
        auto old = facts_.find(m.id);
        if (old != facts_.end() && old->second.key == key) continue;

        Facts f;
        f.key = key;
        bool onlyText = false;
        if (old != facts_.end()) {
            const FactsKey& k0 = old->second.key;
            // When the same log only grew, the new updates are checked: if all are message or
            // thought chunks, no tool step can have changed. Going from 40 to 43 updates reads
            // just three names and spares hashing every step.
            if (k0.generation == key.generation && k0.activity == key.activity && key.updates >= k0.updates &&
                static_cast<int64_t>(m.updates.size()) >= key.updates) {
                onlyText = true;
                for (int64_t i = std::max<int64_t>(0, k0.updates); i < key.updates; ++i) {
                    const std::string& name = m.updates[static_cast<std::size_t>(i)].sessionUpdate();
                    if (name != "agent_message_chunk" && name != "agent_thought_chunk") { onlyText = false; break; }
                }
            }
        }
        f.toolsKey = old != facts_.end() && onlyText ? old->second.toolsKey : toolsHash(log);
        // The newest plan with entries counts; an empty one doesn't hide an earlier plan.
        for (auto item = log.items.rbegin(); item != log.items.rend(); ++item) {
            const auto* plan = item->as<WorkItem::Plan>();
            if (plan && !plan->entries.empty()) { f.plan = plan->entries; break; }
        }
        if (log.usage && log.usage->size >= 1) f.usage = log.usage;
        // The same tools give the same changes, so the costly comparison is run only when the hash
        // moved.
        if (old != facts_.end() && old->second.toolsKey == f.toolsKey) f.changes = old->second.changes;
        else f.changes = replyChanges(m, log);

        if (old == facts_.end() || old->second.usage != f.usage || old->second.plan != f.plan ||
            old->second.changes != f.changes)
            differs = true;
        facts_[m.id] = std::move(f);
    }
    // Nothing a reader can see has moved, so the kept values stand. A whole pass goes on
    // regardless, since messages may have left or changed places.
    if (changed && !differs) return;
    if (!changed) {
        std::set<std::string> present;
        for (const auto& m : messages_) present.insert(m->id());
        std::erase_if(facts_, [&](const auto& kv) { return !present.contains(kv.first); });
    }
    std::optional<Usage> usage;
    std::optional<std::vector<AcpPlanEntry>> plan;
    std::vector<ReplyChanges> changes;
    // From the newest message back: the first usage and the first plan found win, and the changes
    // are listed newest first.
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
        auto f = facts_.find((*it)->id());
        if (f == facts_.end()) continue;
        if (!usage && f->second.usage) usage = f->second.usage;
        if (!plan && f->second.plan) plan = f->second.plan;
        if (f->second.changes) changes.push_back(*f->second.changes);
    }
    if (notify) {
        set(keptUsage_, std::move(usage), ChatThreadField::usage);
        set(keptPlan_, std::move(plan), ChatThreadField::plan);
        set(keptChanges_, std::move(changes), ChatThreadField::changes);
    } else {
        keptUsage_ = std::move(usage);
        keptPlan_ = std::move(plan);
        keptChanges_ = std::move(changes);
    }
}

}  // namespace velto::kit
