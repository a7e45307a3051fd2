#pragma once
// The observable model of the inbox screen: one list built from the feed the host hands in, the user's
// answers and replies kept here, and the hub's earlier messages with their marks, read every 30 s while
// watched. It filters and searches the list and carries out the user's marks, answers, replies and
// questions, each recorded at once with its phase and sent in a task of its own. Main loop only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dispatch/Awaitable.h"
#include "Platform/dispatch/Model.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/mail/EarlierMessages.h"
#include "VeltoKit/mail/ItemReplyRules.h"
#include "VeltoKit/mail/MailItem.h"
#include "VeltoKit/look/Haptics.h"

namespace velto::kit {

class HubAPI;

enum class InboxMailField { filter, search, showsDone, selection, answers, replies, askChats };

// What the caller could read of one chat for an item's reply history.
struct ChatRead {
    std::optional<std::vector<ReplyLine>> messages;  // none when not read
    std::optional<bool> busy;
    bool unreadable = false;
    std::optional<std::string> bot;
};

// Main loop only. Made shared: every task an action starts holds the model until it ends, so the phase
// of a mark, answer or reply already sent is still put in place.
class InboxMail : public std::enable_shared_from_this<InboxMail> {
public:
    static constexpr platform::Duration every{30};
    using ClientIds = std::function<std::string()>;
    // Plays one moment at the level the user chose.
    using HapticPlayer = std::function<void(Haptic, HapticLevel)>;
    using Refresh = std::function<platform::Awaitable<void>()>;
    using OpenButton = std::function<void(const FeedButton&)>;

    // `ids` makes a client id (a random UUID's text when not given); `haptics` plays a moment (the
    // process's player when not given) at the level kept in `defaults`, which outlives the model.
    static std::shared_ptr<InboxMail> make(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                           platform::UserDefaults& defaults, ClientIds ids = {},
                                           HapticPlayer haptics = {});
    InboxMail(const InboxMail&) = delete;
    InboxMail& operator=(const InboxMail&) = delete;

    // Observed: reads register with change tracking; an equal write tells nobody.
    MailFilter filter() const;
    const std::string& search() const;
    bool showsDone() const;
    const std::optional<std::string>& selection() const;
    const std::map<std::string, MailAnswer>& answers() const;
    const std::map<std::string, std::vector<MailReply>>& replies() const;
    const std::map<std::string, AskChat>& askChats() const;
    void setFilter(MailFilter value);
    void setSearch(std::string value);
    void setShowsDone(bool value);
    void setSelection(std::optional<std::string> value);
    // Told which field changed.
    void observe(std::function<void(InboxMailField)> observer) { fields_.observe(std::move(observer)); }

    // The hub's earlier messages and marks.
    const std::shared_ptr<HubReader<EarlierMessages>> earlier;
    // Set by the host: awaited before the earlier messages are read again after an answer.
    Refresh refresh;
    // Set by the host: carries out a button that opens something.
    OpenButton openButton;

    // The open items, the earlier ones newest first (undated last), then the done ones; a key shows once.
    std::vector<MailItem> items(const std::optional<Feed>& feed) const;
    // The items the screen shows now: the part, the filter and the search. They point into `items`, which
    // must outlive them: copying a busy list at each keystroke cost far more than the search.
    std::vector<const MailItem*> shown(const std::vector<MailItem>& items) const;
    std::optional<MailItem> reviewItem(std::string_view key, const std::optional<Feed>& feed,
                                       const std::optional<FeedEntry>& fallback) const;
    // The entry's waiting item; a re-asked review doesn't carry the answer given to the earlier request.
    MailItem currentRequest(const FeedEntry& entry) const;

    struct Words {
        std::string subject;
        std::string preview;
        bool operator==(const Words&) const = default;
    };
    static Words words(const FeedEntry& entry);
    // The bot's name, its display name, the project's name, else "Velto".
    static std::string name(const FeedEntry& entry);
    // The result of an earlier message ("Answered · " before it unless an approval), else its preview.
    static std::string resultLine(const MessageEntry& message);

    // Marks: changed in the held messages at once, then sent; the hub's marks are read again after.
    void open(const MailItem& item);
    void markUnread(const MailItem& item);
    void archive(const MailItem& item);
    // Answers go as the button's own hub action, one client id per change until the hub surely has it.
    void answer(const FeedButton& button, const FeedEntry& entry, std::optional<std::string> words);
    void retry(const std::string& key);
    void dismiss(const FeedEntry& entry);
    void discard(const std::string& key);
    platform::Awaitable<void> refreshAll();
    void sendAnswer(const std::string& key);
    // Sent answers whose key the earlier messages now list give way to them.
    void forgetSettledAnswers();

    // Words typed on an item go where its rule says.
    void say(const std::string& words, const MailItem& item, const std::optional<BotID>& bot);
    std::optional<BotID> askBot(const MailItem& item, const std::optional<BotID>& fallback) const;
    void reply(const std::string& words, const MailItem& item, const std::string& chatID);
    void retrySay(const std::string& id, const std::string& key);
    // A reply still sending is left alone; a sent or failed one goes again with its id.
    void retryReply(const std::string& id, const std::string& key, const std::string& chatID);
    // Items replied about that left the list, back among the earlier ones.
    std::vector<MailItem> leftBehind(const std::vector<MailItem>& items) const;
    void postReply(MailReply reply, const std::string& key);
    void sendReply(const std::string& id, const std::string& key);

    // The chats whose messages the items' reply histories need, each once.
    std::vector<std::string> replyChats(const std::vector<MailItem>& items) const;
    using ReadChat = std::function<ChatRead(const std::string& chatId, const std::optional<platform::Date>& since)>;
    using NameOf = std::function<std::string(const std::string& bot)>;
    std::map<std::string, ItemReply> itemReplies(const std::vector<MailItem>& items, const ReadChat& read,
                                                 const NameOf& nameOf) const;

    // The change key of an answer: the key, the action, the label and the words, spaced.
    static std::string changeKey(const std::string& key, const MailAnswer& answer);
    const std::map<std::string, std::string>& changeIDs() const { return changeIDs_; }

private:
    InboxMail(HubReaderContext context, std::shared_ptr<HubAPI> client, platform::UserDefaults& defaults,
              ClientIds ids, HapticPlayer haptics);

    static MailItem itemOf(const FeedEntry& entry, MailItem::Place place, std::optional<MailAnswer> answer,
                           bool unread);
    // Unread by the held marks; every entry is unread while none are held.
    bool entryUnread(const FeedEntry& entry) const;
    void changeMarks(const std::string& key, std::optional<bool> read, std::optional<bool> archived);
    void play(Haptic moment) const;
    void tell(InboxMailField field);
    void putAnswer(const std::string& key, std::optional<MailAnswer> answer);
    MailReply* findReply(const std::string& id, const std::string& key);
    void setReplyPhase(const std::string& id, const std::string& key, MailPhase phase);
    void newReply(const std::string& words, const MailItem& item, std::optional<std::string> chat,
                  std::optional<std::string> bot, std::optional<std::string> about);

    static platform::Awaitable<void> sendMarks(std::shared_ptr<InboxMail> self, std::string key,
                                               std::optional<bool> read, std::optional<bool> archived);
    static platform::Awaitable<void> sending(std::shared_ptr<InboxMail> self, MailAnswer answer, std::string key,
                                             std::string changeKey);
    static platform::Awaitable<void> sendingReply(std::shared_ptr<InboxMail> self, MailReply reply,
                                                  std::string key);

    HubReaderContext context_;
    std::shared_ptr<HubAPI> client_;
    platform::UserDefaults& defaults_;
    ClientIds ids_;
    HapticPlayer haptics_;

    MailFilter filter_ = MailFilter::all;
    std::string search_;
    bool showsDone_ = false;
    std::optional<std::string> selection_;
    std::map<std::string, MailAnswer> answers_;
    std::map<std::string, std::vector<MailReply>> replies_;
    std::map<std::string, AskChat> askChats_;
    std::map<std::string, MailItem> spokenAbout_;
    std::map<std::string, std::string> changeIDs_;
    platform::FieldNotices<InboxMailField> fields_;
};

}  // namespace velto::kit
