/*
 * Reads the hub's list of background jobs and derives from it what a screen shows. Raw texts
 * become states and groups on reading, and unknown ones are tolerated. Each job's look is worked
 * out from the states of its parts, and the summary and the problem filter both build on that
 * look, so a change there moves the counts and the filtered list together. Sections are made by
 * filtering, grouping by group id and then sorting twice: the groups, then the jobs inside each.
 */
#include "VeltoKit/routines/AutomaticJobs.h"

#include <algorithm>
#include <array>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/FirstMetGroups.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

namespace json = platform::json;

// The match is exact. An unknown text gives none, which JobPart::read stores just like a part
// without a state.
std::optional<JobPartState> jobPartStateFromRaw(std::string_view raw) {
    if (raw == "running") return JobPartState::running;
    if (raw == "idle") return JobPartState::idle;
    if (raw == "failed") return JobPartState::failed;
    if (raw == "off") return JobPartState::off;
    if (raw == "stopped") return JobPartState::stopped;
    if (raw == "missing") return JobPartState::missing;
    return std::nullopt;
}

std::string rawValue(JobPartState state) {
    switch (state) {
    case JobPartState::running: return "running";
    case JobPartState::idle: return "idle";
    case JobPartState::failed: return "failed";
    case JobPartState::off: return "off";
    case JobPartState::stopped: return "stopped";
    case JobPartState::missing: return "missing";
    }
    // Reached only by a value outside the enumerators; without a default case, a compiler can warn
    // when a new state is left out above.
    return "";
}

JobGroup JobGroup::fromRaw(std::string_view raw) {
    if (raw == "schedule") return Case::schedule;
    if (raw == "always") return Case::always;
    if (raw == "every-reply") return Case::everyReply;
    if (raw == "login") return Case::login;
    if (raw == "off") return Case::off;
    // The text is kept so that two unknown groups stay unequal and get different ids, though both
    // have the title "Other".
    JobGroup g(Case::other);
    g.text_ = std::string(raw);
    return g;
}

const std::vector<JobGroup>& JobGroup::known() {
    static const std::vector<JobGroup> all{Case::schedule, Case::always, Case::everyReply, Case::login, Case::off};
    return all;
}

std::string JobGroup::id() const {
    switch (case_) {
    case Case::schedule: return "schedule";
    case Case::always: return "always";
    case Case::everyReply: return "every-reply";
    case Case::login: return "login";
    case Case::off: return "off";
    case Case::other: break;
    }
    // No known id starts with "other ", so an unknown text can't collide with one: "weekly"
    // becomes "other weekly", and an empty text leaves just the prefix.
    return "other " + text_;
}

std::string JobGroup::title() const {
    switch (case_) {
    case Case::schedule: return "Runs on a schedule";
    case Case::always: return "Always on, restarts itself";
    case Case::everyReply: return "Runs after every bot reply";
    case Case::login: return "Opens at login";
    case Case::off: return "Set up, but off on purpose";
    case Case::other: break;
    }
    return "Other";
}

JobPart JobPart::read(const json::Obj& o) {
    JobPart p;
    p.id = o.required<std::string>("id");
    p.machine = o.lenient<std::string>("machine", "");
    p.kind = o.lenient<std::string>("kind", "");
    // The id stands in for a missing name, so it has to be read before this line.
    p.name = o.lenient<std::string>("name", p.id);
    p.checks = o.lenient<bool>("checks", false);
    if (auto state = o.lenient<std::string>("state")) p.state = jobPartStateFromRaw(*state);
    p.seenAt = o.lenientTime("seenAt");
    return p;
}

std::string JobPart::kindWords() const {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> words{{
        {"launchd", "Launch job"},
        {"docker", "Container"},
        {"cron", "Scheduled job"},
        {"codex-automation", "Codex automation"},
        {"claude-hook", "Claude hook"},
        {"codex-hook", "Codex hook"},
        {"claude-schedule", "Claude schedule"},
        {"hermes-cron", "Hermes scheduled job"},
    }};
    for (const auto& [k, w] : words)
        if (kind == k) return std::string(w);
    // A kind not in the table is shown by its raw text; only an empty one reads "Other".
    return kind.empty() ? "Other" : kind;
}

// Off and stopped map to unknown, which JobLook::isProblem doesn't count, while failed and gone do
// count.
std::optional<StatusWord> JobPart::status() const {
    if (!state) return std::nullopt;
    switch (*state) {
    case JobPartState::running:
    case JobPartState::idle: return StatusWord::online;
    case JobPartState::failed: return StatusWord::failed;
    case JobPartState::off:
    case JobPartState::stopped: return StatusWord::unknown;
    case JobPartState::missing: return StatusWord::gone;
    }
    return std::nullopt;
}

std::string JobPart::stateWords() const {
    // Without a state, `checks` decides the words: the hub does look at this kind but has no
    // current answer, or it can't look at all.
    if (!state) return checks ? "Not checked lately" : "Velto can't see this kind of job";
    switch (*state) {
    case JobPartState::running: return kind == "docker" ? "Running" : "Loaded and running";
    case JobPartState::idle: return "Loaded, waiting for its next run";
    case JobPartState::failed: return "Loaded, but its last run failed";
    case JobPartState::off: return "Installed, but not loaded";
    case JobPartState::stopped: return "Stopped";
    case JobPartState::missing: return "Not found in the " + machine + " list";
    }
    return "";
}

std::string AutomaticJob::id() const {
    std::string out = machine;
    // Pushed as a character because appending the literal "\0" as a C string would add nothing.
    // The separators keep machine "ab" with name "c" apart from machine "a" with name "bc".
    out.push_back('\0');
    out += name;
    out.push_back('\0');
    if (!parts.empty()) out += parts.front().id;
    return out;
}

std::optional<JobLook> AutomaticJob::look() const {
    std::vector<JobPartState> states;
    for (const auto& p : parts)
        if (p.state) states.push_back(*p.state);
    // Parts without a state are left out of `n`, so "1 of 2" counts only the parts whose state is
    // known.
    const std::size_t n = states.size();
    if (n == 0) return std::nullopt;
    // For a job meant to be off the meaning turns round: a part that is still loaded is the
    // problem. States running, off and stopped give k = 1 and n = 3, so "1 of 3 on" with the
    // status gone. A missing part counts as not on.
    if (group.kind() == JobGroup::Case::off) {
        const auto k = std::count_if(states.begin(), states.end(), [](JobPartState s) {
            return s == JobPartState::running || s == JobPartState::idle || s == JobPartState::failed;
        });
        if (k == 0) return JobLook{StatusWord::unknown, "Off"};
        if (n == 1) return JobLook{StatusWord::gone, "On"};
        return JobLook{StatusWord::gone, std::to_string(k) + " of " + std::to_string(n) + " on"};
    }
    struct Row {
        JobPartState state;
        StatusWord status;
        std::string_view label;
        std::string_view word;
    };
    // The order is the priority, since the first row with a match wins. One failed and two missing
    // parts read "1 of 3 failed", and the missing ones go unmentioned. A single part takes
    // `label`, several take the count and `word`.
    static constexpr std::array<Row, 4> rows{{
        {JobPartState::failed, StatusWord::failed, "Last run failed", "failed"},
        {JobPartState::missing, StatusWord::gone, "Not found", "not found"},
        {JobPartState::off, StatusWord::unknown, "Off", "off"},
        {JobPartState::stopped, StatusWord::unknown, "Stopped", "stopped"},
    }};
    for (const auto& row : rows) {
        const auto c = std::count(states.begin(), states.end(), row.state);
        if (c == 0) continue;
        if (n == 1) return JobLook{row.status, std::string(row.label)};
        return JobLook{row.status, std::to_string(c) + " of " + std::to_string(n) + " " + std::string(row.word)};
    }
    // Only running and idle parts are left here, so there is nothing to say beyond the status.
    return JobLook{StatusWord::online, std::nullopt};
}

std::optional<platform::Date> AutomaticJob::seenAt() const {
    std::optional<platform::Date> latest;
    for (const auto& p : parts)
        if (p.seenAt && (!latest || *latest < *p.seenAt)) latest = p.seenAt;
    return latest;
}

AutomaticJob AutomaticJob::read(const json::Obj& o) {
    AutomaticJob j;
    j.name = o.required<std::string>("name");
    j.machine = o.lenient<std::string>("machine", "");
    j.group = JobGroup::fromRaw(o.lenient<std::string>("group", ""));
    j.when = o.lenient<std::string>("when", "");
    j.does = o.lenient<std::string>("does", "");
    j.canDo = o.lenient<std::string>("canDo", "");
    j.parts = o.lenientList<JobPart>("parts");
    return j;
}

AutomaticJobs AutomaticJobs::read(const json::Obj& o) {
    // The values are matched to the members by position. `stopping` and `notListed` have the same
    // type, so swapping them would still compile.
    return AutomaticJobs{o.lenient<std::string>("updated"), o.lenientTime("receivedAt"),
                         o.lenientList<AutomaticJob>("jobs"), o.lenient<std::vector<std::string>>("stopping", {}),
                         o.lenient<std::vector<std::string>>("notListed", {})};
}

std::vector<AutomaticJob> AutomaticJobs::active() const {
    std::vector<AutomaticJob> out;
    for (const auto& j : jobs)
        if (j.group.kind() != JobGroup::Case::off) out.push_back(j);
    return out;
}

// The two counts overlap: a job off on purpose with a part still running is in "off on purpose"
// and in "to look at". Jobs without a look aren't counted as problems.
std::string AutomaticJobs::summary() const {
    if (!receivedAt) return "Velto hasn't received this list yet.";
    std::size_t active = 0, problems = 0;
    for (const auto& j : jobs) {
        if (j.group.kind() != JobGroup::Case::off) ++active;
        if (auto look = j.look(); look && look->isProblem()) ++problems;
    }
    std::string out = std::to_string(active) + " active, " + std::to_string(jobs.size() - active) + " off on purpose";
    if (problems > 0) out += " \u00B7 " + std::to_string(problems) + " to look at";
    return out;
}

std::vector<std::string> AutomaticJobs::machines() const {
    std::vector<std::string> out;
    for (const auto& j : jobs)
        if (!j.machine.empty()) out.push_back(j.machine);
    // UTF-8 byte order is code-point order.
    std::sort(out.begin(), out.end());
    // std::unique drops only neighbouring duplicates, so it needs the sort before it.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Carries the name along with the case. A filter made from Case::machine alone has an empty name
// and would match only jobs without a machine.
JobFilter JobFilter::machine(std::string name) {
    JobFilter f(Case::machine);
    f.machine_ = std::move(name);
    return f;
}

bool JobFilter::includes(const AutomaticJob& job) const {
    switch (case_) {
    case Case::all: return true;
    case Case::problems: {
        auto look = job.look();
        return look && look->isProblem();
    }
    case Case::machine: return job.machine == machine_;
    }
    return false;
}

std::vector<JobSection> sections(const std::vector<AutomaticJob>& jobs, const JobFilter& filter) {
    std::vector<AutomaticJob> kept;
    for (const auto& j : jobs)
        if (filter.includes(j)) kept.push_back(j);
    // A group's id tells it apart from every other group.
    auto groups = firstMetGroups(std::move(kept), [](const AutomaticJob& j) { return j.group.id(); });
    // Known groups come in the order of the JobGroup::Case enumerators, so reordering those
    // reorders the sections. Unknown groups follow, by id. When just one side is unknown,
    // returning `bOther` puts the known one first.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) {
        const JobGroup& a = x.rows.front().group;
        const JobGroup& b = y.rows.front().group;
        const bool aOther = a.kind() == JobGroup::Case::other, bOther = b.kind() == JobGroup::Case::other;
        if (aOther != bOther) return bOther;
        if (!aOther) return a.kind() < b.kind();
        return x.key < y.key;
    });
    std::vector<JobSection> out;
    for (auto& g : groups) {
        // Braced values are evaluated from left to right, so the group is copied from the first
        // row before the rows are moved away. From here on the jobs are in `section`.
        JobSection section{g.rows.front().group, std::move(g.rows)};
        // Stable, so jobs with equal machine and name keep the order the hub sent them in.
        std::stable_sort(section.jobs.begin(), section.jobs.end(), [](const AutomaticJob& a, const AutomaticJob& b) {
            if (a.machine != b.machine) return a.machine < b.machine;
            return a.name < b.name;
        });
        out.push_back(std::move(section));
    }
    return out;
}

// `api` is held by reference across the wait, so it must outlive the call.
asio::awaitable<platform::Result<AutomaticJobs, HubFailure>> automaticJobs(HubAPI& api) {
    co_return co_await api.actionAs<AutomaticJobs>("jobs.read", json::Ordered::object());
}

}  // namespace velto::kit
