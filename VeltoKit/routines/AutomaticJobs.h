#pragma once
// The background jobs the hub sees on the user's computers (launch jobs, containers, cron entries, the
// providers' hooks and schedules, Hermes's jobs), as one list with its words: each part's kind and
// state, one look per job, the list's summary, its computers, and filters and sections for a screen.
// Read only: nothing here changes a job.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

enum class JobPartState { running, idle, failed, off, stopped, missing };

std::optional<JobPartState> jobPartStateFromRaw(std::string_view raw);
std::string rawValue(JobPartState state);

// How a job runs; a group text this build doesn't know is kept.
class JobGroup {
public:
    enum class Case { schedule, always, everyReply, login, off, other };

    constexpr JobGroup(Case c) : case_(c) {}
    // Exact; any other text, the empty one included, is `other`.
    static JobGroup fromRaw(std::string_view raw);
    static const std::vector<JobGroup>& known();

    Case kind() const { return case_; }
    // The case's text, or "other " and the held text.
    std::string id() const;
    std::string title() const;

    bool operator==(const JobGroup&) const = default;

private:
    Case case_;
    std::string text_;
};

struct JobPart {
    std::string id;
    std::string machine;
    std::string kind;
    std::string name;
    // The hub checks parts of this kind.
    bool checks = false;
    std::optional<JobPartState> state;
    std::optional<platform::Date> seenAt;

    std::string kindWords() const;
    std::optional<StatusWord> status() const;
    std::string stateWords() const;

    static JobPart read(const platform::json::Obj& o);
    bool operator==(const JobPart&) const = default;
};

// How one job looks on a screen.
struct JobLook {
    StatusWord status = StatusWord::unknown;
    std::optional<std::string> label;

    bool isProblem() const {
        return status == StatusWord::offline || status == StatusWord::failed || status == StatusWord::gone;
    }
    bool operator==(const JobLook&) const = default;
};

struct AutomaticJob {
    std::string name;
    std::string machine;
    JobGroup group = JobGroup::fromRaw("");
    std::string when;
    std::string does;
    std::string canDo;
    std::vector<JobPart> parts;

    // Machine, name and the first part's id, joined by U+0000: two jobs of one name on one computer
    // differ by their first part.
    std::string id() const;
    // None when no part has a state.
    std::optional<JobLook> look() const;
    // The latest time any part was seen.
    std::optional<platform::Date> seenAt() const;

    static AutomaticJob read(const platform::json::Obj& o);
    bool operator==(const AutomaticJob&) const = default;
};

// The reply of "jobs.read".
struct AutomaticJobs {
    std::optional<std::string> updated;
    // None until the hub has received a list from the computers.
    std::optional<platform::Date> receivedAt;
    std::vector<AutomaticJob> jobs;
    std::vector<std::string> stopping;
    std::vector<std::string> notListed;

    // The jobs not meant to be off.
    std::vector<AutomaticJob> active() const;
    // "4 active, 1 off on purpose · 2 to look at".
    std::string summary() const;
    // Each named computer once, in code-point order.
    std::vector<std::string> machines() const;

    static AutomaticJobs read(const platform::json::Obj& o);
    bool operator==(const AutomaticJobs&) const = default;
};

// Which jobs a screen shows: one computer's, all, or those whose look is a problem.
class JobFilter {
public:
    enum class Case { machine, all, problems };

    constexpr JobFilter(Case c) : case_(c) {}
    static JobFilter machine(std::string name);
    Case kind() const { return case_; }
    bool includes(const AutomaticJob& job) const;
    bool operator==(const JobFilter&) const = default;

private:
    Case case_;
    std::string machine_;
};

struct JobSection {
    JobGroup group;
    std::vector<AutomaticJob> jobs;

    std::string id() const { return group.id(); }
    bool operator==(const JobSection&) const = default;
};

// The kept jobs by group, known groups first, jobs by machine and then name in code-point order.
std::vector<JobSection> sections(const std::vector<AutomaticJob>& jobs, const JobFilter& filter);

// The action "jobs.read" with an empty object.
asio::awaitable<platform::Result<AutomaticJobs, HubFailure>> automaticJobs(HubAPI& api);

}  // namespace velto::kit
