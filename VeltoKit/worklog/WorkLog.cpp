/*
 * Builds the item list of a turn by two paths. Updates go through a WorkLogBuilder, whose add()
 * hands each one to a helper by its kind; activity lines are read straight into a WorkLog by
 * ofActivity. The builder's side maps hold positions in the item list, which stay right because
 * the builder appends items or changes them in place, and never removes or reorders them. Item
 * changes are also noted in touched_, except when text merely joins the last note.
 */
#include "VeltoKit/worklog/WorkLog.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {
namespace {

// Equals the index the next item will take, so it has to be read before the push.
int64_t nextId(const WorkLog& log) { return static_cast<int64_t>(log.items.size()); }

// Puts a new step at the end of the last run of steps, or opens a run; gives its place.
std::pair<std::size_t, std::size_t> appendStep(WorkLog& log, ToolStep step) {
    // Only the last item can take the step: tool, tool, note, tool gives places {0,0}, {0,1} and
    // {2,0}, since the note closes the first run.
    if (!log.items.empty())
        if (auto* tools = log.items.back().as<WorkItem::Tools>()) {
            tools->steps.push_back(std::move(step));
            return {log.items.size() - 1, tools->steps.size() - 1};
        }
    log.items.push_back(WorkItem{WorkItem::Tools{nextId(log), {std::move(step)}}});
    return {log.items.size() - 1, 0};
}

// Empty both when no option was chosen and when the id is not among the choices; callers still
// mark the question answered, just without a name.
std::optional<std::string> pickedName(const std::vector<AskChoice>& choices, const std::optional<std::string>& optionId) {
    if (!optionId) return std::nullopt;
    for (const auto& c : choices)
        if (c.optionId == *optionId) return c.name;
    return std::nullopt;
}

}  // namespace

// count_ rises for unknown kinds too, so it is the update's position counted from 1. reshaped_
// rises for everything but a chunk that joined the last note, even when the kind is then ignored.
void WorkLogBuilder::add(const AcpUpdate& u) {
    ++count_;
    const std::string& kind = u.sessionUpdate();
    if (kind == "agent_message_chunk") {
        if (addChunk(u)) ++reshaped_;
        return;
    }
    ++reshaped_;
    if (kind == "agent_thought_chunk") {
        addThought(u);
    } else if (kind == "tool_call" || kind == "tool_call_update") {
        addTool(u);
    } else if (kind == "plan") {
        // A later plan replaces the entries where the first one stands, so the log holds at most
        // one Plan item and its id stays the same.
        if (planAt_) {
            log_.items[*planAt_].as<WorkItem::Plan>()->entries = u.entries();
            touched_.push_back({*planAt_, std::nullopt});
            return;
        }
        planAt_ = log_.items.size();
        // Noted before the push, while size() is still the new item's index.
        touched_.push_back({log_.items.size(), std::nullopt});
        log_.items.push_back(WorkItem{WorkItem::Plan{nextId(log_), u.entries()}});
    } else if (kind == "_board") {
        if (u.boardLine()) log_.boardLines.push_back({count_, *u.boardLine()});
    } else if (kind == "notice") {
        touched_.push_back({log_.items.size(), std::nullopt});
        log_.items.push_back(WorkItem{WorkItem::Notice{nextId(log_), u.title().value_or(""), u.details(),
                                                       u.severity().value_or("info")}});
    } else if (kind == "_permission_request" || kind == "_permission_answered" || kind == "_ask_request" ||
               kind == "_ask_answered" || kind == "_ask_ended") {
        addQuestion(u);
    } else if (kind == "usage_update") {
        // An update lacking either number leaves the earlier usage standing.
        if (u.used() && u.size()) log_.usage = Usage{*u.used(), *u.size()};
    }
}

// A fresh chunk opens a new note even right after another one; otherwise it grows the last item
// when that is a note. A missing text counts as empty.
bool WorkLogBuilder::addChunk(const AcpUpdate& u) {
    // The conditional makes a temporary string, and the const reference keeps it alive to the end
    // of the method.
    const std::string& text = u.text() ? *u.text() : std::string();
    if (!u.fresh() && !log_.items.empty())
        if (auto* note = log_.items.back().as<WorkItem::Note>()) {
            note->text += text;
            return false;
        }
    touched_.push_back({log_.items.size(), std::nullopt});
    log_.items.push_back(WorkItem{WorkItem::Note{nextId(log_), text}});
    return true;
}

// Consecutive thoughts join whether or not they are marked fresh, and unlike note growth each one
// is noted in touched_.
void WorkLogBuilder::addThought(const AcpUpdate& u) {
    const std::string& text = u.text() ? *u.text() : std::string();
    if (!log_.items.empty())
        if (auto* thinking = log_.items.back().as<WorkItem::Thinking>()) {
            thinking->text += text;
            touched_.push_back({log_.items.size() - 1, std::nullopt});
            return;
        }
    touched_.push_back({log_.items.size(), std::nullopt});
    log_.items.push_back(WorkItem{WorkItem::Thinking{nextId(log_), text}});
}

// Null when the call has no place yet or no step with this id stands there. The result points into
// the vectors, so it holds only until an item or step is appended.
ToolStep* WorkLogBuilder::stepAt(const std::string& callId) {
    auto p = place_.find(callId);
    if (p == place_.end() || p->second.item >= log_.items.size()) return nullptr;
    auto* tools = log_.items[p->second.item].as<WorkItem::Tools>();
    if (!tools || p->second.step >= tools->steps.size()) return nullptr;
    ToolStep& s = tools->steps[p->second.step];
    return s.id == callId ? &s : nullptr;
}

void WorkLogBuilder::addTool(const AcpUpdate& u) {
    if (!u.toolCallId()) return;
    const std::string& id = *u.toolCallId();
    auto facts = tools_.find(id);
    // The first sight of a call needs a title or a kind; an update with output alone for an
    // unknown call is dropped and leaves no facts behind.
    if (facts == tools_.end() && !u.title() && !u.kind()) return;
    // The growing output keeps a single holder while it is appended to.
    if (u.output() && !u.output()->empty())
        if (ToolStep* s = stepAt(id)) s->output.reset();
    if (facts == tools_.end()) facts = tools_.emplace(id, ToolFacts(id, count_)).first;
    facts->second.merge(u);
    // Built whole from the merged facts, so nothing set on the old step itself outlives the
    // replacement below.
    ToolStep step = facts->second.step();
    // A known call is rewritten where it stands, even when other items have followed, so a tool
    // that ends late does not open another run.
    if (auto p = place_.find(id); p != place_.end()) {
        if (ToolStep* s = stepAt(id)) {
            *s = std::move(step);
            touched_.push_back({p->second.item, p->second.step});
        }
    } else {
        auto [item, index] = appendStep(log_, std::move(step));
        place_[id] = Place{item, index};
        touched_.push_back({item, index});
    }
    recount(id, facts->second.changedPaths());
}

// Counts paths across calls so that one call cannot remove a file another still names. If calls A
// and B both name x, its count is 2; A moving to y leaves x at 1 and in changedFiles, and x goes
// only when B drops it too.
void WorkLogBuilder::recount(const std::string& callId, std::vector<std::string> paths) {
    auto& old = changed_[callId];
    // Returns before filesChanged_ moves, so repeated updates with the same paths signal nothing.
    if (old == paths) return;
    // Old paths come off before new ones go on; a path in both lists with count 1 is erased and
    // then put back.
    for (const auto& p : old) {
        auto c = pathCounts_.find(p);
        if (c != pathCounts_.end() && --c->second <= 0) {
            pathCounts_.erase(c);
            log_.changedFiles.erase(p);
        }
    }
    for (const auto& p : paths) {
        if (++pathCounts_[p] == 1) log_.changedFiles.insert(p);
    }
    old = std::move(paths);
    ++filesChanged_;
}

void WorkLogBuilder::appendAsk(WorkItem::Ask ask) {
    // Keeps a list per request, since the same request id may be logged more than once.
    asksAt_[ask.requestId].push_back(log_.items.size());
    touched_.push_back({log_.items.size(), std::nullopt});
    log_.items.push_back(WorkItem{std::move(ask)});
}

// Request and answer may come in either order. An answer updates the asks already logged and is
// also stored by request id, so a request that comes later starts out answered.
void WorkLogBuilder::addQuestion(const AcpUpdate& u) {
    if (!u.requestId()) return;
    const std::string& r = *u.requestId();
    const std::string& kind = u.sessionUpdate();
    if (kind == "_permission_request") {
        AskAnswer answer = AskAnswer::waiting();
        // A stored answer may itself be empty, meaning answered with no option; only a missing
        // entry means waiting.
        if (auto a = answered_.find(r); a != answered_.end()) answer = AskAnswer::answeredWith(pickedName(u.choices(), a->second));
        std::string title = u.plain() ? *u.plain() : u.title() ? *u.title() : "Use a tool";
        appendAsk(WorkItem::Ask{nextId(log_), r, std::move(title), u.choices(), std::move(answer)});
    } else if (kind == "_permission_answered") {
        answered_[r] = u.optionId();
        if (auto at = asksAt_.find(r); at != asksAt_.end())
            for (std::size_t i : at->second) {
                // Not null, because only appendAsk fills asksAt_. Each ask looks the option up in
                // its own choices.
                auto* ask = log_.items[i].as<WorkItem::Ask>();
                ask->answer = AskAnswer::answeredWith(pickedName(ask->choices, u.optionId()));
                touched_.push_back({i, std::nullopt});
            }
    } else if (kind == "_ask_request") {
        AskAnswer answer = AskAnswer::waiting();
        if (auto a = askedAnswer_.find(r); a != askedAnswer_.end()) answer = AskAnswer::answeredWith(a->second);
        std::string title = u.plain() ? *u.plain() : u.title() ? *u.title() : "A question";
        appendAsk(WorkItem::Ask{nextId(log_), r, std::move(title), {}, std::move(answer)});
    } else {
        const std::string text = kind == "_ask_ended" ? "No answer" : u.answer().value_or("Answered");
        askedAnswer_[r] = text;
        if (auto at = asksAt_.find(r); at != asksAt_.end())
            for (std::size_t i : at->second) {
                log_.items[i].as<WorkItem::Ask>()->answer = AskAnswer::answeredWith(text);
                touched_.push_back({i, std::nullopt});
            }
    }
}

WorkLog WorkLog::ofUpdates(const std::vector<AcpUpdate>& updates) {
    WorkLogBuilder b;
    b.add(updates);
    return b.log();
}

namespace {

// Gives at least one field even for an empty line, which the use of fields[0] below relies on. The
// views point into the line, so it must outlive them.
std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        if (tab == std::string_view::npos) {
            out.push_back(line.substr(from));
            return out;
        }
        out.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
}

ToolStep finishedStep(std::string id, std::string icon, std::string running, std::string finished) {
    return ToolStep{.id = std::move(id), .icon = std::move(icon), .running = std::move(running), .finished = std::move(finished)};
}

}  // namespace

WorkLog WorkLog::ofActivity(const std::vector<std::string>& lines, const IdSource& newId) {
    auto makeId = [&] { return newId ? newId() : platform::Uuid::random().text(); };
    // Gathered in a pass of its own because an "answered" line may stand after its "ask". The 9 is
    // the length of "answered" and its tab.
    std::set<std::string, std::less<>> answeredIds;
    for (const auto& line : lines)
        if (line.starts_with("answered\t")) answeredIds.insert(line.substr(9));
    WorkLog log;
    for (const auto& line : lines) {
        if (line.starts_with("answered\t")) continue;
        const auto fields = tabFields(line);
        const std::string_view kind = fields[0];
        // Everything after the first tab, later tabs included, so a note whose text holds tabs is
        // kept whole.
        const std::string_view rest = fields.size() > 1 ? std::string_view(line).substr(kind.size() + 1) : std::string_view();
        auto lastIs = [&]<class T>() -> T* { return log.items.empty() ? nullptr : log.items.back().as<T>(); };
        if (kind == "note+" && fields.size() >= 2) {
            log.items.push_back(WorkItem{WorkItem::Note{nextId(log), std::string(rest)}});
        } else if (kind == "note" && fields.size() >= 2) {
            if (auto* note = lastIs.operator()<WorkItem::Note>())
                note->text += rest;
            else
                log.items.push_back(WorkItem{WorkItem::Note{nextId(log), std::string(rest)}});
        } else if (kind == "think" && fields.size() >= 2) {
            if (auto* thinking = lastIs.operator()<WorkItem::Thinking>())
                thinking->text += rest;
            else
                log.items.push_back(WorkItem{WorkItem::Thinking{nextId(log), std::string(rest)}});
        } else if (kind == "ask" && fields.size() >= 4) {
            const std::string requestId(fields[1]);
            // The first three fields and their three tabs: for "ask", "q1" and "Go?" that is 3 + 2
            // + 3 + 3 = 11. Cutting from the line keeps tabs inside the JSON.
            const std::size_t choicesAt = fields[0].size() + fields[1].size() + fields[2].size() + 3;
            // Choices that fail to decode become an empty list below; the question itself is kept.
            auto read = platform::json::decode<std::vector<AskChoice>>(std::string_view(line).substr(choicesAt));
            AskAnswer answer = answeredIds.contains(requestId) ? AskAnswer::answeredWith(std::nullopt) : AskAnswer::waiting();
            log.items.push_back(WorkItem{WorkItem::Ask{nextId(log), requestId, std::string(fields[2]),
                                                       read ? std::move(read.value()) : std::vector<AskChoice>{}, answer}});
        } else if (kind == "tool" && fields.size() >= 4) {
            appendStep(log, finishedStep(makeId(), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])));
        } else {
            // Unknown kinds, and known ones with too few fields, become a step with the raw line
            // as both wordings, so no text is lost.
            appendStep(log, finishedStep(makeId(), "other", line, line));
        }
    }
    return log;
}

WorkLog WorkLog::of(const Message& message, const IdSource& newId) {
    if (!message.updates.empty()) return ofUpdates(message.updates);
    return ofActivity(message.activity, newId);
}

std::vector<WorkItem> WorkLog::withoutAnswer(std::string_view answer) const {
    // Testing before lowering lets the unsigned index reach 0 and skips an empty list.
    for (std::size_t i = items.size(); i-- > 0;) {
        const auto* note = items[i].as<WorkItem::Note>();
        if (!note) continue;
        // The search ends at the last note, whether it matches or not. Outer whitespace is
        // ignored, so "Done." matches "Done." with a line break after it.
        if (platform::trimWhitespace(note->text) != platform::trimWhitespace(answer)) return items;
        std::vector<WorkItem> out = items;
        // The remaining items keep their ids, so ids and positions may differ in the result.
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        return out;
    }
    return items;
}

}  // namespace velto::kit
