#pragma once
// The visible log of one bot turn, folded one session update at a time: notes, thinking, runs of tool
// steps, questions with their answers, the plan, notices, board lines, context usage and changed files.
// A builder is owned by the thread that made it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/foundation/AskChoice.h"
#include "VeltoKit/worklog/ToolStep.h"
#include "VeltoKit/worklog/Usage.h"

namespace velto::kit {

struct Message;
struct WorkStatus;

struct AskAnswer {
    // Answered, with the chosen choice's name or the answer text when known; else waiting.
    bool answered = false;
    std::optional<std::string> picked;

    static AskAnswer waiting() { return {}; }
    static AskAnswer answeredWith(std::optional<std::string> picked) { return {true, std::move(picked)}; }
    bool operator==(const AskAnswer&) const = default;
};

struct WorkItem {
    struct Note {
        int64_t id;
        std::string text;
        bool operator==(const Note&) const = default;
    };
    struct Thinking {
        int64_t id;
        std::string text;
        bool operator==(const Thinking&) const = default;
    };
    struct Tools {
        int64_t id;
        std::vector<ToolStep> steps;
        bool operator==(const Tools&) const = default;
    };
    struct Ask {
        int64_t id;
        std::string requestId;
        std::string title;
        std::vector<AskChoice> choices;
        AskAnswer answer;
        bool operator==(const Ask&) const = default;
    };
    struct Plan {
        int64_t id;
        std::vector<AcpPlanEntry> entries;
        bool operator==(const Plan&) const = default;
    };
    struct Notice {
        int64_t id;
        std::string title;
        std::optional<std::string> details;
        std::string severity;
        bool operator==(const Notice&) const = default;
    };

    std::variant<Note, Thinking, Tools, Ask, Plan, Notice> value;

    int64_t id() const {
        return std::visit([](const auto& v) { return v.id; }, value);
    }
    template <class T>
    const T* as() const { return std::get_if<T>(&value); }
    template <class T>
    T* as() { return std::get_if<T>(&value); }

    bool operator==(const WorkItem&) const = default;
};

struct WorkLog {
    struct BoardEntry {
        int64_t updateOffset = 0;
        AcpBoardLine line;
        bool operator==(const BoardEntry&) const = default;
    };

    std::vector<WorkItem> items;
    std::vector<BoardEntry> boardLines;
    std::optional<Usage> usage;
    std::set<std::string> changedFiles;

    // Makes the ids of steps built from activity lines.
    using IdSource = std::function<std::string()>;

    static WorkLog ofUpdates(const std::vector<AcpUpdate>& updates);
    // The log of a message that kept only its activity lines; step ids come from `newId` (random UUIDs
    // when none is given).
    static WorkLog ofActivity(const std::vector<std::string>& lines, const IdSource& newId = {});
    // By its updates, or by its activity lines when it has none.
    static WorkLog of(const Message& message, const IdSource& newId = {});

    // The last running step of the last run of steps, when the log ends with one.
    std::optional<ToolStep> runningStep() const;
    WorkStatus status() const;

    // The items without the last note when that note is the answer itself.
    std::vector<WorkItem> withoutAnswer(std::string_view answer) const;

    bool operator==(const WorkLog&) const = default;
};

class WorkLogBuilder {
public:
    void add(const AcpUpdate& update);
    template <class Range>
    void add(const Range& updates) {
        for (const AcpUpdate& u : updates) add(u);
    }

    const WorkLog& log() const { return log_; }
    int64_t count() const { return count_; }
    // How many updates changed the log other than by adding text to its last note: while it stands still,
    // a reader of the log may take only the note's new text.
    int64_t reshaped() const { return reshaped_; }

    // A place an update changed: an item, or one step of a run of steps.
    struct Touch {
        std::size_t item = 0;
        std::optional<std::size_t> step;
        bool operator==(const Touch&) const = default;
    };
    // The places changed by every update but those that only grew the last note, in order, so a reader
    // that copied the log when there were n of them need copy only the places touched since.
    const std::vector<Touch>& touched() const { return touched_; }
    // Moves whenever the changed files do.
    int64_t filesChanged() const { return filesChanged_; }

    bool operator==(const WorkLogBuilder&) const = default;

private:
    struct Place {
        std::size_t item = 0;
        std::size_t step = 0;
        bool operator==(const Place&) const = default;
    };

    // False when the chunk only grew the last note.
    bool addChunk(const AcpUpdate& u);
    void addThought(const AcpUpdate& u);
    void addTool(const AcpUpdate& u);
    void addQuestion(const AcpUpdate& u);
    void recount(const std::string& callId, std::vector<std::string> paths);
    ToolStep* stepAt(const std::string& callId);
    void appendAsk(WorkItem::Ask ask);

    WorkLog log_;
    int64_t count_ = 0;
    int64_t reshaped_ = 0;
    std::vector<Touch> touched_;
    int64_t filesChanged_ = 0;
    std::map<std::string, std::optional<std::string>> answered_;
    std::map<std::string, std::string> askedAnswer_;
    std::unordered_map<std::string, ToolFacts> tools_;
    std::unordered_map<std::string, Place> place_;
    std::unordered_map<std::string, std::vector<std::string>> changed_;
    // How many of the latest changed-path lists name each path.
    std::map<std::string, int64_t> pathCounts_;
    // Where the plan item and each request's ask items stand, so an update looks up its items.
    std::optional<std::size_t> planAt_;
    std::unordered_map<std::string, std::vector<std::size_t>> asksAt_;
};

}  // namespace velto::kit
