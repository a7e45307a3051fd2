#pragma once
// The store of what the bots' routines produced: each bot's run cards, read every 30 s while watched,
// or, on a hub too old for them, the routines' chats with each bot message a result; and the result
// rows built from them, newest first. Main loop only; views observe its fields.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Clock.h"
#include "VeltoKit/feeds/BotFeedRow.h"
#include "VeltoKit/feeds/FeedRunCard.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/routines/Routine.h"

namespace velto::kit {

class HubAPI;
class ReadingPace;

enum class BotFeedResultsField { cardsByBot, olderHub, byChat, read, problem, revision };

// Made shared: each chat read runs on in a task of its own, not cancelled with its caller, and holds the
// store so that its answer still lands in it.
class BotFeedResults : public std::enable_shared_from_this<BotFeedResults> {
public:
    static constexpr platform::Duration every{30};
    static constexpr std::int64_t cardLimit = 100;
    static constexpr std::size_t resultsPerChat = 30;

    static BotFeedResults& shared();
    static std::shared_ptr<BotFeedResults> make();
    BotFeedResults(const BotFeedResults&) = delete;
    BotFeedResults& operator=(const BotFeedResults&) = delete;

    using CardsByBot = std::unordered_map<BotID, std::vector<FeedRunCard>>;
    const CardsByBot& cardsByBot() const;
    bool olderHub() const;
    const std::map<std::string, std::vector<Message>>& byChat() const;
    const std::set<std::string>& read() const;
    const std::optional<std::string>& problem() const;
    std::int64_t revision() const;

    // One bot's feed: its cards every pass, and the chats while the hub is older; returns once the calling
    // task is cancelled. Without a client it only waits.
    asio::awaitable<void> watch(BotID bot, std::vector<std::string> chats, std::shared_ptr<HubAPI> client,
                                platform::Clock& clock, ReadingPace& pace);
    // Routine chats alone.
    asio::awaitable<void> watch(std::vector<std::string> chats, std::shared_ptr<HubAPI> client,
                                platform::Clock& clock, ReadingPace& pace);
    // One read of the bot's run cards. A cancelled read changes nothing.
    asio::awaitable<void> loadCards(BotID bot, std::shared_ptr<HubAPI> client);
    // One read of the chats, all at once, each applied as it ends; every chat tried counts as read.
    asio::awaitable<void> load(std::vector<std::string> chats, std::shared_ptr<HubAPI> client);

    // The bot's card results when its cards were read, else the results of the routines' chats.
    std::vector<BotFeedResult> results(const std::vector<Routine>& routines, const BotID& bot);
    std::vector<BotFeedResult> results(const std::vector<Routine>& routines);
    static BotFeedResult result(const FeedRunCard& card);
    bool hasRead(const std::vector<Routine>& routines, const BotID& bot) const;
    bool hasRead(const std::vector<Routine>& routines) const;

    // One line without heading marks, a leading bullet and bold marks.
    static std::string plain(std::string_view line);
    // Headings as bold lines, bullets as "• ", other lines as they are.
    static std::string tidy(std::string_view text);

    // Told which field changed; `read` on every insert.
    void observe(std::function<void(BotFeedResultsField)> observer) { fields_.observe(std::move(observer)); }

private:
    BotFeedResults() = default;

    struct MadeResults {
        std::int64_t revision = 0;
        std::string chat;
        std::string name;
        std::vector<BotFeedResult> results;
    };

    void tell(BotFeedResultsField field);
    void setProblem(std::optional<std::string> value);
    void setOlderHub(bool value);
    void raise();
    void applyThread(const std::string& chat, std::vector<Message> messages);
    const std::vector<BotFeedResult>& routineResults(const Routine& routine, std::int64_t noted);

    CardsByBot cardsByBot_;
    bool olderHub_ = false;
    std::map<std::string, std::vector<Message>> byChat_;
    std::set<std::string> read_;
    std::optional<std::string> problem_;
    std::int64_t revision_ = 0;
    std::map<std::string, MadeResults> made_;
    platform::FieldNotices<BotFeedResultsField> fields_;
};

}  // namespace velto::kit
