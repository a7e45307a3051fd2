/*
 * Fills the bot and chat parts of a snapshot from the chat state, and collects the texts for
 * engine and connection problems. The calls that take a ChatEngine turn it into ChatReads and run
 * the same code as a host that holds those reads itself. ChatReads keeps the state and both
 * optionals by reference, so they must outlive the call. Nothing is remembered here between calls:
 * results go into the snapshot passed in or into the returned texts.
 */
#include "VeltoKit/screens/ScreenParts.h"

#include <string>
#include <utility>
#include <vector>

#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/chat/ChatTitle.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit::ScreenParts {

namespace {

// A bot the state doesn't know still gets a name, made from its id, so an opened bot that isn't in
// the state has a title too.
std::string shownName(const ChatState& state, const BotID& id) {
    if (const Bot* bot = state.bot(id)) return bot->name;
    return status::displayName(id);
}

}  // namespace

void bots(const ChatState& state, const std::function<StatusWord(const BotID&)>& status,
          const std::optional<BotID>& open, ScreenSnapshot& into) {
    const auto choices = state.botChoices();
    std::int64_t online = 0;
    for (const auto& id : choices)
        if (status(id) == StatusWord::online) ++online;
    into.counts["bots"] = static_cast<std::int64_t>(choices.size());
    into.counts["online"] = online;
    // The counts above are set for an opened bot as well; only the rows give way to its item and
    // title.
    if (open) {
        into.item = open->rawValue();
        into.title = shownName(state, *open);
        return;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& id : choices) rows.emplace_back(id.rawValue(), shownName(state, id));
    into.list(rows);
}

ChatReads ChatReads::of(const ChatEngine& engine) {
    return ChatReads{engine.state(), engine.connection(), engine.problem(), engine.newChatProject()};
}

std::vector<std::string> chat(const ChatReads& engine, const std::vector<Chat>& listed,
                              const std::optional<Route>& route, ScreenSnapshot& into) {
    const ChatState& state = engine.state;
    // This case must come before the lookup below, which takes the chat id from the route
    // unchecked.
    if (route && route->kind() == Route::Case::new_) {
        into.item = "new:" + route->bot()->rawValue();
        into.title = "New chat";
        into.project = engine.newChatProject;
        return {};
    }
    if (!route) {
        into.counts["chats"] = static_cast<std::int64_t>(state.chats.size());
        into.counts["working"] = static_cast<std::int64_t>(state.chatsAtWork().size());
        std::vector<std::pair<std::string, std::string>> rows;
        rows.reserve(listed.size());
        for (const Chat& c : listed) rows.emplace_back(c.id, ChatTitle::short_(c.title));
        into.list(rows);
        // Judged by the state's chats: if `listed` is empty but the state holds one chat, the
        // screen is ready with no rows.
        if (!state.chats.empty()) {
            into.state = ScreenState::ready;
        } else {
            into.state = engine.connection == HubConnection::connecting ? ScreenState::loading : ScreenState::empty;
        }
        return {};
    }
    const std::string id = *route->chatID();
    into.item = id;
    if (const Chat* found = state.chat(id)) {
        into.title = found->title;
        into.project = found->project;
        return {};
    }
    // A chat that isn't found is an error only once the state holds some chats. With none, they
    // may still be on their way, so the screen shows loading.
    if (!state.chats.empty()) {
        into.state = ScreenState::error;
        return {"Chat not found"};
    }
    into.state = ScreenState::loading;
    return {};
}

std::vector<std::string> trouble(const ChatReads& engine) {
    std::vector<std::string> out;
    if (engine.problem) out.push_back(*engine.problem);
    // There is no default, so compilers can warn when a new connection kind isn't handled here.
    switch (engine.connection) {
        case HubConnection::lost: out.emplace_back("Can't reach the Velto server"); break;
        case HubConnection::refused: out.emplace_back("Your Velto turned this app off"); break;
        case HubConnection::connecting:
        case HubConnection::live:
        case HubConnection::notJoined: break;
    }
    return out;
}

std::vector<std::string> chat(const ChatEngine& engine, const std::vector<Chat>& listed,
                              const std::optional<Route>& route, ScreenSnapshot& into) {
    return chat(ChatReads::of(engine), listed, route, into);
}

std::vector<std::string> trouble(const ChatEngine& engine) { return trouble(ChatReads::of(engine)); }

}  // namespace velto::kit::ScreenParts
