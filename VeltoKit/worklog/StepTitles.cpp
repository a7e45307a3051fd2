/*
 * Turns the known facts of a tool call into an icon word and two titles, one for while it runs and
 * one for when it is done. The rules in stepTitles run from the particular to the loose and the
 * first match wins: the hub's own tools, tools known by exact name, reads of a skill's
 * instructions, web searches, then the call's kind, and at the end the bare tool name. Hub tools
 * may arrive behind a prefix, which is stripped before the table lookup. StepView.cpp matches on
 * some of these phrases and splits them again, so a phrase changed here may need changing there.
 */
#include "VeltoKit/worklog/StepTitles.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/ToolStep.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {
namespace {

struct TitleRow {
    const char* name;
    StepTitles titles;
};

// Built once on first use and not changed afterwards, so the pointers hubToolRow hands out stay
// good. The keys are views of string literals, which live as long as the program.
const std::unordered_map<std::string_view, StepTitles>& hubTools() {
    static const std::unordered_map<std::string_view, StepTitles> table = [] {
        static const TitleRow rows[] = {
            {"project_plan", {"plan", "Reading the project plan", "Read the project plan"}},
            {"project_parts", {"plan", "Looking up the project's parts", "Looked up the project's parts"}},
            {"plan_add", {"plan", "Adding to the plan", "Added to the plan"}},
            {"plan_update", {"plan", "Updating the plan", "Updated the plan"}},
            {"velto_find", {"other", "Looking up what Velto can do", "Looked up what Velto can do"}},
            {"velto_read", {"other", "Reading Velto", "Read Velto"}},
            {"velto_do", {"other", "Asking Velto to make a change", "Asked Velto to make a change"}},
            {"plan_link_chat", {"plan", "Linking a chat to the plan", "Linked a chat to the plan"}},
            {"chats_list", {"chat", "Looking through chats", "Looked through chats"}},
            {"chat_read", {"chat", "Reading a chat", "Read a chat"}},
            {"chat_start", {"chat", "Starting a chat", "Started a chat"}},
            {"chat_send", {"chat", "Messaging a chat", "Messaged a chat"}},
            {"chat_stop", {"chat", "Stopping a chat", "Stopped a chat"}},
            {"tasks_list", {"task", "Looking through tasks", "Looked through tasks"}},
            {"task_read", {"task", "Reading a task", "Read a task"}},
            {"task_add", {"task", "Adding a task", "Added a task"}},
            {"task_update", {"task", "Updating a task", "Updated a task"}},
            {"task_start", {"task", "Starting a task", "Started a task"}},
            {"task_handback", {"task", "Handing a task back", "Handed a task back"}},
            {"approvals_list", {"approval", "Checking approvals", "Checked approvals"}},
            {"ask_approval", {"approval", "Asking for your OK", "Asked for your OK"}},
            {"ask_user", {"approval", "Asking", "Asked"}},
            {"asked", {"approval", "Checking your answer", "Checked your answer"}},
            {"plan_merge", {"plan", "Merging board items", "Merged board items"}},
            {"approval_check", {"approval", "Checking your answer", "Checked your answer"}},
            {"machines_read", {"computer", "Checking the computers", "Checked the computers"}},
            {"machine_job", {"computer", "Running a job on a computer", "Ran a job on a computer"}},
            {"machine_power", {"computer", "Changing a computer's power", "Changed a computer's power"}},
            {"notice_post", {"notice", "Posting a notice", "Posted a notice"}},
            {"skills_list", {"skill", "Looking up skills", "Looked up skills"}},
            {"velto_tools", {"other", "Looking up Velto's tools", "Looked up Velto's tools"}},
            {"plan_read", {"plan", "Reading the board", "Read the board"}},
            {"plan_parts", {"plan", "Looking up the project's parts", "Looked up the project's parts"}},
            {"routine_save", {"routine", "Saving a routine", "Saved a routine"}},
            {"routine_list", {"routine", "Looking through routines", "Looked through routines"}},
            {"routine_run", {"routine", "Running a routine", "Ran a routine"}},
            {"ask", {"approval", "Asking", "Asked"}},
            {"ask_check", {"approval", "Checking your answer", "Checked your answer"}},
            {"ask_review", {"approval", "Sending a draft to review", "Sent a draft to review"}},
            {"notify", {"notice", "Telling you", "Told you"}},
            {"memory_recall", {"other", "Remembering", "Remembered"}},
            {"memory_save", {"other", "Saving to memory", "Saved to memory"}},
            {"computer_controls", {"computer", "Checking the computers", "Checked the computers"}},
            {"computer_job", {"computer", "Running a job on a computer", "Ran a job on a computer"}},
            {"computer_power", {"computer", "Changing a computer's power", "Changed a computer's power"}},
        };
        std::unordered_map<std::string_view, StepTitles> t;
        // emplace keeps the first row for a name, so a second row with the same name would have no
        // effect.
        for (const auto& r : rows) t.emplace(r.name, r.titles);
        return t;
    }();
    return table;
}

bool isHubToolName(std::string_view name) {
    // These two have no row because their titles carry the skill's name; stepTitles words them
    // itself before it looks for a row.
    return hubTools().contains(name) || name == "skill_read" || name == "skill_file";
}

// Takes the tool name from behind a dotted, a double-underscore or a "velto:" style prefix. Only
// small letters match, so callers lowercase the text first. "mcp__velto_hub__chat_read" gives
// "chat_read": the lazy part stops at the first double underscore after "velto" that lets the rest
// match.
const worklog::Regex& hubPrefix() {
    static const worklog::Regex r(
        R"(^(?:mcp\.velto[a-z0-9_-]*\.|mcp__velto[a-z0-9_-]*?__|velto[a-z0-9_-]*\s*[-:]\s*)([a-z0-9_]+))");
    return r;
}

// Matches an ending such as " (high effort)" together with the blanks before it, so the helper's
// description is left without it.
const worklog::Regex& effortTail() {
    static const worklog::Regex r(R"(\s*\([a-zA-Z]+ effort\)$)");
    return r;
}

// Finds a shell redirect into a skill's instructions, as in "cat notes > pdf/SKILL.md". An
// appending ">>" matches as well, through its second sign.
const worklog::Regex& skillWriteInto() {
    static const worklog::Regex r(R"(>\s*['"]?[^\s'"]*SKILL\.md)");
    return r;
}

// Titles of the form "read_file: src/a.cpp", where the text after the prefix is the path.
const worklog::Regex& titledFile() {
    static const worklog::Regex r("^(read_file|write_file|patch): ");
    return r;
}

// The result is a view into the title, so the title must outlive it. No title gives an empty view,
// and a title without a line break comes back whole.
std::string_view firstLine(const std::optional<std::string>& title) {
    if (!title) return {};
    std::string_view t = *title;
    return t.substr(0, t.find('\n'));
}

std::string_view beforeColon(std::string_view s) { return s.substr(0, s.find(':')); }

// Expects lowercased text. The name found need not be one the hub table knows; veltoToolOf checks
// that, veltoDoorOf does not.
std::optional<std::string> capturedName(std::string_view lowered) {
    auto m = hubPrefix().find(lowered);
    if (!m || !m->groups[0]) return std::nullopt;
    return m->groups[0];
}

// Names the skill by what follows its last colon, trimmed and held to 48 characters: "tools:pdf"
// with "Reading" gives "Reading skill pdf". If nothing is left, or no skill is given, the title
// says "a skill".
StepTitles skillWords(std::string_view verb, std::string_view past, const std::optional<std::string>& skill) {
    std::optional<std::string> shortName;
    if (skill) {
        std::string_view part = *skill;
        if (auto colon = part.rfind(':'); colon != std::string_view::npos) part = part.substr(colon + 1);
        part = platform::trimWhitespace(part);
        // Cuts by whole graphemes, so an accented letter or emoji is not split in the middle.
        part = platform::graphemePrefix(part, 48);
        if (!part.empty()) shortName = std::string(part);
    }
    if (shortName)
        return {"skill", std::string(verb) + " skill " + *shortName, std::string(past) + " skill " + *shortName};
    return {"skill", std::string(verb) + " a skill", std::string(past) + " a skill"};
}

// A path given with the call wins over one read from the title, and of several paths the first is
// used.
std::optional<std::string> namedFile(const ToolFacts& f) {
    if (!f.paths.empty()) return f.paths.front();
    if (!f.title) return std::nullopt;
    auto m = titledFile().find(*f.title);
    if (!m) return std::nullopt;
    return m->after.substr(0, m->after.find('\n'));
}

// Shows only the last part of the path, so "src/app/main.cpp" with "Reading" becomes "Reading
// main.cpp". Without a path the title ends in "files", the one ending baseView leaves unsplit.
StepTitles fileWords(const ToolFacts& f, std::string_view icon, std::string_view verb, std::string_view past) {
    if (auto file = namedFile(f)) {
        std::string_view last = *file;
        if (auto slash = last.rfind('/'); slash != std::string_view::npos) last = last.substr(slash + 1);
        return {std::string(icon), std::string(verb) + " " + std::string(last), std::string(past) + " " + std::string(last)};
    }
    return {std::string(icon), std::string(verb) + " files", std::string(past) + " files"};
}

// A rough split, not a shell parser: quotes, pipes and redirects count as gaps just like blanks,
// so a quoted path with a blank in it becomes two words. Runs of gaps give no empty words. The
// words are views into the command.
std::vector<std::string_view> commandWords(std::string_view command) {
    std::vector<std::string_view> words;
    constexpr std::string_view cuts = " \t\n'\"`;&|()<>";
    std::size_t i = 0;
    while (i < command.size()) {
        while (i < command.size() && cuts.find(command[i]) != std::string_view::npos) ++i;
        const std::size_t start = i;
        while (i < command.size() && cuts.find(command[i]) == std::string_view::npos) ++i;
        if (i > start) words.push_back(command.substr(start, i - start));
    }
    return words;
}

// The skill whose instructions file the call reads, if any.
std::optional<std::string> skillRead(const ToolFacts& f) {
    std::string file;
    if (f.kind == "read") {
        if (f.paths.empty()) return std::nullopt;
        file = f.paths.front();
    } else if (f.kind == "execute") {
        if (!f.command || f.command->find("SKILL.md") == std::string::npos) return std::nullopt;
        const auto words = commandWords(*f.command);
        if (words.empty()) return std::nullopt;
        // sed can print a file or rewrite it, so a call that edits in place must not be titled as
        // reading a skill.
        if (words[0] == "sed") {
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::string_view w = words[i];
                if (w.starts_with("--in-place")) return std::nullopt;
                // Looks for an "i" anywhere in a single-dash word, which covers "-i", "-i.bak" and
                // joined flags such as "-ni". Words with two dashes are left to the check above.
                if (w.size() >= 1 && w[0] == '-' && !(w.size() >= 2 && w[1] == '-') && w.find('i') != std::string_view::npos)
                    return std::nullopt;
            }
        }
        // "cat" can also write a file through a redirect, so the first word alone does not prove a
        // read.
        if (skillWriteInto().search(*f.command)) return std::nullopt;
        static const std::vector<std::string_view> readers = {"cat", "sed", "head", "tail", "less", "more", "nl", "bat"};
        // Only the first word of the command is compared, so a reader that comes later, as in "cd
        // pdf && cat SKILL.md", does not count.
        if (std::find(readers.begin(), readers.end(), words[0]) == readers.end()) return std::nullopt;
        auto hit = std::find_if(words.begin(), words.end(), [](std::string_view w) { return w.ends_with("SKILL.md"); });
        if (hit == words.end()) return std::nullopt;
        file = std::string(*hit);
    } else {
        return std::nullopt;
    }
    if (!file.ends_with("SKILL.md")) return std::nullopt;
    // The skill is named after the folder that holds the file. Empty parts are skipped, so a
    // leading or doubled slash makes no difference.
    std::vector<std::string_view> parts;
    std::string_view rest = file;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    if (parts.empty()) return std::nullopt;
    // Drops the file name itself. A bare "SKILL.md" then has no folder left to name the skill.
    parts.pop_back();
    if (parts.empty()) return std::nullopt;
    std::string_view skill = parts.back();
    // A folder of digits only is passed over for the one above it: "skills/pdf/3/SKILL.md" gives
    // "pdf". With nothing above it, the number itself is used.
    const bool digits = std::all_of(skill.begin(), skill.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && parts.size() >= 2) skill = parts[parts.size() - 2];
    if (skill.empty()) return std::nullopt;
    return std::string(skill);
}

// Words a helper by its description, the first line of the title without the effort note. A title
// that is empty or only the tool's name says nothing about the task, so it gets the general
// wording.
StepTitles helperWords(const ToolFacts& f, std::string_view line) {
    std::string d(line);
    if (auto m = effortTail().find(d)) d = m->before;
    d = std::string(platform::trimWhitespace(d));
    if (d.empty() || d == "Task" || d == "Agent") return {"helper", "Starting a helper", "Ran a helper"};
    d = std::string(platform::graphemePrefix(d, 80));
    // A helper launched in the background ends the tool call while the helper has only begun, so
    // the finished title then says "started" instead of "finished".
    bool launched = false;
    for (const auto& c : f.contents)
        if (const auto* t = std::get_if<AcpToolContent::Text>(&c.value); t && t->text.starts_with("Async agent launched"))
            launched = true;
    return {"helper", "Helper: " + d, (launched ? "Helper started: " : "Helper finished: ") + d};
}

}  // namespace

// skill_read and skill_file give null here although isHubToolName accepts them. The pointer is
// into the static table and is not the caller's to free.
const StepTitles* hubToolRow(std::string_view name) {
    const auto& t = hubTools();
    auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

// Tries the tool's name, then the title's first line, then that line up to its colon, all
// lowercased. Each is tested as it stands and then with its prefix removed, so "velto: plan_add"
// gives "plan_add" and "chat_read: notes" gives "chat_read".
std::optional<std::string> veltoToolOf(const ToolFacts& f) {
    const std::string_view line = firstLine(f.title);
    std::vector<std::string> candidates;
    if (f.name) candidates.push_back(platform::lowercased(*f.name));
    candidates.push_back(platform::lowercased(line));
    candidates.push_back(platform::lowercased(beforeColon(line)));
    for (const auto& c : candidates) {
        if (isHubToolName(c)) return c;
        if (auto n = capturedName(c); n && isHubToolName(*n)) return n;
    }
    return std::nullopt;
}

// Unlike veltoToolOf, this needs the prefix and accepts a name the table lacks. A bare "plan_add"
// gives none, while "mcp__velto__new_thing" gives "new_thing".
std::optional<std::string> veltoDoorOf(const ToolFacts& f) {
    if (f.name)
        if (auto n = capturedName(platform::lowercased(*f.name))) return n;
    return capturedName(platform::lowercased(firstLine(f.title)));
}

// The order of the rules matters, since one call can fit several of them. Each rule returns at
// once, so a new one must stand before any looser rule that would also take its calls.
StepTitles stepTitles(const ToolFacts& f) {
    const std::string_view line = firstLine(f.title);
    // Keeps its case, so the exact names below match only as written, while the hub lookup works
    // on lowercased text.
    const std::string n = f.name ? *f.name : std::string(beforeColon(line));
    if (auto tool = veltoToolOf(f)) {
        if (*tool == "skill_read") return skillWords("Reading", "Read", f.skill);
        if (*tool == "skill_file") return skillWords("Reading a file in", "Read a file in", f.skill);
        if (const auto* row = hubToolRow(*tool)) return *row;
    }
    if (n == "Agent" || n == "Task") return helperWords(f, line);
    if (n == "CronCreate" || n == "ScheduleWakeup") return {"other", "Scheduling a check-in", "Scheduled a check-in"};
    if (n == "TaskOutput" || n == "BashOutput") return {"run", "Checking on background work", "Checked on background work"};
    if (n == "TaskStop" || n == "KillShell" || n == "KillBash") return {"run", "Stopping background work", "Stopped background work"};
    if (n == "Monitor") return {"run", "Watching for a change", "Watched for a change"};
    if (n == "SendMessage") return {"helper", "Messaging a helper", "Messaged a helper"};
    if (n == "SubagentHandback") return {"helper", "Reporting back", "Reported back"};
    // Must come before the rules by kind, which would title the same call as reading a file or
    // running a command.
    if (auto skill = skillRead(f)) return skillWords("Reading", "Read", skill);
    // Name and title are searched together, so a web search is known by either one.
    const std::string w = platform::lowercased(n + " " + std::string(line));
    if (w.find("websearch") != std::string::npos || w.find("web_search") != std::string::npos ||
        w.find("web search") != std::string::npos)
        return {"web", "Searching the web", "Searched the web"};
    if (f.kind == "fetch") return {"web", "Reading a page", "Read a page"};
    // Stands before the kind rules so that a listing reported as a read is not worded as reading a
    // file.
    if (platform::lowercased(line).starts_with("list")) return {"file", "Listing files", "Listed files"};
    if (f.kind) {
        const std::string& k = *f.kind;
        if (k == "read") return fileWords(f, "file", "Reading", "Read");
        if (k == "search") return {"file", "Searching files", "Searched files"};
        if (k == "edit") return fileWords(f, "edit", "Editing", "Edited");
        if (k == "delete" || k == "move") return {"edit", "Changing files", "Changed files"};
        if (k == "execute") return {"run", "Running a command", "Ran a command"};
        if (k == "switch_mode") return {"other", "Changing mode", "Changed mode"};
    }
    // Reached when the kind is absent or is none of those above.
    if (platform::lowercased(n).find("todo") != std::string::npos) return {"plan", "Updating the plan", "Updated the plan"};
    if (n == "ToolSearch" || n == "tool_describe") return {"other", "Looking up tools", "Looked up tools"};
    if (n == "Skill") return skillWords("Using", "Used", f.skill);
    std::string shown = n;
    if (shown.starts_with("mcp__")) {
        // Skips the five characters of "mcp__" and keeps the part up to the next double
        // underscore: "mcp__issue_tracker__get" gives "issue_tracker", shown as "issue tracker".
        std::string_view rest = std::string_view(shown).substr(5);
        shown = std::string(rest.substr(0, rest.find("__")));
    }
    for (char& c : shown)
        if (c == '_') c = ' ';
    if (shown.empty()) shown = "a tool";
    return {"other", "Using " + shown, "Used " + shown};
}

}  // namespace velto::kit
