#pragma once
// What a chat screen observes of one open chat: the chat, its message models, whether a bot is at work,
// the questions waiting, a counter for the chat's end, and the facts drawn from the replies' work logs
// (context use, latest plan, changed files), kept only once a screen asked for them. Main loop only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/chat/ChatChanges.h"
#include "VeltoKit/chat/MessageModel.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/worklog/Usage.h"

namespace velto::kit {

class WorkLogCache;

enum class ChatThreadField { chat, loaded, messages, busy, switched, questions, asked, tail, usage, plan, changes };

class ChatThreadModel {
public:
    // The cache is shared with the engine and every message model: a model kept past its engine still reads.
    ChatThreadModel(std::string id, std::shared_ptr<WorkLogCache> logs);
    ChatThreadModel(const ChatThreadModel&) = delete;
    ChatThreadModel& operator=(const ChatThreadModel&) = delete;

    const std::string& id() const { return id_; }
    std::shared_ptr<MessageModel> message(const std::string& id) const;

    const std::optional<Chat>& chat() const;
    bool loaded() const;
    const std::vector<std::shared_ptr<MessageModel>>& messages() const;
    bool busy() const;
    bool switched() const;
    const std::vector<BotQuestion>& questions() const;
    const std::vector<BotQuestion>& asked() const;
    int64_t tail() const;

    // The first read of any of these starts keeping the facts.
    const std::optional<Usage>& usage();
    const std::optional<std::vector<AcpPlanEntry>>& plan();
    const std::vector<ReplyChanges>& changes();

    // `messages` none while the thread is not loaded; `changed` none when anything may have changed.
    void refresh(const std::optional<Chat>& chat, const std::vector<Message>* messages,
                 const std::optional<std::set<std::string>>& changed = std::nullopt);

    // Told which field was written: `messages` and `tail` on every write, the others when they differ.
    void observe(std::function<void(ChatThreadField)> observer) { fields_.observe(std::move(observer)); }

private:
    struct Seen {
        int64_t count = 0;
        std::optional<AcpUpdate> last;
        std::optional<std::vector<BotQuestion>> questions;
    };
    struct FactsKey {
        int64_t generation = 0;
        int64_t updates = 0;
        int64_t activity = 0;
        bool operator==(const FactsKey&) const = default;
    };
    struct Facts {
        FactsKey key;
        std::optional<Usage> usage;
        std::optional<std::vector<AcpPlanEntry>> plan;
        std::size_t toolsKey = 0;
        std::optional<ReplyChanges> changes;
    };

    // Under a notice hold the observers are told when it ends (a shared model only).
    void tell(ChatThreadField field);
    void tellNow(ChatThreadField field);
    void read(ChatThreadField field) const;
    template <class T>
    void set(T& stored, T value, ChatThreadField field) {
        if (stored == value) return;
        stored = std::move(value);
        tell(field);
    }
    void refreshHeld(const std::optional<Chat>& chat, const std::vector<Message>* messages,
                     const std::optional<std::set<std::string>>& changed);
    void forgetLogs(const std::vector<std::shared_ptr<MessageModel>>& models);
    void workOutOpenAt(const std::vector<Message>& ms);
    bool see(const Message& m);
    std::vector<BotQuestion> questionsOf(const Message& m);
    void refreshFacts(const std::optional<std::set<std::string>>& changed, bool notify);

    std::string id_;
    std::optional<Chat> chat_;
    bool loaded_ = false;
    std::vector<std::shared_ptr<MessageModel>> messages_;
    bool busy_ = false;
    bool switched_ = false;
    std::vector<BotQuestion> questions_;
    std::vector<BotQuestion> asked_;
    int64_t tail_ = 0;
    std::map<std::string, std::shared_ptr<MessageModel>> byID_;
    std::shared_ptr<WorkLogCache> logs_;
    std::map<std::string, int64_t> position_;
    std::vector<int64_t> openAt_;
    std::map<std::string, Seen> seen_;
    std::map<std::string, Facts> facts_;
    bool factsWanted_ = false;
    std::optional<Usage> keptUsage_;
    std::optional<std::vector<AcpPlanEntry>> keptPlan_;
    std::vector<ReplyChanges> keptChanges_;
    platform::FieldNotices<ChatThreadField> fields_;
    platform::WeakPtrFactory<ChatThreadModel> weak_{this};
};

}  // namespace velto::kit
