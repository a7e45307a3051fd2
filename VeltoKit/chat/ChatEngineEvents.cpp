// Every hub event enters the engine's state here: a batch of one event, or a frame of pieces.

#include <algorithm>
#include <memory>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/status/WidgetRefresh.h"

namespace velto::kit {

namespace {

// The chat an event is about, for the events recorded while that chat loads.
const std::string* eventChat(const HubEvent& event) {
    if (event.is<HubEvent::ChatChanged>()) return &event.as<HubEvent::ChatChanged>().chat.id;
    if (event.is<HubEvent::ChatRemoved>()) return &event.as<HubEvent::ChatRemoved>().id;
    if (event.is<HubEvent::MessageChanged>()) return &event.as<HubEvent::MessageChanged>().message.chatId;
    if (event.is<HubEvent::Delta>()) return &event.as<HubEvent::Delta>().delta.chatId;
    if (event.is<HubEvent::Update>()) return &event.as<HubEvent::Update>().update.chatId();
    if (event.is<HubEvent::MessageStatusChanged>()) return &event.as<HubEvent::MessageStatusChanged>().patch.chatId;
    return nullptr;
}

void noteChanged(ChatEngine::ChangeSet& changes, const std::string& chat, const std::string& message) {
    auto it = changes.find(chat);
    if (it == changes.end()) {
        changes.emplace(chat, std::set<std::string>{message});
        return;
    }
    if (it->second) it->second->insert(message);
}

}  // namespace

HubEvent ChatEngine::resolvePatch(HubEvent event) const {
    if (!event.is<HubEvent::MessageStatusChanged>()) return event;
    const MessagePatch& patch = event.as<HubEvent::MessageStatusChanged>().patch;
    auto thread = stored_.threads.find(patch.chatId);
    if (thread == stored_.threads.end()) return event;
    const auto& messages = thread->second;
    for (auto m = messages.rbegin(); m != messages.rend(); ++m)
        if (m->id == patch.id) return HubEvent{HubEvent::MessageChanged{patch.applied(*m)}};
    return event;
}

std::optional<std::string> ChatEngine::reloadForUnheld(const HubEvent& event) {
    const std::string* chat = nullptr;
    const std::string* message = nullptr;
    if (event.is<HubEvent::Delta>()) {
        chat = &event.as<HubEvent::Delta>().delta.chatId;
        message = &event.as<HubEvent::Delta>().delta.messageId;
    } else if (event.is<HubEvent::Update>()) {
        chat = &event.as<HubEvent::Update>().update.chatId();
        message = &event.as<HubEvent::Update>().update.messageId();
    } else {
        return std::nullopt;
    }
    auto thread = stored_.threads.find(*chat);
    if (thread == stored_.threads.end()) return std::nullopt;
    const auto& messages = thread->second;
    for (auto m = messages.rbegin(); m != messages.rend(); ++m)
        if (m->id == *message) return std::nullopt;
    const platform::Duration at = now();
    std::erase_if(unheldReadAt_, [&](const auto& entry) { return at - entry.second >= unheldReadEvery; });
    const std::string key = *chat + "/" + *message;
    if (unheldReadAt_.count(key)) return std::nullopt;
    unheldReadAt_[key] = at;
    return *chat;
}

void ChatEngine::applyEvents(std::vector<HubEvent> events) {
    for (HubEvent& e : events) e = resolvePatch(std::move(e));

    ChangeSet changes;
    std::vector<std::string> reload;
    auto addReload = [&reload](const std::string& id) {
        if (std::find(reload.begin(), reload.end(), id) == reload.end()) reload.push_back(id);
    };
    const bool hasBots = std::any_of(events.begin(), events.end(), [](const HubEvent& e) { return e.is<HubEvent::Bots>(); });
    std::vector<Bot> botsBefore;
    bool botsKnownBefore = false;
    std::optional<BotID> newChatBotBefore;
    if (hasBots) {
        botsBefore = stored_.bots;
        botsKnownBefore = stored_.botsKnown;
        newChatBotBefore = stored_.newChatBot;
    }
    const std::int64_t revision = stored_.chatsRevision;
    bool onlyPieces = true, listMoved = false, botsSeen = false;

    for (const HubEvent& event : events) {
        if (auto id = reloadForUnheld(event)) addReload(*id);

        Heard heard = alertDesk_.hear(event, stored_, date());
        if (heard.news) {
            if (onNews) onNews(*heard.news);
            context_.widgets.changed(date());
        }
        if (heard.alert && onAlert) onAlert(*heard.alert);

        if (event.is<HubEvent::Alive>()) continue;
        if (event.is<HubEvent::Bots>()) {
            botsSeen = true;
        } else if (event.is<HubEvent::ChatChanged>()) {
            changes.try_emplace(event.as<HubEvent::ChatChanged>().chat.id, std::set<std::string>{});
            context_.widgets.changed(date());
            listMoved = true;
        } else if (event.is<HubEvent::ChatRemoved>()) {
            const std::string id = event.as<HubEvent::ChatRemoved>().id;
            if (onChatRemoved) onChatRemoved(id);
            if (auto thread = stored_.threads.find(id); thread != stored_.threads.end()) {
                std::vector<std::string> ids;
                for (const Message& m : thread->second) ids.push_back(m.id);
                logs_->forget(id, ids);
            }
            changes.insert_or_assign(id, std::nullopt);
            listMoved = true;
        } else if (event.is<HubEvent::MessageChanged>()) {
            const Message& m = event.as<HubEvent::MessageChanged>().message;
            if (auto thread = stored_.threads.find(m.chatId); thread != stored_.threads.end()) {
                const auto& held = thread->second;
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
            if (auto model = threadModels_.find(chat); model != threadModels_.end())
                if (auto words = model->second->message(message)) words->letWordsGo();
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
            if (client_ && !resyncing_.valid() && live())
                resyncing_ = platform::spawn(context_.loop, resyncBody(weak_from_this(), client_));
        }
        if (!event.is<HubEvent::Delta>() && !event.is<HubEvent::Update>()) onlyPieces = false;
        if (const std::string* chat = eventChat(event)) {
            if (auto waiting = arrivals_.find(*chat); waiting != arrivals_.end()) waiting->second.events.push_back(event);
        }
        if (auto id = stored_.apply(event)) addReload(*id);
    }

    // The engine's observers hear with the models' once every open chat's model holds this batch.
    platform::NoticeHold hold;
    if (onlyPieces) {
        tellStateSoon();
    } else {
        tell(ChatEngineField::state);
        stateTold();
    }
    refreshMarks(stored_.chatsRevision != revision, listMoved);
    if (botsSeen && (stored_.bots != botsBefore || stored_.botsKnown != botsKnownBefore ||
                     stored_.newChatBot != newChatBotBefore)) {
        tell(ChatEngineField::bots);
        if (onBotsChanged) onBotsChanged();
    }
    refreshModels(changes);
    saveCacheSoon();
    hold.end();
    for (const std::string& id : reload)
        if (!loading_.count(id)) (void)startLoad(id);
    for (const HubEvent& event : events) {
        if (!event.is<HubEvent::ChatChanged>()) continue;
        const Chat& c = event.as<HubEvent::ChatChanged>().chat;
        if (c.unread && showing_ == c.id && someoneHere()) markRead(c.id);
    }
}

void ChatEngine::landFromOutbox(const Message& message) {
    std::optional<OutgoingMessage> landed = outbox_.land(message);
    if (!landed) return;
    tell(ChatEngineField::outbox);
    if (senders.count(landed->route)) return;
    outbox_.remove(landed->clientId);
    tell(ChatEngineField::outbox);
    saveUnsentSoon();
}

void ChatEngine::saveUnsentSoon() {
    pendingSave_.cancel();
    pendingSave_ = platform::spawn(
        context_.loop, [](std::weak_ptr<ChatEngine> weak, platform::Clock& clock) -> asio::awaitable<void> {
            if (!co_await clock.sleep(saveDelay)) co_return;
            auto self = weak.lock();
            if (!self) co_return;
            self->pendingSave_.detach();
            self->pendingSave_ = platform::Task();
            // Held weakly across the save too: it re-checks after each wait.
            ChatEngine* engine = self.get();
            self.reset();
            if (!weak.expired()) co_await engine->saveNow();
        }(weak_from_this(), context_.clock));
}

}  // namespace velto::kit
