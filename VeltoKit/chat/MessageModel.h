#pragma once
// One message of an open chat with the user's view choices and its reply parts: the work log split into
// what is listed and what is shown, and the reply read as markdown blocks, a streaming reply only as far
// as its new bytes. Main loop only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/feeds/RunCardFold.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/worklog/ReplyBlocks.h"
#include "VeltoKit/worklog/StepView.h"
#include "VeltoKit/worklog/WorkLog.h"

namespace velto::kit {

class WorkLogCache;

struct ReplyParts {
    WorkLog log;
    std::vector<WorkItem> listed;
    bool answering = false;
    ReplyBlocks answer;
    bool hasDetails = false;
    std::vector<WorkItem> shown;
};

enum class MessageModelField { message, opened, openTools, answersSent, answerProblems };

class MessageModel {
public:
    // Whoever holds the model holds the cache with it, so a model kept past its engine still reads.
    MessageModel(const Message& message, std::shared_ptr<WorkLogCache> logs);
    MessageModel(const MessageModel&) = delete;
    MessageModel& operator=(const MessageModel&) = delete;

    const std::string& id() const { return id_; }
    const Message& message() const;
    platform::Date createdAt() const { return words_.createdAt; }
    bool working() const { return message().status.isOpen(); }

    bool expanded() const { return opened() == true; }
    void setExpanded(bool value) { setOpened(value); }
    const std::optional<bool>& opened() const;
    void setOpened(std::optional<bool> value);
    const std::set<std::string>& openTools() const;
    void setOpenTools(std::set<std::string> value);
    const std::set<std::string>& answersSent() const;
    void setAnswersSent(std::set<std::string> value);
    const std::map<std::string, std::string>& answerProblems() const;
    void setAnswerProblems(std::map<std::string, std::string> value);

    StepViewCache& stepViews() { return stepViews_; }
    int64_t size() const { return size_; }
    const RunCardFold::Facts& fold() const { return fold_; }

    // Takes a newer version of the same message when it shows differently.
    void take(const Message& message);
    // Empties the held text and updates before the state's copy grows; the next take compares nothing.
    void letWordsGo();

    const WorkLog& log();
    const ReplyParts& parts();
    ReplyBlocks blocks(int64_t noteId, std::string_view text);

    // Told which field was written: `message` on every take that changes it, the others when they differ.
    void observe(std::function<void(MessageModelField)> observer) { fields_.observe(std::move(observer)); }

    // A quick test that two versions of a message show the same; the text is compared by length only.
    static bool looksSame(const Message& a, const Message& b);

private:
    struct BuiltKey {
        int64_t generation = 0;
        int64_t updates = 0;
        int64_t activity = 0;
        MessageStatus status = MessageStatus::done();
        int64_t textBytes = 0;
        bool hasFiles = false;
        // A finished text's content, so an equal-length edit is read again.
        std::size_t textHash = 0;
        bool operator==(const BuiltKey&) const = default;
    };
    struct Built {
        BuiltKey key;
        ReplyParts parts;
        // While the log is still fed: how many places its builder had touched and how often its files
        // had changed when these parts were built, and which item each listed and shown entry is, so
        // the next build of a running message copies only what changed.
        std::optional<std::size_t> touches;
        int64_t files = 0;
        std::vector<std::size_t> listedFrom;
        std::vector<std::size_t> shownFrom;
    };
    struct NoteReader {
        int64_t id;
        int64_t generation;
        // What the reader has read, so a reply that ends as it streamed isn't read again.
        std::string text;
        MarkdownReader reader;
    };
    struct AnswerRead {
        int64_t bytes;
        std::size_t textHash;
        ReplyBlocks blocks;
    };
    // The live answer's frozen blocks without local pictures, as far as they were cleaned.
    struct CleanAnswer {
        int64_t source;
        std::size_t cleaned;
        FrozenBlocks blocks;
        int64_t cleanSource;
    };
    struct NoteBlocks {
        int64_t bytes;
        bool files;
        std::size_t textHash;
        ReplyBlocks blocks;
    };

    // Under a notice hold the observers are told when it ends (a shared model only).
    void tell(MessageModelField field);
    void tellNow(MessageModelField field);
    void dropStaleParts(const Message& m);
    void build(const Message& m, const WorkLog& log, int64_t generation, const WorkLogBuilder* builder, Built& out);
    bool grownParts(const WorkLog& log, int64_t generation, const WorkLogBuilder* builder, Built& out);
    ReplyBlocks liveAnswer(int64_t note, const std::string& text, int64_t generation);
    ReplyBlocks finalAnswer(const std::string& text);
    ReplyBlocks withoutLocalPictures(const ReplyBlocks& live);

    std::string id_;
    Message words_;
    bool wordsLetGo_ = false;
    std::optional<bool> opened_;
    std::set<std::string> openTools_;
    StepViewCache stepViews_;
    std::set<std::string> answersSent_;
    std::map<std::string, std::string> answerProblems_;
    std::shared_ptr<WorkLogCache> logs_;
    std::optional<Built> built_;
    // The parts last built, kept past their key so a reply that only grew takes its new text alone.
    std::optional<Built> spent_;
    std::optional<NoteReader> noteReader_;
    std::optional<AnswerRead> answerRead_;
    std::optional<CleanAnswer> cleanAnswer_;
    std::map<int64_t, NoteBlocks> notes_;
    int64_t size_ = 0;
    RunCardFold::Facts fold_;
    platform::FieldNotices<MessageModelField> fields_;
    platform::WeakPtrFactory<MessageModel> weak_{this};
};

}  // namespace velto::kit
