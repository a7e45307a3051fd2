/*
 * Carries out marks and answers in two steps: the model changes at once, then a detached task
 * sends the change and reads the hub's state again. An answer starts as sending and ends as sent
 * or failed, and only a failed one can be retried or discarded. The tasks hold the model through a
 * shared pointer and find the answer again by its key when the hub replies.
 */
#include <unordered_set>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/chat/ActionIds.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/inbox/InboxCalls.h"
#include "VeltoKit/mail/InboxMail.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

void InboxMail::open(const MailItem& item) {
    setSelection(item.key);
    // Opening an item that is already read sends nothing.
    if (item.unread) changeMarks(item.key, true, std::nullopt);
}

void InboxMail::markUnread(const MailItem& item) { changeMarks(item.key, false, std::nullopt); }

void InboxMail::archive(const MailItem& item) { changeMarks(item.key, std::nullopt, true); }

void InboxMail::changeMarks(const std::string& key, std::optional<bool> read, std::optional<bool> archived) {
    const platform::Date now = context_.clock.now();
    earlier->adjust([&](EarlierMessages& held) { held = held.marking(key, read, archived, now); });
    platform::spawn(context_.loop, sendMarks(shared_from_this(), key, read, archived)).detach();
}

// The arguments are taken by value because the detached task runs on after the caller's references
// may be gone.
platform::Awaitable<void> InboxMail::sendMarks(std::shared_ptr<InboxMail> self, std::string key,
                                               std::optional<bool> read, std::optional<bool> archived) {
    if (auto client = self->client_) {
        std::string clientId = self->ids_();
        // Not shown: the re-read below brings the hub's own marks back.
        (void)co_await mark(*client, std::move(key), read, archived, std::move(clientId));
    }
    auto reader = self->earlier;
    co_await reader->refresh();
}

void InboxMail::answer(const FeedButton& button, const FeedEntry& entry, std::optional<std::string> words) {
    // An "open" button is handled here on the spot: it records no answer and sends nothing to the
    // hub.
    if (button.action == "open") {
        if (openButton) {
            // The copy keeps the handler alive if the call replaces `openButton`.
            auto opening = openButton;
            opening(button);
        }
        return;
    }
    // Only one send per key runs at a time; a failed or sent answer may be replaced by a new one.
    if (auto a = answers_.find(entry.key); a != answers_.end() && a->second.phase.isSending()) return;
    // Must come before sendAnswer, which looks the answer up by key and does nothing when it is
    // absent.
    putAnswer(entry.key, MailAnswer{button, std::move(words), entry, MailPhase::sending(), context_.clock.now()});
    play(button.verb == FeedVerb::deny ? Haptic::warning : Haptic::send);
    sendAnswer(entry.key);
}

void InboxMail::sendAnswer(const std::string& key) {
    auto a = answers_.find(key);
    if (a == answers_.end()) return;
    platform::spawn(context_.loop, sending(shared_from_this(), a->second, key, changeKey(key, a->second))).detach();
}

platform::Awaitable<void> InboxMail::sending(std::shared_ptr<InboxMail> self, MailAnswer answer, std::string key,
                                             std::string changeKey) {
    std::shared_ptr<HubAPI> client = self->client_;
    ActionCall call = [client, button = answer.button.button(),
                       note = answer.words](std::string clientId) -> asio::awaitable<platform::Result<platform::Done, HubFailure>> {
        if (!client) co_return HubFailure(HubError::notJoined());
        co_return co_await press(*client, button, note, std::move(clientId));
    };
    // The function holds `self`, so the pointer to the ids stays valid as long as the function
    // does.
    ActionIdsOf ids = [self] { return &self->changeIDs_; };
    std::function<std::string()> newId = self->ids_;
    auto done = co_await withActionId(std::move(ids), changeKey, std::move(newId), std::move(call));

    const platform::Date now = self->context_.clock.now();
    // Looked up after the wait, since answers_ may have changed meanwhile and an earlier iterator
    // could be invalid.
    auto held = self->answers_.find(key);
    if (done) {
        // A dismissal with "back" set to "true" returns the entry to the list. Its answer is
        // erased, because a sent one would go on hiding the entry with the same time.
        auto back = answer.button.input.find("back");
        const bool goesBack = answer.button.action == "inbox.dismiss" && back != answer.button.input.end() &&
                              back->second == "true";
        if (held != self->answers_.end()) {
            if (goesBack) {
                self->putAnswer(key, std::nullopt);
            } else {
                MailAnswer sent = held->second;
                sent.phase = MailPhase::sent();
                sent.at = now;
                self->putAnswer(key, std::move(sent));
            }
        }
        self->play(Haptic::success);
        // The item is still on screen, so it is marked read as of now; this changes the held marks
        // only and sends nothing.
        if (self->selection_ == key && self->earlier->value())
            self->earlier->adjust([&](EarlierMessages& m) { m = m.marking(key, true, std::nullopt, now); });
    } else {
        if (held != self->answers_.end()) {
            // The failed answer is kept with its reason, so retry and discard have something to
            // work on.
            MailAnswer failed = held->second;
            failed.phase = MailPhase::failed(failureDescription(done.error()));
            failed.at = now;
            self->putAnswer(key, std::move(failed));
        }
        self->play(Haptic::error);
    }
    // Runs after a failure too.
    if (self->refresh) {
        auto refresh = self->refresh;
        co_await refresh();
    }
    auto reader = self->earlier;
    co_await reader->refresh();
    self->forgetSettledAnswers();
}

void InboxMail::forgetSettledAnswers() {
    const auto& held = earlier->value();
    if (!held) return;
    // The keys are gathered first because putAnswer erases from the map this loop walks.
    std::unordered_set<std::string> keys;
    for (const auto& m : held->earlier) keys.insert(m.key);
    std::vector<std::string> settled;
    for (const auto& [key, a] : answers_)
        if (a.phase.isSent() && keys.count(key)) settled.push_back(key);
    for (const auto& key : settled) putAnswer(key, std::nullopt);
}

void InboxMail::retry(const std::string& key) {
    auto a = answers_.find(key);
    if (a == answers_.end() || !a->second.phase.isFailed()) return;
    // The button and words stay the same, so the change key does too.
    MailAnswer again = a->second;
    again.phase = MailPhase::sending();
    putAnswer(key, std::move(again));
    sendAnswer(key);
}

// Takes the same path as a pressed button but plays nothing at the start; the sound comes with the
// outcome.
void InboxMail::dismiss(const FeedEntry& entry) {
    if (auto a = answers_.find(entry.key); a != answers_.end() && a->second.phase.isSending()) return;
    FeedButton dismissal{"Dismissed", "inbox.dismiss", {{"key", entry.key}}, false, std::nullopt, FeedVerb::done,
                         std::nullopt};
    putAnswer(entry.key,
              MailAnswer{std::move(dismissal), std::nullopt, entry, MailPhase::sending(), context_.clock.now()});
    sendAnswer(entry.key);
}

void InboxMail::discard(const std::string& key) {
    auto a = answers_.find(key);
    // A sending answer must stay, or its outcome would have no answer to update.
    if (a == answers_.end() || !a->second.phase.isFailed()) return;
    putAnswer(key, std::nullopt);
}

platform::Awaitable<void> InboxMail::refreshAll() {
    // Keeps the model alive across both waits.
    auto self = shared_from_this();
    if (self->refresh) {
        auto refresh = self->refresh;
        co_await refresh();
    }
    auto reader = self->earlier;
    co_await reader->refresh();
}

}  // namespace velto::kit
