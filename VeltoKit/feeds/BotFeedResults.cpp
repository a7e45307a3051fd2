/*
 * Keeps what the bots' routines have produced, read from the hub in rounds, and turns it into
 * results sorted newest first. A watch asks for run cards; if the hub doesn't offer that action,
 * the watch for a bot reads whole chats instead, and results are then made from the bot's
 * messages. Changed data raises a revision, which marks the results cached per routine as out of
 * date. Failures leave the earlier data in place and set a problem text.
 */
#include "VeltoKit/feeds/BotFeedResults.h"

#include <algorithm>
#include <cctype>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/system_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/feeds/RunCardCalls.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/ReadingPace.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

bool cancelled(const asio::cancellation_state& state) { return state.cancelled() != asio::cancellation_type::none; }

// The hub's refusal of an action it doesn't offer, in its own words, any letter case.
bool notOnTheList(const HubFailure& failure) {
    const auto* e = std::get_if<HubError>(&failure);
    const auto* s = e ? std::get_if<HubError::Server>(&e->value) : nullptr;
    if (!s) return false;
    return platform::asciiLowercased(s->text).find("isn't on the list") != std::string::npos;
}


// Split at every line feed that is a character of its own: "\r\n" is one character and no line feed.
std::vector<std::string_view> lines(std::string_view text) {
    // "a\r\nb\nc" gives two pieces, "a\r\nb" and "c". Empty text gives one empty piece, so the
    // list always has a first element.
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        if (at > 0 && text[at - 1] == '\r') continue;
        out.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    out.push_back(text.substr(from));
    return out;
}

void newestFirst(std::vector<BotFeedResult>& results) {
    // The sort is stable so that results with equal times keep their order from one call to the
    // next.
    std::stable_sort(results.begin(), results.end(),
                     [](const BotFeedResult& a, const BotFeedResult& b) { return a.at > b.at; });
}

// The reads of one load: the waiting caller wakes when the last has been applied; once the caller is
// cancelled, the reads still out are dropped unapplied.
struct Join {
    // The timer is set to the end of time and so doesn't expire on its own; cancelling it is the
    // wake-up signal.
    explicit Join(asio::any_io_executor ex, std::size_t n) : left(n), gate(ex, asio::steady_timer::time_point::max()) {}
    std::size_t left;
    asio::steady_timer gate;
    bool dropped = false;
};

}  // namespace

BotFeedResults& BotFeedResults::shared() {
    // The store is held by a shared_ptr because its coroutines call shared_from_this(), and that
    // pointer is never freed, so the store outlasts other static objects.
    static std::shared_ptr<BotFeedResults>* one = new std::shared_ptr<BotFeedResults>(make());
    return **one;
}

std::shared_ptr<BotFeedResults> BotFeedResults::make() { return std::shared_ptr<BotFeedResults>(new BotFeedResults()); }

const BotFeedResults::CardsByBot& BotFeedResults::cardsByBot() const {
    fields_.read(BotFeedResultsField::cardsByBot);
    return cardsByBot_;
}
bool BotFeedResults::olderHub() const {
    fields_.read(BotFeedResultsField::olderHub);
    return olderHub_;
}
const std::map<std::string, std::vector<Message>>& BotFeedResults::byChat() const {
    fields_.read(BotFeedResultsField::byChat);
    return byChat_;
}
const std::set<std::string>& BotFeedResults::read() const {
    fields_.read(BotFeedResultsField::read);
    return read_;
}
const std::optional<std::string>& BotFeedResults::problem() const {
    fields_.read(BotFeedResultsField::problem);
    return problem_;
}
std::int64_t BotFeedResults::revision() const {
    fields_.read(BotFeedResultsField::revision);
    return revision_;
}

void BotFeedResults::tell(BotFeedResultsField field) {
    fields_.changed(field);
}

void BotFeedResults::setProblem(std::optional<std::string> value) {
    // An equal value is dropped here, so a hub that fails the same way each round tells observers
    // once.
    if (problem_ == value) return;
    problem_ = std::move(value);
    tell(BotFeedResultsField::problem);
}

void BotFeedResults::setOlderHub(bool value) {
    if (olderHub_ == value) return;
    olderHub_ = value;
    tell(BotFeedResultsField::olderHub);
}

void BotFeedResults::raise() {
    // routineResults() compares this number with the one it stored, so it must go up whenever
    // cards or messages change.
    ++revision_;
    tell(BotFeedResultsField::revision);
}

asio::awaitable<void> BotFeedResults::watch(BotID bot, std::vector<std::string> chats, std::shared_ptr<HubAPI> client,
                                            platform::Clock& clock, ReadingPace& pace) {
    // Keeps the store alive while the loop is suspended. The clock and the pace are references and
    // must outlive the watch.
    auto self = shared_from_this();
    for (;;) {
        if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
        co_await loadCards(bot, client);
        // The loads return normally after a cancellation, so it has to be asked for after each of
        // them or the loop would go on.
        if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
        // loadCards() has just updated this flag, so a hub found to be older gets its chats read
        // in the same round.
        if (olderHub_ && client) co_await load(chats, client);
        if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
        co_await pace.nextLook(every, clock);
    }
}

asio::awaitable<void> BotFeedResults::watch(std::vector<std::string> chats, std::shared_ptr<HubAPI> client,
                                            platform::Clock& clock, ReadingPace& pace) {
    auto self = shared_from_this();
    for (;;) {
        if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
        if (client) co_await load(chats, client);
        if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
        co_await pace.nextLook(every, clock);
    }
}

asio::awaitable<void> BotFeedResults::loadCards(BotID bot, std::shared_ptr<HubAPI> client) {
    if (!client) co_return;
    auto self = shared_from_this();
    std::optional<platform::Result<std::vector<FeedRunCard>, HubFailure>> reply;
    try {
        reply.emplace(co_await runCards(*client, bot.rawValue(), std::nullopt));
    } catch (const asio::system_error& e) {
        // An aborted read is the watch being cancelled and ends quietly; other errors go on to the
        // caller.
        if (e.code() == asio::error::operation_aborted) co_return;
        throw;
    }
    // A watch cancelled during the read keeps what it had; the cancellation is no problem of the hub's.
    if (cancelled(co_await asio::this_coro::cancellation_state)) co_return;
    if (*reply) {
        auto cards = std::move(*reply).value();
        auto it = cardsByBot_.find(bot);
        // A first reply is stored even when it is an empty list, because hasRead() looks for the
        // entry and not for its contents. Equal cards change nothing, which keeps the cached
        // results valid.
        if (it == cardsByBot_.end() || it->second != cards) {
            cardsByBot_[bot] = std::move(cards);
            tell(BotFeedResultsField::cardsByBot);
            raise();
        }
        // Runs for unchanged cards too: a good answer ends an earlier problem and shows that the
        // hub does offer the action.
        setProblem(std::nullopt);
        setOlderHub(false);
        co_return;
    }
    if (notOnTheList(reply->error())) {
        // This refusal is not reported as a problem, since the chats can serve instead.
        setOlderHub(true);
        co_return;
    }
    setProblem(failureDescription(reply->error()));
}

void BotFeedResults::applyThread(const std::string& chat, std::vector<Message> messages) {
    auto it = byChat_.find(chat);
    // As with cards, a thread is stored on its first read even if empty, and an equal one doesn't
    // raise the revision.
    if (it == byChat_.end() || it->second != messages) {
        byChat_[chat] = std::move(messages);
        tell(BotFeedResultsField::byChat);
        raise();
    }
    setProblem(std::nullopt);
}

asio::awaitable<void> BotFeedResults::load(std::vector<std::string> chats, std::shared_ptr<HubAPI> client) {
    if (!client || chats.empty()) co_return;
    auto self = shared_from_this();
    auto ex = co_await asio::this_coro::executor;
    // Shared by the caller and the tasks, since tasks can outlive a cancelled caller. Its counter
    // and flag have no lock, so the executor must not run the tasks in parallel.
    auto join = std::make_shared<Join>(ex, chats.size());
    // What a task needs is passed as arguments, which the coroutine copies. Captures would belong
    // to the lambda object, which is gone before the task finishes.
    for (const auto& chat : chats) {
        // Each read runs in its own task, not cancelled with the caller, holding the store and the client.
        asio::co_spawn(
            ex,
            [](std::shared_ptr<BotFeedResults> store, std::shared_ptr<HubAPI> api, std::string chat,
               std::shared_ptr<Join> join) -> asio::awaitable<void> {
                auto thread = co_await api->thread(chat);
                if (!join->dropped) {
                    if (thread)
                        store->applyThread(chat, std::move(thread).value().messages);
                    else
                        store->setProblem(failureDescription(thread.error()));
                    // A failed read counts as well, so a chat that can't be read doesn't keep
                    // hasRead() false.
                    store->read_.insert(chat);
                    store->tell(BotFeedResultsField::read);
                }
                // Counts down for dropped reads too; the last one wakes the caller.
                if (--join->left == 0) join->gate.cancel();
            }(self, client, chat, join),
            asio::detached);
    }
    // Reads that answer at once may all be applied before this waits.
    if (join->left == 0) co_return;
    asio::error_code woke;
    // Both the last read and a cancelled caller end this wait with an abort error, so it is stored
    // rather than thrown, and the count tells the two apart.
    co_await join->gate.async_wait(asio::redirect_error(asio::use_awaitable, woke));
    if (join->left > 0) join->dropped = true;
}

BotFeedResult BotFeedResults::result(const FeedRunCard& c) {
    const RunCard& r = c.run;
    // The card's own chat comes first, then the run's; with neither, the chat is empty.
    std::string chat = c.chatId ? *c.chatId : r.chatId ? *r.chatId : std::string();
    // The fields are filled by position. A result from a card has a summary but no further text or
    // attachments, while one made from a message has those but no run.
    return BotFeedResult{c.key, r.routineId, r.routine, r.at, r.summary, {}, std::move(chat), {}, r, c.messageId};
}

std::vector<BotFeedResult> BotFeedResults::results(const std::vector<Routine>& routines, const BotID& bot) {
    const auto& cards = cardsByBot();
    // These three calls are made for the read they note in fields_; their values are not used
    // here.
    revision();
    olderHub();
    read();
    // An entry for the bot decides even when it holds no cards; the routines' chats are used only
    // without one.
    if (auto it = cards.find(bot); it != cards.end()) {
        std::vector<BotFeedResult> out;
        for (const auto& c : it->second) out.push_back(result(c));
        newestFirst(out);
        return out;
    }
    return results(routines);
}

std::vector<BotFeedResult> BotFeedResults::results(const std::vector<Routine>& routines) {
    const std::int64_t noted = revision();
    std::vector<BotFeedResult> out;
    for (const auto& r : routines) {
        const auto& made = routineResults(r, noted);
        out.insert(out.end(), made.begin(), made.end());
    }
    newestFirst(out);
    return out;
}

const std::vector<BotFeedResult>& BotFeedResults::routineResults(const Routine& routine, std::int64_t noted) {
    // The function returns a reference, so a routine without a chat needs an empty list that stays
    // alive.
    static const std::vector<BotFeedResult> none;
    if (!routine.chatID) return none;
    auto found = made_.find(routine.id);
    // The revision covers the messages, but a routine can be renamed or given another chat without
    // raising it, so both are compared too.
    if (found != made_.end() && found->second.revision == noted && found->second.chat == *routine.chatID &&
        found->second.name == routine.name)
        return found->second.results;
    std::vector<const Message*> said;
    if (auto it = byChat_.find(*routine.chatID); it != byChat_.end())
        for (const auto& m : it->second)
            if (m.role == Message::Role::bot && !platform::trimWhitespace(m.text.str()).empty()) said.push_back(&m);
    // Keeps the last resultsPerChat messages in thread order and drops those before them.
    if (said.size() > resultsPerChat) said.erase(said.begin(), said.end() - static_cast<std::ptrdiff_t>(resultsPerChat));
    std::vector<BotFeedResult> results;
    for (const Message* m : said) {
        const auto all = lines(platform::trimWhitespace(m->text.str()));
        std::size_t head = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!plain(all[i]).empty()) {
                head = i;
                break;
            }
        std::string rest;
        for (std::size_t i = head + 1; i < all.size(); ++i) {
            if (i > head + 1) rest += '\n';
            rest += all[i];
        }
        results.push_back(BotFeedResult{m->id, routine.id, routine.name, m->createdAt, plain(all[head]),
                                        std::string(platform::trimWhitespace(rest)), *routine.chatID, m->attachments, std::nullopt,
                                        std::nullopt});
    }
    // Each routine has one entry, which is overwritten, so the returned reference shows new
    // contents after the next rebuild.
    auto& entry = made_[routine.id];
    entry = MadeResults{noted, *routine.chatID, routine.name, std::move(results)};
    return entry.results;
}

bool BotFeedResults::hasRead(const std::vector<Routine>& routines, const BotID& bot) const {
    if (cardsByBot().contains(bot)) return true;
    if (olderHub()) return hasRead(routines);
    // Neither cards nor a refusal has arrived yet, so nothing is known about this bot.
    return false;
}

bool BotFeedResults::hasRead(const std::vector<Routine>& routines) const {
    const auto& tried = read();
    for (const auto& r : routines)
        if (r.chatID && !tried.contains(*r.chatID)) return false;
    return true;
}

std::string BotFeedResults::plain(std::string_view line) {
    // Removing the signs from "## Plan" leaves a leading space, which the final trim takes away.
    std::string_view s = platform::trimAsciiStart(platform::trimBlanks(line), "#");
    if (s.starts_with("- ") || s.starts_with("* ")) s.remove_prefix(2);
    // A bullet with nothing after it is marks only, as a heading's signs are.
    else if (s == "-" || s == "*") s = {};
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only pairs are removed: "- **Done** now" becomes "Done now", while the single star in
        // "2*3" stays.
        if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '*') {
            ++i;
            continue;
        }
        out += s[i];
    }
    return std::string(platform::trimBlanks(out));
}

std::string BotFeedResults::tidy(std::string_view text) {
    std::string out;
    bool first = true;
    for (std::string_view line : lines(text)) {
        if (!first) out += '\n';
        first = false;
        const std::string_view t = platform::trimBlanks(line);
        // "## Plan" becomes "**Plan**". plain() first takes out bold marks inside the heading,
        // which would otherwise close the new ones early. Bullets lose their indent, and other
        // lines are copied untrimmed.
        if (t.starts_with("#"))
            out += "**" + plain(line) + "**";
        else if (t.starts_with("- ") || t.starts_with("* "))
            out += "\u2022 " + std::string(t.substr(2));
        else
            out += line;
    }
    return out;
}

}  // namespace velto::kit
