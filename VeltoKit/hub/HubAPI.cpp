#include "VeltoKit/hub/HubAPI.h"

#include "Platform/foundation/JsonWrite.h"
#include "Platform/net/Url.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/GroupStart.h"

namespace velto::kit {

HubAPI::~HubAPI() = default;

std::string HubAPI::segments(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) {
        if (!out.empty()) out += '/';
        out += platform::escapePathSegment(p);
    }
    return out;
}

HubAPI::Call<std::string> HubAPI::action(std::string name, platform::json::Ordered input, platform::Duration timeout) {
    (void)timeout;
    co_return co_await action(std::move(name), std::move(input));
}

HubAPI::Call<ChatThread> HubAPI::startChat(BotID bot, std::string text, Text project, Text part, ChatSettings settings,
                                           std::vector<Attachment> attachments, Text clientId, Text computer) {
    (void)computer;
    co_return co_await startChat(std::move(bot), std::move(text), std::move(project), std::move(part),
                                 std::move(settings), std::move(attachments), std::move(clientId));
}

HubAPI::Call<ChatThread> HubAPI::send(std::string text, std::vector<Attachment> attachments, std::string chatId,
                                      Text clientId, Text computer) {
    (void)computer;
    co_return co_await send(std::move(text), std::move(attachments), std::move(chatId), std::move(clientId));
}

HubAPI::Call<ChatThread> HubAPI::startChat(GroupStart group, std::string text, Text project, Text part,
                                           ChatSettings settings, std::vector<Attachment> attachments, Text clientId,
                                           Text computer) {
    BotID bot = group.lead().value_or(BotID::claude());
    co_return co_await startChat(std::move(bot), std::move(text), std::move(project), std::move(part),
                                 std::move(settings), std::move(attachments), std::move(clientId),
                                 std::move(computer));
}

HubAPI::Call<ChatThread> HubAPI::send(std::string text, std::vector<Attachment> attachments, std::string chatId,
                                      Text clientId, Text computer, bool slim) {
    (void)slim;
    co_return co_await send(std::move(text), std::move(attachments), std::move(chatId), std::move(clientId),
                            std::move(computer));
}

HubAPI::Call<ChatThread> HubAPI::send(std::string text, std::vector<Attachment> attachments, std::string chatId,
                                      Text clientId, Text computer, bool slim, Text aboutRun) {
    (void)aboutRun;
    co_return co_await send(std::move(text), std::move(attachments), std::move(chatId), std::move(clientId),
                            std::move(computer), slim);
}

HubAPI::Call<ChatThread> HubAPI::thread(std::string chatId, Text after) {
    (void)after;
    co_return co_await thread(std::move(chatId));
}

asio::awaitable<void> HubAPI::warm(std::string chatId) {
    (void)chatId;
    co_return;
}

asio::awaitable<void> HubAPI::networkChanged() { co_return; }

}  // namespace velto::kit
