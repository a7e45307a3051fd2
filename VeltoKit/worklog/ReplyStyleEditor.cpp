/*
 * Holds the logic behind choosing and writing a bot's reply style. A draft decides whether a pick
 * opens the editor, changes nothing or is to be saved; the face is worked out afresh from the
 * hub's view, the bot's own style and that draft; the model does the reading and writing over the
 * hub. Every write goes through `change()`, which runs one at a time, while `choose()`, `save()`,
 * `backToPreset()` and `undo()` give it a key and keep `dropped_` up to date when it succeeds.
 * Reads and writes share the counter `newest_`, so a late read cannot overwrite a newer view.
 */
#include "VeltoKit/worklog/ReplyStyleEditor.h"

#include <asio/error.hpp>
#include <asio/system_error.hpp>
#include <asio/this_coro.hpp>

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace R = ReplyStyleRules;

// The empty value stands for following the default; `ReplyStyleModel::choose()` turns it into a
// reset.
std::vector<ReplyStyleOption> ReplyStyleOption::all(const ReplyStyleView& view) {
    std::vector<ReplyStyleOption> out;
    out.push_back({"", "Same as the default",
                   view.defaultName ? "Follows the default (now " + *view.defaultName + ")" : "Follows the default"});
    for (const auto& p : view.presets) out.push_back({p.id, p.name, p.description});
    out.push_back({R::custom, "Custom", "Your own words"});
    return out;
}

ReplyStyleDraft::Next ReplyStyleDraft::choose(const std::string& value, const std::string& saved) {
    // Tested before the comparison with `saved`, so picking custom again when it is already saved
    // returns Write and keeps the draft. The fresh draft holds an empty string, not an absent
    // text, so the face shows an empty box instead of the saved words.
    if (R::same(value, R::custom)) {
        if (!R::same(saved, R::custom)) *this = ReplyStyleDraft{true, false, std::string()};
        return Write{};
    }
    if (R::same(value, saved)) {
        cancel();
        return Stay{};
    }
    return Save{value};
}

ReplyStyleFace::ReplyStyleFace(const ReplyStyleView& view, const BotReplyStyle& mine, const ReplyStyleDraft& draft) {
    const auto known = view.known();
    options = ReplyStyleOption::all(view);
    picked = R::picked(mine.preset, known, draft.adding);
    // Passes false for adding, so this stays on what the hub holds while `picked` may already be
    // on an unsaved custom choice.
    saved = R::picked(mine.preset, known, false);
    kind = R::kind(picked, mine.effective.text);
    savedWords = R::savedWords(picked, mine.text, mine.effective.text);
    // A draft text wins even when it is empty; only an absent one falls back to the saved words.
    shown = draft.text.value_or(savedWords);
    changed = R::changed(draft.text, savedWords);
    typedProblem = R::typedProblem(picked, draft.text, view.max);
    letters = R::letters(shown);
    max = view.max;
    canSave = R::mayWrite(picked, draft.text, savedWords, view.max);
    typing = kind == ReplyWordsKind::custom || (kind == ReplyWordsKind::preset && draft.editing);
    edited = mine.effective.edited && kind == ReplyWordsKind::preset;
    canEdit = kind == ReplyWordsKind::preset && !draft.editing;
}

// Empty when the saved value matches none of the options.
std::optional<ReplyStyleOption> ReplyStyleFace::savedOption() const {
    for (const auto& o : options)
        if (o.value == saved) return o;
    return std::nullopt;
}

std::optional<std::string> ReplyStyleFace::title() const {
    switch (kind) {
        case ReplyWordsKind::follows: return "Words from the default";
        case ReplyWordsKind::nothing: return std::nullopt;
        case ReplyWordsKind::preset: return "Words it is told";
        case ReplyWordsKind::custom: return "Your own words";
    }
    return std::nullopt;
}

std::optional<std::string> ReplyStyleFace::nothingSays() const {
    if (kind != ReplyWordsKind::nothing) return std::nullopt;
    if (picked.empty()) return "The default adds nothing, so this bot writes the way it normally does.";
    return "Nothing is added. This bot writes the way it normally does.";
}

ReplyStyleModel::ReplyStyleModel(std::string bot, HubAPI* client, std::optional<ReplyStyleView> view, MakeID makeID)
    : bot_(std::move(bot)), view_(std::move(view)), client_(client), makeID_(std::move(makeID)) {
    // An empty function passed as `makeID` would throw when called, so random ids take its place.
    if (!makeID_) makeID_ = [] { return platform::Uuid::random().text(); };
}

// Null while there is no view. Callers take what they need from the result before awaiting a
// change, because a successful one replaces `view_`.
const BotReplyStyle* ReplyStyleModel::mine() const {
    const auto& v = view();
    return v ? v->bot(bot_) : nullptr;
}

std::optional<std::string> ReplyStyleModel::message() const {
    if (problem()) return problem();
    return readProblem();
}

// Sends one write, or a reset when `preset` is absent. The key names the request: its id stays in
// `changeIDs_` after an unclear failure, so repeating the same request sends the same id again.
// Success, or a failure the hub never got, erases it, and the next try gets a new one.
asio::awaitable<bool> ReplyStyleModel::change(std::string key, std::optional<std::string> preset, std::string text) {
    if (busy_) co_return false;
    fields_.set(busy_, true, ReplyStyleField::busy);
    fields_.set(problem_, std::nullopt, ReplyStyleField::problem);
    auto id = changeIDs_.find(key);
    if (id == changeIDs_.end()) id = changeIDs_.emplace(key, makeID_()).first;
    const std::string clientId = id->second;

    // Starts as a failure, so a null client takes the same path as a failed call and still clears
    // `busy_`.
    platform::Result<ReplyStyleView, HubFailure> answer = HubFailure(HubError::notJoined());
    if (client_) {
        try {
            if (preset)
                answer = co_await setReplyStyle(*client_, bot_, *preset, std::move(text), clientId);
            else
                answer = co_await resetReplyStyle(*client_, bot_, clientId);
        } catch (const asio::system_error& e) {
            // Cancelled while the hub may have got it: a failure like any other, never a model left busy.
            if (e.code() != asio::error::operation_aborted) throw;
            answer = HubFailure(HubError::failing("Cancelled."));
        }
    }
    if (answer) {
        changeIDs_.erase(key);
        // Outdates reads already under way: a load holding ticket 4 finds 5 here and drops its
        // answer, which may predate this change.
        ++newest_;
        fields_.set(view_, std::optional<ReplyStyleView>(std::move(answer.value())), ReplyStyleField::view);
        fields_.set(busy_, false, ReplyStyleField::busy);
        co_return true;
    }
    const HubFailure& failure = answer.error();
    // Only a request that never arrived surely changed nothing; otherwise the message says the
    // outcome is unknown.
    const bool neverGotIt = hubNeverGotIt(failure);
    if (neverGotIt) changeIDs_.erase(key);
    const std::string words = failureDescription(failure);
    fields_.set(problem_, std::optional<std::string>(neverGotIt ? words : "Couldn't tell whether it changed. " + words),
                ReplyStyleField::problem);
    fields_.set(busy_, false, ReplyStyleField::busy);
    co_return false;
}

asio::awaitable<void> ReplyStyleModel::load() {
    if (!client_) {
        fields_.set(readProblem_, std::optional<std::string>(errorDescription(HubError::notJoined())),
                    ReplyStyleField::readProblem);
        co_return;
    }
    const int64_t ticket = ++newest_;
    std::optional<platform::Result<ReplyStyleView, HubFailure>> answer;
    try {
        answer = co_await replyStyle(*client_, bot_);
    } catch (const asio::system_error& e) {
        // The hub client throws when its caller is cancelled: a read nobody waits for says nothing.
        if (e.code() != asio::error::operation_aborted) throw;
    }
    // Still empty only after a cancelled read, which leaves the view and the problem as they were.
    if (!answer) co_return;
    // A cancelled read may also come back as an ordinary failure; the state tells that apart, so
    // it is not shown as a problem. An answer that did arrive is kept either way.
    const auto state = co_await asio::this_coro::cancellation_state;
    if (ticket != newest_) co_return;  // a newer read or a change came in between
    if (*answer) {
        fields_.set(view_, std::optional<ReplyStyleView>(std::move(answer->value())), ReplyStyleField::view);
        fields_.set(readProblem_, std::nullopt, ReplyStyleField::readProblem);
    } else if (state.cancelled() == asio::cancellation_type::none) {
        fields_.set(readProblem_, std::optional<std::string>(failureDescription(answer->error())),
                    ReplyStyleField::readProblem);
    }
}

asio::awaitable<bool> ReplyStyleModel::choose(std::string preset) {
    const BotReplyStyle* own = mine();
    if (!own) co_return false;
    // Worked out before the change, while `own` still describes the old style.
    const auto lost = R::lost(*own, view_->known());
    const bool ok = preset.empty() ? co_await change("reset", std::nullopt, "")
                                   : co_await change("set " + preset + '\0', preset, "");
    // Replaces whatever was dropped earlier, so undo goes back one step only; a failed change
    // leaves the earlier one in place.
    if (ok) fields_.set(dropped_, lost, ReplyStyleField::dropped);
    co_return ok;
}

asio::awaitable<bool> ReplyStyleModel::save(std::string preset, std::string text) {
    // Tidied before the key is built, so texts that tidy to the same words count as one request.
    // The zero byte parts preset from words: "set brief", zero, "Be short" differs from the key
    // with nothing after the zero, which `choose()` and `backToPreset()` use.
    const std::string words = R::tidy(text);
    const bool ok = co_await change("set " + preset + '\0' + words, preset, words);
    if (ok) fields_.set(dropped_, std::nullopt, ReplyStyleField::dropped);
    co_return ok;
}

asio::awaitable<bool> ReplyStyleModel::backToPreset(std::string preset) {
    const BotReplyStyle* own = mine();
    // Copied, since the change replaces the view these words come from.
    std::string old = own ? own->text : std::string();
    const bool ok = co_await change("set " + preset + '\0', preset, "");
    if (ok)
        fields_.set(dropped_,
                    std::optional<ReplyStyleDropped>(
                        ReplyStyleDropped{preset, std::move(old), "Your edited words were dropped."}),
                    ReplyStyleField::dropped);
    co_return ok;
}

asio::awaitable<bool> ReplyStyleModel::undo() {
    if (!dropped_) co_return false;
    // A copy that stays the same across the await; `dropped_` itself is cleared only on success,
    // so a failed undo can be tried again.
    const ReplyStyleDropped d = *dropped_;
    const bool ok = co_await change("set " + d.preset + '\0' + d.text, d.preset, d.text);
    if (ok) fields_.set(dropped_, std::nullopt, ReplyStyleField::dropped);
    co_return ok;
}

}  // namespace velto::kit
