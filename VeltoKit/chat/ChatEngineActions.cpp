// Chat actions: archive, settings, switching a chat's bot and a group's members.

#include <algorithm>
#include <set>

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/chat/ActionIds.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/chat/ChatPlaces.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

// Looks the engine up afresh on each call through a weak pointer, so whoever holds this function
// does not keep the engine alive. It gives null once the engine is gone. The map pointer does not
// own the engine either, so it is good only while something else keeps the engine alive.
ActionIdsOf actionIdsOf(std::weak_ptr<ChatEngine> weak) {
    return [weak]() -> std::map<std::string, std::string>* {
        auto self = weak.lock();
        return self ? &self->actionIDs : nullptr;
    };
}

// Always yields an id: a random UUID stands in both when the engine is gone and when newClientId
// is not set.
std::function<std::string()> clientIdsOf(std::weak_ptr<ChatEngine> weak) {
    return [weak] {
        auto self = weak.lock();
        return self && self->newClientId ? self->newClientId() : platform::Uuid::random().text();
    };
}

}  // namespace

// The client is held by a shared pointer and the engine by a weak one, because the engine may be
// destroyed while the hub is answering. After the wait, state is touched only through self. A
// failed read leaves the archived list that was already held.
platform::Awaitable<void> ChatEngine::loadArchived() {
    auto weak = weak_from_this();
    std::shared_ptr<HubAPI> client = client_;
    if (!client) {
        store_.setArchivedLoad(LoadState::failed(failureDescription(HubError::notJoined())));
        co_return;
    }
    store_.setArchivedLoad(LoadState::loading());
    auto read = co_await client->archivedChats();
    auto self = weak.lock();
    if (!self) co_return;
    if (!read) {
        self->store_.setArchivedLoad(LoadState::failed(failureDescription(read.error())));
        co_return;
    }
    // The list goes in before the state turns to loaded, so code that sees loaded finds the new
    // list.
    self->store_.setArchived(std::move(read).value());
    self->store_.setArchivedLoad(LoadState::loaded());
}

// Success changes nothing in the store here; only a failure shows, through setProblem. Without a
// client the call ends silently.
platform::Awaitable<void> ChatEngine::archive(std::string chatID) {
    auto weak = weak_from_this();
    std::shared_ptr<HubAPI> client = client_;
    if (!client) co_return;
    auto done = co_await client->archive(chatID);
    auto self = weak.lock();
    if (self && !done) self->setProblem(failureDescription(done.error()));
}

// False means the hub refused or the engine went away, and the held list is then left alone.
// Without a client the request is skipped, but the chat still leaves the held list and the answer
// is true.
platform::Awaitable<bool> ChatEngine::unarchive(Chat chat) {
    auto weak = weak_from_this();
    if (std::shared_ptr<HubAPI> client = client_) {
        auto done = co_await client->unarchive(chat.id);
        auto self = weak.lock();
        if (!self) co_return false;
        if (!done) {
            self->setProblem(failureDescription(done.error()));
            co_return false;
        }
    }
    auto self = weak.lock();
    if (!self) co_return false;
    // The list is taken after the wait, not before it, so changes made to it meanwhile are kept.
    auto list = self->store_.heldArchived();
    std::erase_if(list, [&](const Chat& c) { return c.id == chat.id; });
    self->store_.setArchived(std::move(list));
    co_return true;
}

// A route without a chat id must carry a bot, since the bot is dereferenced unchecked. Settings
// that were never stored come back as an empty map.
std::map<std::string, std::string> ChatEngine::settings(const Route& of) {
    if (auto chatID = of.chatID()) {
        store_.read(ChatStoreField::settingsChanged);
        store_.read(ChatStoreField::state);
        auto found = store_.stored.settings.find(*chatID);
        return found == store_.stored.settings.end() ? std::map<std::string, std::string>{} : found->second;
    }
    outbox_.read(OutboxField::newChatSettings);
    for (const auto& [bot, values] : outbox_.heldNewChatSettings())
        if (bot == *of.bot()) return values;
    return {};
}

// Builds the full map from settings() with one key replaced, because the whole map is stored and
// sent, not the single value. A new chat's choice goes to the outbox and ends there. An existing
// chat's choice is recorded at once, then saved to the hub, and put back if the save fails.
platform::Awaitable<void> ChatEngine::choose(std::string value, BotControl control, Route on) {
    auto weak = weak_from_this();
    auto chosen = settings(on);
    chosen[control.id] = value;
    if (!on.chatID()) {
        auto all = outbox_.heldNewChatSettings();
        all[*on.bot()] = chosen;
        setNewChatSettings(std::move(all));
        co_return;
    }
    const std::string chatID = *on.chatID();
    // Copied before record overwrites the held map. It stays empty when the chat had no settings
    // yet.
    std::optional<std::map<std::string, std::string>> previous;
    const auto& held = store_.stored.settings;
    if (auto found = held.find(chatID); found != held.end()) previous = found->second;
    // The revision is read before the write so changedNow receives the number from before the
    // change. The engine is a parameter because the second call comes after the wait and must go
    // through self.
    auto record = [](ChatEngine& engine, const std::string& id, std::map<std::string, std::string> values) {
        const std::int64_t revision = engine.store_.stored.chatsRevision;
        engine.store_.stored.setSettings(std::move(values), id);
        engine.changedNow(revision, std::nullopt);
        engine.store_.settingsMayHaveChanged();
    };
    record(*this, chatID, chosen);
    std::shared_ptr<HubAPI> client = client_;
    // Without a client the choice stays recorded here and is not sent.
    if (!client) co_return;
    auto saved = co_await client->saveSettings(chosen, chatID);
    auto self = weak.lock();
    if (!self || saved) co_return;
    self->setProblem(failureDescription(saved.error()));
    // Put back only what this choice wrote: a later choice or the hub's events win.
    auto now = self->store_.stored.settings.find(chatID);
    // Whole maps are compared. If a was 1 and this choice made it 2, a failed save puts back 1
    // while the map still reads a=2. Had a later choice made it 3, or changed another key, nothing
    // is put back.
    if (now == self->store_.stored.settings.end() || now->second != chosen) co_return;
    record(*self, chatID, previous.value_or(std::map<std::string, std::string>{}));
}

// A missing client and a failed read both give an empty result, so the caller cannot tell them
// apart and no problem is set.
platform::Awaitable<std::optional<ChatPlaces>> ChatEngine::places(Route of) {
    std::shared_ptr<HubAPI> client = client_;
    if (!client) co_return std::nullopt;
    // Must run before the next line, which moves the route away.
    const std::optional<std::string> project = of.bot() ? outbox_.heldNewChatProject() : std::nullopt;
    auto read = co_await kit::places(*client, std::move(of), project);
    if (!read) co_return std::nullopt;
    co_return std::move(read).value();
}

// The answer is the text of a failure. Empty means the switch worked, or that the engine was gone
// by the time the hub answered.
platform::Awaitable<std::optional<std::string>> ChatEngine::switchBot(std::string chatID, BotID to) {
    auto weak = weak_from_this();
    std::shared_ptr<HubAPI> client = client_;
    if (!client) co_return failureDescription(HubError::notJoined());
    std::optional<ChatThread> thread;
    // The key is made of the chat and the bot: chat c1 to bot b2 gives "switch c1 b2", so
    // repeating the same switch produces the same key.
    auto done = co_await withActionId(
        actionIdsOf(weak), "switch " + chatID + " " + to.rawValue(), clientIdsOf(weak),
        [client, chatID, to, &thread](std::string clientId) -> platform::Awaitable<platform::Result<platform::Done, HubFailure>> {
            auto read = co_await client->actionAs<ChatThread>("chat.bot.switch", switchBotInput(chatID, to, clientId));
            if (!read) co_return read.error();
            thread = std::move(read).value();
            co_return platform::Done{};
        });
    auto self = weak.lock();
    if (!self) co_return std::nullopt;
    if (!done) co_return failureDescription(done.error());
    if (thread) self->installThread(*thread, {});
    co_return std::nullopt;
}

platform::Awaitable<std::optional<std::string>> ChatEngine::setMembers(std::string chatID, std::vector<BotID> members) {
    auto weak = weak_from_this();
    std::shared_ptr<HubAPI> client = client_;
    if (!client) co_return failureDescription(HubError::notJoined());
    std::set<std::string> distinct;
    for (const auto& b : members) distinct.insert(b.rawValue());
    // A set smaller than the list means a repeated bot: a, b, a has three members but two distinct
    // ones and is turned down before the hub is asked.
    if (distinct.size() != members.size() || members.size() < 2 || members.size() > 6)
        co_return std::string("A group has two to six bots.");
    std::string key = "members " + chatID + " ";
    // Bots are joined in the order given: chat c1 with a and b gives "members c1 a,b", while b and
    // a makes a different key.
    for (std::size_t i = 0; i < members.size(); ++i) key += (i ? "," : "") + members[i].rawValue();
    std::optional<ChatThread> thread;
    auto done = co_await withActionId(
        actionIdsOf(weak), key, clientIdsOf(weak),
        [client, chatID, members, &thread](std::string clientId) -> platform::Awaitable<platform::Result<platform::Done, HubFailure>> {
            auto read = co_await client->actionAs<ChatThread>("chat.members", membersInput(chatID, members, clientId));
            // An older hub knows the change by its general name: the same input, the same id.
            if (!read && std::holds_alternative<HubError>(read.error()) &&
                std::get<HubError>(read.error()).is<HubError::Server>())
                read = co_await client->actionAs<ChatThread>("chat.update", membersInput(chatID, members, clientId));
            // After a second try this holds the answer to chat.update, so its error replaces the
            // first one.
            if (!read) co_return read.error();
            thread = std::move(read).value();
            co_return platform::Done{};
        });
    auto self = weak.lock();
    if (!self) co_return std::nullopt;
    if (!done) {
        const HubFailure& failure = done.error();
        // Only a server error raises the flag; other failures are just reported to the caller.
        if (std::holds_alternative<HubError>(failure) && std::get<HubError>(failure).is<HubError::Server>())
            self->outbox_.setMembersRefused(true);
        co_return failureDescription(failure);
    }
    if (thread) self->installThread(*thread, {});
    co_return std::nullopt;
}

}  // namespace velto::kit
