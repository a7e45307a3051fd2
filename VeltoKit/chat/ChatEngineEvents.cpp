// Every hub event enters the engine's state here: a batch of one event, or a frame of pieces.

#include <algorithm>
#include <memory>

#include <asio/awaitable.hpp>

#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/foundation/MessagePatch.h"
#include "VeltoKit/status/WidgetRefresh.h"

namespace velto::kit {

namespace {

// The chat an event is about, for the events recorded while that chat loads.
const std::string* eventChat(const HubEvent& event) {
    // The pointer is borrowed, so it must not be used after the event is gone. Kinds that match no
    // line here give null, and applyEvents then does not pass them to store_.arrived.
    if (event.is<HubEvent::ChatChanged>()) return &event.as<HubEvent::ChatChanged>().chat.id;
    if (event.is<HubEvent::ChatRemoved>()) return &event.as<HubEvent::ChatRemoved>().id;
    if (event.is<HubEvent::MessageChanged>()) return &event.as<HubEvent::MessageChanged>().message.chatId;
    if (event.is<HubEvent::Delta>()) return &event.as<HubEvent::Delta>().delta.chatId;
    if (event.is<HubEvent::Update>()) return &event.as<HubEvent::Update>().update.chatId();
    if (event.is<HubEvent::MessageStatusChanged>()) return &event.as<HubEvent::MessageStatusChanged>().patch.chatId;
    return nullptr;
}

// An entry holds the changed message ids, an empty set when just the chat changed, or no set at
// all once the chat was removed. A message noted after a removal in the same batch leaves the
// entry without a set.
void noteChanged(ChatEngine::ChangeSet& changes, const std::string& chat, const std::string& message) {
    auto it = changes.find(chat);
    if (it == changes.end()) {
        changes.emplace(chat, std::set<std::string>{message});
        return;
    }
    if (it->second) it->second->insert(message);
}

}  // namespace

// Takes a batch through fixed phases: resolve patches, note what was held before, handle and apply
// each event in order, then tell observers, refresh the models and start the needed loads. Patches
// are all resolved first, against the store as it was before any event of this batch was applied.
void ChatEngine::applyEvents(std::vector<HubEvent> events) {
    for (HubEvent& e : events) e = store_.resolvePatch(std::move(e));

    ChangeSet changes;
    std::vector<std::string> reload;
    // Keeps each id once, so several events about one chat ask for a single load.
    auto addReload = [&reload](const std::string& id) {
        if (std::find(reload.begin(), reload.end(), id) == reload.end()) reload.push_back(id);
    };
    const bool hasBots = std::any_of(events.begin(), events.end(), [](const HubEvent& e) { return e.is<HubEvent::Bots>(); });
    std::vector<Bot> botsBefore;
    bool botsKnownBefore = false;
    std::optional<BotID> newChatBotBefore;
    // The bots are copied only when the batch holds a Bots event, which spares other batches the
    // copy.
    if (hasBots) {
        botsBefore = store_.stored.bots;
        botsKnownBefore = store_.stored.botsKnown;
        newChatBotBefore = store_.stored.newChatBot;
    }
    // Compared after the loop to tell whether applying the batch moved the revision.
    const std::int64_t revision = store_.stored.chatsRevision;
    bool onlyPieces = true, listMoved = false, botsSeen = false;

    for (const HubEvent& event : events) {
        if (auto id = store_.reloadForUnheld(event)) addReload(*id);

        // The desk hears the event before stored.apply runs below, so it judges the event against
        // the state that came before it.
        Heard heard = store_.alertDesk.hear(event, store_.stored, date());
        if (heard.news) {
            if (onNews) onNews(*heard.news);
            context_.widgets.changed(date());
        }
        if (heard.alert && onAlert) onAlert(*heard.alert);

        // Skips the rest of the loop, apply included, so an Alive among pieces does not make the
        // batch count as mixed.
        if (event.is<HubEvent::Alive>()) continue;
        if (event.is<HubEvent::Bots>()) {
            botsSeen = true;
        } else if (event.is<HubEvent::ChatChanged>()) {
            // try_emplace leaves an existing entry alone, so message ids noted earlier in the
            // batch are not lost.
            changes.try_emplace(event.as<HubEvent::ChatChanged>().chat.id, std::set<std::string>{});
            context_.widgets.changed(date());
            listMoved = true;
        } else if (event.is<HubEvent::ChatRemoved>()) {
            const std::string id = event.as<HubEvent::ChatRemoved>().id;
            if (onChatRemoved) onChatRemoved(id);
            // The message ids are gathered from the held thread before the removal is applied, so
            // that their logs can be forgotten too.
            if (auto thread = store_.stored.threads.find(id); thread != store_.stored.threads.end()) {
                std::vector<std::string> ids;
                for (const Message& m : thread->second) ids.push_back(m.id);
                store_.logs().forget(id, ids);
            }
            // Replaces whatever was noted for this chat earlier in the batch: single messages no
            // longer matter once it is removed.
            changes.insert_or_assign(id, std::nullopt);
            listMoved = true;
        } else if (event.is<HubEvent::MessageChanged>()) {
            const Message& m = event.as<HubEvent::MessageChanged>().message;
            if (auto thread = store_.stored.threads.find(m.chatId); thread != store_.stored.threads.end()) {
                const auto& held = thread->second;
                // Has to be checked before apply takes the event. Only a message new to a held
                // thread is offered to the outbox; a change to a known one is not.
                const bool known = std::any_of(held.rbegin(), held.rend(), [&](const Message& h) { return h.id == m.id; });
                if (!known) landFromOutbox(m);
            }
            noteChanged(changes, m.chatId, m.id);
            listMoved = true;
        } else if (event.is<HubEvent::Delta>() || event.is<HubEvent::Update>()) {
            const std::string& chat = event.is<HubEvent::Delta>() ? event.as<HubEvent::Delta>().delta.chatId
                                                                  : event.as<HubEvent::Update>().update.chatId();
            const std::string& message = event.is<HubEvent::Delta>() ? event.as<HubEvent::Delta>().delta.messageId
                                                                     : event.as<HubEvent::Update>().update.messageId();
            noteChanged(changes, chat, message);
            store_.letWordsGo(chat, message);
            // Pieces normally leave listMoved as it was; an update whose name starts with an
            // underscore is the exception.
            if (event.is<HubEvent::Update>() && event.as<HubEvent::Update>().update.update().sessionUpdate().starts_with("_"))
                listMoved = true;
        } else if (event.is<HubEvent::Plan>()) {
            if (onPlanChanged) onPlanChanged(event.as<HubEvent::Plan>().project);
            context_.widgets.changed(date());
        } else if (event.is<HubEvent::ProjectFiles>()) {
            if (onProjectFilesChanged) onProjectFilesChanged(event.as<HubEvent::ProjectFiles>().project);
        } else if (event.is<HubEvent::MessageStatusChanged>()) {
            const MessagePatch& patch = event.as<HubEvent::MessageStatusChanged>().patch;
            noteChanged(changes, patch.chatId, patch.id);
            listMoved = true;
        } else if (event.is<HubEvent::Tasks>()) {
            if (onTasksChanged) onTasksChanged();
        } else if (event.is<HubEvent::Projects>()) {
            if (onProjectsChanged) onProjectsChanged();
        } else if (event.is<HubEvent::Routines>()) {
            if (onRoutinesChanged) onRoutinesChanged();
        } else if (event.is<HubEvent::Status>()) {
            if (onStatusChanged) onStatusChanged();
        } else if (event.is<HubEvent::Resync>()) {
            // A valid resyncing handle means one was already started, so a second Resync event
            // does not start another beside it.
            if (client_ && !link_.resyncing.valid() && live())
                link_.resyncing = platform::spawn(context_.loop, resyncBody(weak_from_this(), client_));
        }
        if (!event.is<HubEvent::Delta>() && !event.is<HubEvent::Update>()) onlyPieces = false;
        if (const std::string* chat = eventChat(event)) {
            store_.arrived(*chat, event);
        }
        if (auto id = store_.stored.apply(event)) addReload(*id);
    }

    // The engine's observers hear with the models' once every open chat's model holds this batch.
    platform::NoticeHold hold;
    // Three deltas in a batch are told soon; three deltas and one status change are told at once.
    if (onlyPieces) {
        store_.tellStateSoon();
    } else {
        store_.tell(ChatStoreField::state);
        store_.stateTold();
    }
    store_.refreshMarks(store_.stored.chatsRevision != revision, listMoved);
    // A Bots event that repeats what was already held tells nobody, since all three values are
    // compared with the copies taken before the loop.
    if (botsSeen && (store_.stored.bots != botsBefore || store_.stored.botsKnown != botsKnownBefore ||
                     store_.stored.newChatBot != newChatBotBefore)) {
        store_.tell(ChatStoreField::bots);
        if (onBotsChanged) onBotsChanged();
    }
    store_.refreshModels(changes);
    persist_.saveCacheSoon();
    hold.end();
    // Loads start after the hold has ended and the models are refreshed. A chat that is already
    // loading is not started again.
    for (const std::string& id : reload)
        if (!store_.loading.count(id)) (void)startLoad(id);
    // A second pass, because marking as read has to follow the apply and refresh of the whole
    // batch. It needs the chat to be unread, on show and with someone here; otherwise it stays
    // unread.
    for (const HubEvent& event : events) {
        if (!event.is<HubEvent::ChatChanged>()) continue;
        const Chat& c = event.as<HubEvent::ChatChanged>().chat;
        if (c.unread && store_.heldShowing() == c.id && someoneHere()) markRead(c.id);
    }
}

// Pairs an arriving message with the outgoing one it came from, and does nothing when the outbox
// finds no match.
void ChatEngine::landFromOutbox(const Message& message) {
    std::optional<OutgoingMessage> landed = outbox_.heldOutbox().land(message);
    if (!landed) return;
    outbox_.tell(OutboxField::outbox);
    // While a sender is registered for this route, the landed entry stays in the outbox and is not
    // removed here. With no sender it is removed now and the unsent messages are saved.
    if (senders.count(landed->route)) return;
    outbox_.heldOutbox().remove(landed->clientId);
    outbox_.tell(OutboxField::outbox);
    persist_.saveUnsentSoon();
}

void ChatEngine::saveUnsentSoon() { persist_.saveUnsentSoon(); }

}  // namespace velto::kit
