/*
 * Merges the feed, the recorded answers and the hub's earlier messages into one list of mail
 * items, then narrows that list or finds a single item in it. The getters register a read before
 * they return the value, so a list built through them depends on the answers, and a narrowed one
 * on the search, part and filter. The setters compare, store and only then announce the change.
 * The tasks that send things to the hub work on the same answers and held messages.
 */
#include "VeltoKit/mail/InboxMail.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include <asio/awaitable.hpp>

#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubError.h"
#include "VeltoKit/mail/NeedsHim.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

namespace {

// Each key's first mark, found once per list.
class FirstMarks {
public:
    // The index keeps views of the keys and pointers to the marks, so the vector must outlive it
    // and stay unchanged. For a key that occurs twice, try_emplace keeps the first mark.
    explicit FirstMarks(const std::vector<InboxMark>& marks) {
        byKey_.reserve(marks.size());
        for (const auto& m : marks) byKey_.try_emplace(m.key, &m);
    }
    // The rule of EarlierMessages::isUnread over the index.
    bool isUnread(const std::string& key, const std::optional<platform::Date>& at) const {
        // No mark, or one without a read time, means unread. With a read time, an undated entry is
        // read, and a dated one is unread only when strictly later: read at 10:00, an entry of
        // 10:00 is read and one of 10:01 is unread.
        auto found = byKey_.find(key);
        if (found == byKey_.end() || !found->second->readAt) return true;
        if (!at) return false;
        return *at > *found->second->readAt;
    }

private:
    std::unordered_map<std::string_view, const InboxMark*> byKey_;
};

// One shared empty value that lasts for the whole process, so callers can bind a reference to it
// when nothing is held yet.
const EarlierMessages& noMessages() {
    static const EarlierMessages none;
    return none;
}

// An entry with sub-items never matches by itself; reviewItem tests its sub-items one by one.
bool asksFor(const FeedEntry& e, const std::string& request) {
    return e.kind == FeedKind::question && e.items.empty() && e.from.requestId == request;
}

// The function holds its own share of the client. With no client the read fails as not joined
// instead of dereferencing null.
HubReader<EarlierMessages>::Read readerOf(std::shared_ptr<HubAPI> client) {
    return [client]() -> asio::awaitable<platform::Result<EarlierMessages, HubFailure>> {
        if (!client) co_return HubFailure(HubError::notJoined());
        co_return co_await earlierMessages(*client);
    };
}

std::optional<BotID> botOf(const std::optional<std::string>& raw) {
    if (!raw) return std::nullopt;
    return BotID::fromRaw(*raw);
}

}  // namespace

// The constructor is private, so std::make_shared can't reach it. Shared ownership is required
// because the actions call shared_from_this.
std::shared_ptr<InboxMail> InboxMail::make(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                           platform::UserDefaults& defaults, ClientIds ids, HapticPlayer haptics) {
    return std::shared_ptr<InboxMail>(
        new InboxMail(context, std::move(client), defaults, std::move(ids), std::move(haptics)));
}

// Members are initialised in the order they are declared, so `earlier` copies `client` before
// `client_` moves it away. Declaring `earlier` after `client_` would give the reader an empty
// pointer.
InboxMail::InboxMail(HubReaderContext context, std::shared_ptr<HubAPI> client, platform::UserDefaults& defaults,
                     ClientIds ids, HapticPlayer haptics)
    : earlier(HubReader<EarlierMessages>::make(context, every, std::nullopt, readerOf(client))),
      context_(context),
      client_(std::move(client)),
      defaults_(defaults),
      ids_(ids ? std::move(ids) : [] { return platform::Uuid::random().text(); }),
      haptics_(std::move(haptics)) {
    // The default player captures the clock's address and not the model, so it makes no ownership
    // cycle; the clock must outlive it.
    if (!haptics_) {
        platform::Clock* clock = &context.clock;
        haptics_ = [clock](Haptic moment, HapticLevel level) { Haptics::shared().play(moment, level, clock->uptime()); };
    }
}

MailFilter InboxMail::filter() const {
    fields_.read(InboxMailField::filter);
    return filter_;
}
const std::string& InboxMail::search() const {
    fields_.read(InboxMailField::search);
    return search_;
}
bool InboxMail::showsDone() const {
    fields_.read(InboxMailField::showsDone);
    return showsDone_;
}
const std::optional<std::string>& InboxMail::selection() const {
    fields_.read(InboxMailField::selection);
    return selection_;
}
const std::map<std::string, MailAnswer>& InboxMail::answers() const {
    fields_.read(InboxMailField::answers);
    return answers_;
}
const std::map<std::string, std::vector<MailReply>>& InboxMail::replies() const {
    fields_.read(InboxMailField::replies);
    return replies_;
}
const std::map<std::string, AskChat>& InboxMail::askChats() const {
    fields_.read(InboxMailField::askChats);
    return askChats_;
}

void InboxMail::tell(InboxMailField field) {
    fields_.changed(field);
}

// The value is stored before the notice goes out, so an observer that reads the field back gets
// the new one. The other setters keep the same order.
void InboxMail::setFilter(MailFilter value) {
    if (filter_ == value) return;
    filter_ = value;
    tell(InboxMailField::filter);
}
void InboxMail::setSearch(std::string value) {
    if (search_ == value) return;
    search_ = std::move(value);
    tell(InboxMailField::search);
}
void InboxMail::setShowsDone(bool value) {
    if (showsDone_ == value) return;
    showsDone_ = value;
    tell(InboxMailField::showsDone);
}
void InboxMail::setSelection(std::optional<std::string> value) {
    if (selection_ == value) return;
    selection_ = std::move(value);
    tell(InboxMailField::selection);
}

// An empty `answer` erases the key. Changes to answers_ go through here so that observers are
// told; erasing invalidates the caller's iterator to that key.
void InboxMail::putAnswer(const std::string& key, std::optional<MailAnswer> answer) {
    auto it = answers_.find(key);
    if (!answer) {
        if (it == answers_.end()) return;
        answers_.erase(it);
    } else {
        if (it != answers_.end() && it->second == *answer) return;
        answers_.insert_or_assign(key, std::move(*answer));
    }
    tell(InboxMailField::answers);
}

// The level is read at each play, so a changed setting counts from the next one.
void InboxMail::play(Haptic moment) const { haptics_(moment, HapticLevel::current(defaults_)); }

// The item keeps a copy of the entry and leaves its message empty; shown() checks which of the two
// is set to find the project name.
MailItem InboxMail::itemOf(const FeedEntry& entry, MailItem::Place place, std::optional<MailAnswer> answer,
                           bool unread) {
    Words w = words(entry);
    return MailItem{entry.key,   place,    name(entry), botOf(entry.from.bot), std::move(w.subject),
                    std::move(w.preview), entry.at, unread, entry, std::nullopt, std::move(answer)};
}

bool InboxMail::entryUnread(const FeedEntry& entry) const {
    const auto& held = earlier->value();
    return (held ? *held : noMessages()).isUnread(entry.key, entry.at);
}

// Each part adds its keys to `seen` and later parts skip them, so the order of the loops decides
// which source wins when a key occurs in several: waiting, unfinished answers, snoozed, earlier
// messages, sent answers, done.
std::vector<MailItem> InboxMail::items(const std::optional<Feed>& feed) const {
    using Place = MailItem::Place;
    const auto& held = earlier->value();
    const EarlierMessages& messages = held ? *held : noMessages();
    const auto& recorded = answers();
    // Points into `messages`, so the held messages must not be adjusted while the list is built.
    const FirstMarks marks(messages.marks);

    std::vector<MailItem> open, past, done;
    std::unordered_set<std::string> seen;

    std::vector<FeedEntry> needs = feed ? needsAnswer(*feed) : std::vector<FeedEntry>{};
    std::unordered_set<std::string> needsKeys;
    for (const auto& e : needs) needsKeys.insert(e.key);
    for (auto& e : needs) {
        auto a = recorded.find(e.key);
        std::optional<MailAnswer> answer;
        if (a != recorded.end()) {
            // A sent answer hides only the request it answered; a newer one under the key waits anew.
            if (a->second.phase.isSent() && a->second.entry.at == e.at) continue;
            if (!a->second.phase.isSent()) answer = a->second;
        }
        const bool unread = marks.isUnread(e.key, e.at);
        // An entry hidden by its sent answer never gets here, so its key stays out of `seen` and
        // the loop over sent answers below can still list it as earlier.
        seen.insert(e.key);
        open.push_back(itemOf(e, Place::needs, std::move(answer), unread));
    }
    // An answer still sending or failed keeps its item in the list after the feed has dropped the
    // entry, built from the entry stored with the answer. Otherwise a failed answer would vanish
    // with no way to retry it.
    for (const auto& [key, a] : recorded) {
        if (needsKeys.count(key) || a.phase.isSent()) continue;
        open.push_back(itemOf(a.entry, Place::needs, a, marks.isUnread(a.entry.key, a.entry.at)));
        seen.insert(key);
    }
    if (feed) {
        for (const auto& e : feed->later) {
            if (seen.count(e.key)) continue;
            open.push_back(itemOf(e, Place::snoozed, std::nullopt, marks.isUnread(e.key, e.at)));
            seen.insert(e.key);
        }
    }
    // Collected ahead of the earlier messages because the done items are added last yet win over a
    // message or sent answer with the same key.
    std::unordered_set<std::string> doneKeys;
    if (feed)
        for (const auto& e : feed->done) doneKeys.insert(e.key);

    past.reserve(messages.earlier.size());
    for (const auto& m : messages.earlier) {
        if (seen.count(m.key) || doneKeys.count(m.key)) continue;
        auto a = recorded.find(m.key);
        // Among the earlier messages only a notice can be unread; other kinds count as read
        // whatever their marks say.
        past.push_back(MailItem{m.key, Place::earlier, m.from, botOf(m.bot), m.title(), resultLine(m), m.at,
                                m.kind == MessageKind::notice && marks.isUnread(m.key, m.at), std::nullopt, m,
                                a == recorded.end() ? std::nullopt : std::optional<MailAnswer>(a->second)});
        seen.insert(m.key);
    }
    // Stands in for a message the hub doesn't list yet: the time is the answer's own, the preview
    // comes from the answer, and it is never unread.
    for (const auto& [key, a] : recorded) {
        if (!a.phase.isSent() || seen.count(a.entry.key) || doneKeys.count(a.entry.key)) continue;
        past.push_back(MailItem{a.entry.key, Place::earlier, name(a.entry), botOf(a.entry.from.bot),
                                words(a.entry).subject, a.preview(), a.at, false, a.entry, std::nullopt, a});
    }
    // The order is found over positions and each item moved once: items are large, and a busy hub's
    // earlier messages run to tens of thousands.
    std::vector<size_t> order(past.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Dated items come before undated ones, newer before older. Ties, including two undated items,
    // compare as equal and keep their order. With the times 9:00, none and 11:00 the positions
    // become 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        const auto &x = past[i].at, &y = past[j].at;
        if (!x || !y) return x.has_value() && !y.has_value();
        return *x > *y;
    });
    if (feed) {
        for (const auto& e : feed->done) {
            if (seen.count(e.key)) continue;
            done.push_back(itemOf(e, Place::done, std::nullopt, marks.isUnread(e.key, e.at)));
            seen.insert(e.key);
        }
    }
    open.reserve(open.size() + past.size() + done.size());
    // Each position occurs once in `order`, so no item is moved from twice.
    for (size_t i : order) open.push_back(std::move(past[i]));
    std::move(done.begin(), done.end(), std::back_inserter(open));
    return open;
}

std::vector<const MailItem*> InboxMail::shown(const std::vector<MailItem>& items) const {
    // A search of blanks alone becomes empty and filters nothing.
    const std::string term(platform::trimBlanks(search()));
    const bool finishedPart = showsDone();
    const MailFilter by = filter();
    // One collator search for every item: making one per text cost most of a keystroke.
    const platform::CaseInsensitiveFinder finder(term, nullptr, true);
    std::vector<const MailItem*> out;
    for (const auto& item : items) {
        if (item.finished() != finishedPart) continue;
        if (by == MailFilter::unread && !item.unread) continue;
        if (by == MailFilter::needs && item.place != MailItem::Place::needs) continue;
        if (!term.empty()) {
            // A view into the item, so no text is copied; it stays empty when neither the entry
            // nor the message names a project.
            std::string_view project;
            if (item.entry && item.entry->from.projectName)
                project = *item.entry->from.projectName;
            else if (item.message && item.message->projectName)
                project = *item.message->projectName;
            const bool found = finder.foundIn(item.from) || finder.foundIn(item.subject) ||
                               finder.foundIn(item.preview) || finder.foundIn(project);
            if (!found) continue;
        }
        out.push_back(&item);
    }
    return out;
}

// Looks in the built list first, then in the feed's rows, and uses the fallback last. The list
// comes first because its items already carry the right place and answer.
std::optional<MailItem> InboxMail::reviewItem(std::string_view key, const std::optional<Feed>& feed,
                                              const std::optional<FeedEntry>& fallback) const {
    const std::vector<MailItem> all = items(feed);
    std::vector<const FeedEntry*> rows;
    if (feed) {
        for (const auto& e : feed->rows) rows.push_back(&e);
        for (const auto& e : feed->inChat) rows.push_back(&e);
    }
    // Attaches any recorded answer, even a sent one, which items() would use to hide the entry.
    auto needsItem = [&](const FeedEntry& e) {
        auto a = answers().find(e.key);
        return itemOf(e, MailItem::Place::needs, a == answers().end() ? std::nullopt : std::optional(a->second),
                      entryUnread(e));
    };

    // A "chat:" key is resolved by request id, since the same question may stand in the feed under
    // another key. If the fallback's request is "r7", an item or row asking "r7" is taken whatever
    // its key.
    if (key.starts_with("chat:") && fallback && fallback->kind == FeedKind::question && fallback->from.requestId) {
        const std::string& request = *fallback->from.requestId;
        for (const auto& item : all)
            if (item.entry && asksFor(*item.entry, request)) return item;
        for (const FeedEntry* row : rows) {
            if (asksFor(*row, request)) return needsItem(*row);
            for (const auto& sub : row->items)
                if (asksFor(sub, request)) return needsItem(sub);
        }
        return needsItem(*fallback);
    }
    for (const auto& item : all)
        if (item.key == key) return item;
    // All outer rows are tried before any sub-item, so an outer row wins when both have the key.
    for (const FeedEntry* row : rows)
        if (row->key == key) return needsItem(*row);
    for (const FeedEntry* row : rows)
        for (const auto& sub : row->items)
            if (sub.key == key) return needsItem(sub);
    if (fallback) return needsItem(*fallback);
    return std::nullopt;
}

MailItem InboxMail::currentRequest(const FeedEntry& entry) const {
    std::optional<MailAnswer> answer;
    if (auto a = answers().find(entry.key); a != answers().end()) {
        const MailAnswer& given = a->second;
        // Only reviews can lose their answer. One answered at 9:00 and asked again at 9:30 starts
        // without it, unless that answer is still being sent; the same time with different actions
        // also counts as a new request.
        const bool fits = entry.kind != FeedKind::review ||
                          (given.entry.at == entry.at && given.entry.actions() == entry.actions()) ||
                          given.phase.isSending();
        if (fits) answer = given;
    }
    return itemOf(entry, MailItem::Place::needs, std::move(answer), entryUnread(entry));
}

std::string InboxMail::name(const FeedEntry& entry) {
    if (entry.from.botName) return *entry.from.botName;
    if (entry.from.bot) return status::displayName(BotID::fromRaw(*entry.from.bot));
    if (entry.from.projectName) return *entry.from.projectName;
    return "Velto";
}

std::string InboxMail::resultLine(const MessageEntry& message) {
    if (!message.result) return message.preview;
    if (message.kind == MessageKind::approval) return *message.result;
    return "Answered \u00B7 " + *message.result;
}

// A retry with the same button and words gives the same key, which lets it reuse its client id;
// other words make a new change. Key "k1" with action "inbox.dismiss", label "Dismissed" and no
// words gives "k1 inbox.dismiss Dismissed " with a trailing space.
std::string InboxMail::changeKey(const std::string& key, const MailAnswer& answer) {
    return key + " " + answer.button.action + " " + answer.button.label + " " + answer.words.value_or("");
}

}  // namespace velto::kit
