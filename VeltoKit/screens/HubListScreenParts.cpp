/*
 * Turns what the hub readers hold into a ScreenSnapshot, one function per screen, and returns the
 * error texts that go with it. A function starts with stateFrom, which writes the reader's state
 * into the snapshot and hands back its errors; later steps may add errors or replace that state,
 * so the call has to come first. Counts follow, then visible rows: into.list takes rows with ids,
 * ScreenText::rows takes plain lines. Where an open id is passed, the snapshot describes that one
 * item instead of the list. The snapshot is changed in place, so fields a function doesn't set
 * keep what the caller left in them.
 */
#include "VeltoKit/screens/HubListScreenParts.h"

#include <algorithm>
#include <utility>

#include "VeltoKit/approvals/ApprovalLine.h"
#include "VeltoKit/inbox/TaskLists.h"
#include "VeltoKit/modules/MoneyReply.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/routines/AutomaticJobs.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/RoutineList.h"
#include "VeltoKit/screens/ScreenReadState.h"
#include "VeltoKit/screens/ScreenText.h"
#include "VeltoKit/status/PlanUsage.h"
#include "VeltoKit/status/Status.h"
#include "VeltoKit/status/UsageCard.h"
#include "VeltoKit/worklog/ActivityRun.h"
#include "VeltoKit/worklog/BotFile.h"
#include "VeltoKit/worklog/DayGroup.h"

namespace velto::kit::ScreenParts {

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Makes the unsigned size signed, so it can stand beside a plain 0 in the conditionals below
// without mixing signedness.
std::int64_t countOf(std::size_t n) { return static_cast<std::int64_t>(n); }

// The state from the reader, written into the snapshot; its texts come back.
template <class T, class F>
std::vector<std::string> stateFrom(const HubReader<T>& reader, F&& isEmpty, ScreenSnapshot& into) {
    ScreenReading reading = screenState(reader, std::forward<F>(isEmpty));
    into.state = reading.state;
    // The errors are a member of a local, which a plain return would copy; the explicit move
    // avoids that. The state has been taken out already.
    return std::move(reading.errors);
}

std::string shownTitle(const TaskShown& shown) {
    switch (shown.kind()) {
    case TaskShown::Case::working: return "Working";
    case TaskShown::Case::review: return "Waiting on you";
    case TaskShown::Case::done: return "Done";
    case TaskShown::Case::dropped: return "Stopped";
    case TaskShown::Case::todo:
    case TaskShown::Case::unknown: break;
    }
    return "To do";
}

// The last named piece of a path, or the path itself when it names none.
std::string fileName(const std::string& path) {
    // Trailing slashes are left out by ending at the last character that isn't one. "docs/a.txt/"
    // has end 9 and slash 4, so 5 characters from position 5 give "a.txt". An empty path or one of
    // slashes alone has no such character and comes back unchanged.
    const auto end = path.find_last_not_of('/');
    if (end == std::string::npos) return path;
    const auto slash = path.rfind('/', end);
    return path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

}  // namespace

std::vector<std::string> inbox(const HubReader<Inbox>& reader, const std::vector<TaskItem>& tasks,
                               const ChatState& chats, ScreenSnapshot& into) {
    // The empty test is handed to screenState, which settles the state; the function itself
    // carries on either way and copes with a missing value.
    auto errors = stateFrom(reader, [](const Inbox& v) { return v.rows.empty(); }, into);
    const auto& value = reader.value();
    into.counts = {{"rows", value ? countOf(value->rows.size()) : 0}};
    std::vector<std::string> lines;
    if (value)
        for (const InboxRow& row : value->rows) {
            // The title is looked for in order: the task's, the chat's, then the row's project. A
            // row whose task isn't among the tasks passed in therefore still gets its chat's
            // title.
            std::optional<std::string> title;
            if (row.taskId) {
                auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TaskItem& t) { return t.id == *row.taskId; });
                if (task != tasks.end()) title = task->title;
            }
            if (!title && row.chatId)
                if (const Chat* chat = chats.chat(*row.chatId)) title = chat->title;
            if (!title) title = row.project;
            // With no title from any source, the line keeps its kind and separator with nothing
            // after them.
            lines.push_back(std::string(rawValue(row.kind)) + " \u00B7 " + title.value_or(""));
        }
    into.visible = ScreenText::rows(lines);
    return errors;
}

std::vector<std::string> tasks(const HubReader<std::vector<TaskItem>>& reader, const std::optional<TaskShown>& shown,
                               const std::optional<std::string>& open, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const std::vector<TaskItem>& v) { return v.empty(); }, into);
    const auto& value = reader.value();
    // An open task takes precedence: this branch returns in every case, so the column filter in
    // shown isn't looked at.
    if (open) {
        // Set before the search, so the snapshot names the requested id even when no task has it.
        into.item = *open;
        const TaskItem* found = nullptr;
        if (value)
            for (const TaskItem& t : *value)
                if (t.id == *open) {
                    found = &t;
                    break;
                }
        if (found) {
            into.title = found->title;
            into.counts = {{"chats", countOf(found->chats.size())}};
        } else if (value) {
            // The list was read and lacks this id, so the reader's state is replaced by an error.
            // Without a value this branch is skipped, because a task can't be called missing from
            // a list that isn't there.
            into.state = ScreenState::error;
            errors.emplace_back("Task not found");
            return errors;
        }
        if (into.state == ScreenState::error) errors.emplace_back("Task not found");
        return errors;
    }
    // An empty list for the references and pointers below to refer to. It stands in for a value
    // that isn't there, and for a column that isn't found; it must live as long as rows is used.
    const std::vector<TaskItem> none;
    const std::vector<TaskItem>& all = value ? *value : none;
    const auto groups = TaskLists::columns(all);
    into.counts = {{"tasks", countOf(all.size())}};
    // Column counts are added under each column's raw value after the assignment above, which
    // replaces the whole set and would drop them if it came later.
    for (const auto& g : groups) into.counts[g.shown.rawValue()] = countOf(g.tasks.size());
    // Points at the full list or at one column inside groups, so nothing is copied; groups has to
    // stay alive and unchanged until the rows are listed.
    const std::vector<TaskItem>* rows = &all;
    if (shown) {
        into.item = shown->rawValue();
        into.title = shownTitle(*shown);
        // Starts from no rows, so a filter that matches no column shows an empty list rather than
        // all tasks.
        rows = &none;
        for (const auto& g : groups)
            if (g.shown == *shown) {
                rows = &g.tasks;
                break;
            }
    }
    Rows listed;
    for (const TaskItem& t : *rows) listed.emplace_back(t.id, t.title);
    into.list(listed);
    return errors;
}

std::vector<std::string> projects(const HubReader<status::Status>& reader,
                                  const HubReader<std::vector<ProjectProgress>>& plans,
                                  const std::optional<std::string>& open, ScreenSnapshot& into) {
    // The state and errors come from the status reader alone; plans only supplies step counts and
    // its own errors aren't passed on.
    auto errors = stateFrom(reader, [](const status::Status& v) { return v.projects.empty(); }, into);
    const auto& value = reader.value();
    if (open) {
        into.item = *open;
        // The id serves as title until a project with that id gives its name, so an unknown
        // project still has a title and raises no error.
        into.title = *open;
        if (value)
            for (const auto& p : value->projects)
                if (p.id == *open) {
                    into.title = p.name;
                    break;
                }
        // Without progress for this project the counts are left as they came in, not set to zero.
        if (const auto& progress = plans.value())
            for (const auto& p : *progress)
                if (p.project == *open) {
                    into.counts = {{"steps", p.count.total},
                                   {"stepsDone", p.count.done},
                                   {"ideas", p.count.ideas},
                                   {"problems", p.count.problems}};
                    break;
                }
        return errors;
    }
    into.counts = {{"projects", value ? countOf(value->projects.size()) : 0}};
    Rows listed;
    if (value)
        for (const auto& p : value->projects) listed.emplace_back(p.id, p.name);
    into.list(listed);
    return errors;
}

std::vector<std::string> routines(const HubReader<RoutineList>& reader, const HubReader<HermesCronList>& hermes,
                                  const std::optional<std::string>& open, const std::optional<std::string>& openHermes,
                                  ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const RoutineList& v) { return v.routines.empty(); }, into);
    // Hermes jobs share this screen, so having no routines doesn't make it empty yet. The jobs'
    // state and errors take over unless they are empty too. When the routine reader is in any
    // other state, the Hermes reader's errors aren't added.
    if (into.state == ScreenState::empty) {
        ScreenReading jobs = screenState(hermes, [](const HermesCronList& v) { return v.jobs.empty(); });
        if (jobs.state != ScreenState::empty) {
            into.state = jobs.state;
            errors.insert(errors.end(), jobs.errors.begin(), jobs.errors.end());
        }
    }
    const auto& list = reader.value();
    const auto& jobs = hermes.value();
    // Both counts are set before the open checks, so a single routine or job carries them as well.
    into.counts = {{"routines", list ? countOf(list->routines.size()) : 0},
                   {"hermesJobs", jobs ? countOf(jobs->jobs.size()) : 0}};
    // An open routine wins over an open Hermes job when both are given.
    if (open) {
        into.item = *open;
        // A general title that stays when the id isn't in the list; unlike an open task, that is
        // no error.
        into.title = "Routine";
        if (list)
            for (const auto& r : list->routines)
                if (r.id == *open) {
                    into.title = r.name;
                    break;
                }
        return errors;
    }
    if (openHermes) {
        into.item = *openHermes;
        into.title = "Hermes job";
        if (jobs)
            for (const auto& j : jobs->jobs)
                if (j.id() == *openHermes) {
                    into.title = j.name;
                    break;
                }
        return errors;
    }
    // Routines and Hermes jobs go into one list, routines first, each in its own reader's order.
    Rows listed;
    if (list)
        for (const auto& r : list->routines) listed.emplace_back(r.id, r.name);
    if (jobs)
        for (const auto& j : jobs->jobs) listed.emplace_back(j.id(), j.name);
    into.list(listed);
    return errors;
}

std::vector<std::string> machines(const HubReader<status::Status>& reader, const std::optional<std::string>& open,
                                  ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const status::Status& v) { return v.machines.empty(); }, into);
    const auto& value = reader.value();
    // An open id that matches no machine falls through to the full list, with item and title left
    // untouched. The other screens with an open id stay on the item instead.
    if (open && value)
        for (const auto& m : value->machines)
            if (m.id == *open) {
                into.item = m.id;
                into.title = m.label;
                // For one machine the counts are its own checks, in place of the machine totals
                // set further down.
                into.counts = {{"passing", m.passing}, {"total", m.total}};
                return errors;
            }
    std::int64_t notOk = 0;
    Rows listed;
    if (value)
        for (const auto& m : value->machines) {
            // Any state but ok adds to notOk, so a state added later counts as not ok until this
            // test is changed.
            if (m.state != status::HubState::ok) ++notOk;
            listed.emplace_back(m.id, m.label);
        }
    into.counts = {{"machines", value ? countOf(value->machines.size()) : 0}, {"notOk", notOk}};
    into.list(listed);
    return errors;
}

std::vector<std::string> money(const HubReader<MoneyReply>& reader, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const MoneyReply& v) { return v.snapshot.accounts.empty(); }, into);
    // Counts are written only when there is a value; unlike the list screens, no zeros are put in
    // without one. No rows are listed here, just the two totals.
    if (const auto& value = reader.value())
        into.counts = {{"accounts", countOf(value->snapshot.accounts.size())},
                       {"bills", countOf(value->snapshot.dueCalendar.size())}};
    return errors;
}

std::vector<std::string> activity(const HubReader<std::vector<ActivityRun>>& reader, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const std::vector<ActivityRun>& v) { return v.empty(); }, into);
    const std::vector<ActivityRun> none;
    // With nothing read, the empty list lets the loop and both counts run as usual and give zero.
    const auto& runs = reader.value() ? *reader.value() : none;
    std::int64_t failed = 0;
    Rows listed;
    for (const auto& run : runs) {
        if (run.outcome == RunOutcome::failed) {
            ++failed;
            // The details of failed runs join the reader's errors, so this screen can return
            // errors although its list was read well. A failed run without detail only raises the
            // count.
            if (run.detail) errors.push_back(*run.detail);
        }
        // The row's id is the chat's, so two runs in one chat give two rows with the same id.
        listed.emplace_back(run.chatID, std::string(word(run.outcome)) + " \u00B7 " + run.chatTitle);
    }
    into.counts = {{"runs", countOf(runs.size())}, {"failed", failed}};
    into.list(listed);
    return errors;
}

std::vector<std::string> files(const HubReader<std::vector<BotFile>>& reader, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const std::vector<BotFile>& v) { return v.empty(); }, into);
    const auto& value = reader.value();
    into.counts = {{"files", value ? countOf(value->size()) : 0}};
    std::vector<std::string> names;
    if (value)
        for (const auto& f : *value) names.push_back(fileName(f.path));
    into.visible = ScreenText::rows(names);
    return errors;
}

std::vector<std::string> addOns(const HubReader<status::Status>& reader, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const status::Status& v) { return v.addOns.empty(); }, into);
    const auto& value = reader.value();
    std::int64_t notComplete = 0;
    Rows listed;
    if (value)
        for (const auto& a : value->addOns) {
            // An add-on counts once however many things it is missing.
            if (!a.missing.empty()) ++notComplete;
            // The id joins kind and name, which keeps add-ons of different kinds apart when they
            // share a name; the row shows the name alone.
            listed.emplace_back(a.kind + ":" + a.name, a.name);
        }
    into.counts = {{"addOns", value ? countOf(value->addOns.size()) : 0}, {"notComplete", notComplete}};
    into.list(listed);
    return errors;
}

std::vector<std::string> autoAllow(const HubReader<status::Status>& reader, platform::Date now,
                                   const icu::Calendar& calendar, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const status::Status& v) { return v.autoAllow.empty(); }, into);
    const std::vector<status::AutoAllowEntry> none;
    const auto& entries = reader.value() ? reader.value()->autoAllow : none;
    std::vector<ApprovalLine> lines;
    // Entries are grouped by day before folding, so folding sees one day at a time and can't join
    // entries of different days into one line. The calendar and now are needed for that split.
    const auto groups = DayGroup<status::AutoAllowEntry>::grouping(
        entries, [](const status::AutoAllowEntry& e) { return e.at; }, now, calendar);
    for (const auto& g : groups) {
        auto folded = ApprovalLine::folding(g.rows);
        lines.insert(lines.end(), folded.begin(), folded.end());
    }
    // "entries" counts what was read and "rows" the lines left after folding, so the two can
    // differ.
    into.counts = {{"entries", countOf(entries.size())}, {"rows", countOf(lines.size())}};
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        std::string text = line.title();
        // Apps are added only when the line has some; otherwise the title stands without a
        // separator.
        if (auto apps = line.apps()) text += " \u00B7 " + *apps;
        texts.push_back(std::move(text));
    }
    into.visible = ScreenText::rows(texts);
    return errors;
}

std::vector<std::string> automaticJobs(const HubReader<AutomaticJobs>& reader, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const AutomaticJobs& v) { return v.jobs.empty(); }, into);
    const auto& value = reader.value();
    into.counts = {{"jobs", value ? countOf(value->jobs.size()) : 0}};
    Rows listed;
    // Ids come from the job's id() and keep the reader's order; without a value the list is set to
    // empty.
    if (value)
        for (const auto& j : value->jobs) listed.emplace_back(j.id(), j.name);
    into.list(listed);
    return errors;
}

std::vector<std::string> usage(const HubReader<PlanUsage>& reader, platform::Date now,
                               const std::function<std::string(const BotID&)>& name, const icu::Calendar& calendar,
                               const icu::Locale& locale, ScreenSnapshot& into) {
    auto errors = stateFrom(reader, [](const PlanUsage& v) { return v.accounts.empty(); }, into);
    const auto& value = reader.value();
    // Rows and counts are built from the cards, while the empty test above looks at the accounts
    // themselves.
    const auto cards = value ? usageCards(*value, now, name, calendar, locale) : std::vector<UsageCard>{};
    std::int64_t unreadable = 0;
    Rows listed;
    for (const auto& card : cards) {
        std::string title = card.name;
        if (card.machine) title += " on " + *card.machine;
        title += " \u00B7 ";
        // A problem outranks any readings the card may also hold, and it alone makes an account
        // unreadable.
        if (card.problem) {
            ++unreadable;
            title += *card.problem;
        } else if (card.fiveHour || card.weekly) {
            std::string readings;
            // Pointers let one loop visit both optionals without copying them, five-hour first. An
            // absent reading is skipped, and the comma is added only once something precedes it:
            // labels "A" and "B" at "40%" and "10%" give "A 40%, B 10%", while B alone gives "B
            // 10%".
            for (const auto* r : {&card.fiveHour, &card.weekly})
                if (*r) readings += (readings.empty() ? "" : ", ") + (*r)->label + " " + (*r)->percentText;
            title += readings;
        } else {
            // Neither a problem nor a reading is present.
            title += "no limit";
        }
        listed.emplace_back(card.id, std::move(title));
    }
    into.counts = {{"accounts", countOf(cards.size())}, {"unreadable", unreadable}};
    into.list(listed);
    return errors;
}

}  // namespace velto::kit::ScreenParts
