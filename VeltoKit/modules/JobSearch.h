#pragma once
// The job-search module's records as the hub hands them over ("jobsearch.read"), read strictly: one
// unreadable field or list element fails the whole reply. Times stay the hub's text. The change inputs
// the kit sends back are at the end.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

// A stage of an application on the board; the cases in board order.
enum class JobStage { interested, applying, applied, interview, offer, closed };
// Where an outgoing message stands.
enum class DraftState { draft, asking, sending, approved, denied, failed, sent };
// What the user did with a lead.
enum class LeadState { new_, saved, dismissed, tracked };

std::string_view rawValue(JobStage s);
std::string_view rawValue(DraftState s);
std::string_view rawValue(LeadState s);
std::string_view word(JobStage s);
std::string_view word(DraftState s);
std::string_view word(LeadState s);
// Exact, case-sensitive; none for any other text.
std::optional<JobStage> jobStage(std::string_view raw);
std::optional<DraftState> draftState(std::string_view raw);
std::optional<LeadState> leadState(std::string_view raw);
// The six stages, the board's columns from left to right.
const std::vector<JobStage>& allJobStages();
// Whether a send may be asked for in this state.
bool canSend(DraftState s);

// Readers of a JSON string: an unknown word is the set's first case; a value that isn't text fails.
JobStage readJobStage(const platform::json::Val& v);
DraftState readDraftState(const platform::json::Val& v);
LeadState readLeadState(const platform::json::Val& v);

struct JobProfile {
    std::string name;
    std::string email;
    std::string phone;
    std::string location;
    std::vector<std::string> links;
    std::string wants;
    std::string avoid;
    std::string signoff;
    std::optional<std::string> updatedAt;

    bool operator==(const JobProfile&) const = default;
    static JobProfile read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
};

struct JobResume {
    std::string id;
    std::string title;
    std::string body;
    std::optional<std::string> attachmentId;
    bool isBase = false;
    std::optional<std::string> leadId;
    std::optional<std::string> appId;
    std::optional<std::string> basedOn;
    std::string madeBy;
    bool archived = false;
    std::string createdAt;
    std::string updatedAt;

    bool operator==(const JobResume&) const = default;
    static JobResume read(const platform::json::Obj& o);
};

struct SavedJobSearch {
    std::string id;
    std::string name;
    std::string role;
    std::vector<std::string> places;
    std::string remote;
    std::vector<std::string> mustHaves;
    std::vector<std::string> avoid;
    std::optional<std::string> payFloor;
    bool active = false;
    std::optional<std::string> lastRunAt;
    std::optional<std::string> lastTaskId;
    std::int64_t leadCount = 0;
    std::int64_t newCount = 0;
    std::string instruction;

    bool operator==(const SavedJobSearch&) const = default;
    static SavedJobSearch read(const platform::json::Obj& o);
};

struct JobLead {
    std::string id;
    std::optional<std::string> searchId;
    std::string link;
    std::string company;
    std::string title;
    std::optional<std::string> location;
    std::optional<std::string> remote;
    std::optional<std::string> pay;
    std::optional<std::string> fitNotes;
    std::optional<std::string> fit;
    std::optional<std::string> source;
    LeadState state = LeadState::new_;
    std::string foundBy;
    std::string foundAt;
    std::int64_t seenCount = 0;
    std::optional<std::string> appId;

    bool operator==(const JobLead&) const = default;
    static JobLead read(const platform::json::Obj& o);
};

struct JobContact {
    std::string name;
    std::optional<std::string> role;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> note;

    bool operator==(const JobContact&) const = default;
    static JobContact read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
};

struct JobApplication {
    std::string id;
    std::optional<std::string> leadId;
    std::string company;
    std::string title;
    std::optional<std::string> link;
    std::optional<std::string> location;
    JobStage stage = JobStage::interested;
    std::int64_t position = 0;
    std::string notes;
    std::vector<JobContact> contacts;
    std::optional<std::string> nextStep;
    std::optional<std::string> nextStepDue;
    std::optional<std::string> resumeId;
    std::map<std::string, std::string> stageDates;  // by the stage's wire word

    // The day the application reached its present stage: that stage's entry cut to 10 characters.
    std::optional<std::string> stageDay() const;

    bool operator==(const JobApplication&) const = default;
    static JobApplication read(const platform::json::Obj& o);
};

struct JobDraft {
    std::string id;
    std::optional<std::string> appId;
    std::optional<std::string> leadId;
    std::string kind;  // "cover-letter", "follow-up", "thank-you" or another
    std::string to;
    std::string subject;
    std::string body;
    DraftState state = DraftState::draft;
    std::optional<std::string> approvalId;
    std::optional<std::string> detail;
    std::string madeBy;
    bool archived = false;
    std::string updatedAt;

    // "Cover letter", "Follow-up", "Thank-you", or "Email" for any other kind.
    std::string_view kindWord() const;

    bool operator==(const JobDraft&) const = default;
    static JobDraft read(const platform::json::Obj& o);
};

struct JobsOverview {
    JobProfile profile;
    std::vector<JobResume> resumes;
    std::vector<SavedJobSearch> searches;
    std::vector<JobLead> leads;
    std::vector<JobApplication> applications;
    std::vector<JobDraft> drafts;
    std::optional<bool> canSend;
    std::optional<std::string> sendNote;

    // The applications in one stage by position, ties in reply order.
    std::vector<JobApplication> column(JobStage stage) const;
    // The first with exactly this id; none for none.
    std::optional<JobLead> lead(const std::optional<std::string>& id) const;
    std::optional<JobApplication> application(const std::optional<std::string>& id) const;

    bool operator==(const JobsOverview&) const = default;
    static JobsOverview read(const platform::json::Obj& o);
};

// Change inputs: a field that is none is left out of the JSON; no key is ever written as null.

struct JobAppChange {
    std::optional<std::string> appId;
    std::optional<std::string> leadId;
    std::optional<std::string> company;
    std::optional<std::string> title;
    std::optional<std::string> link;
    std::optional<std::string> location;
    std::optional<JobStage> stage;
    std::optional<std::string> notes;
    std::optional<std::vector<JobContact>> contacts;
    std::optional<std::string> nextStep;
    std::optional<std::string> nextStepDue;

    platform::json::Ordered toJson() const;
};

struct JobSearchChange {
    std::optional<std::string> searchId;
    std::string name;
    std::string role;
    std::vector<std::string> places;
    std::string remote;
    std::vector<std::string> mustHaves;
    std::vector<std::string> avoid;
    std::optional<std::string> payFloor;
    bool active = false;

    platform::json::Ordered toJson() const;
};

struct JobDraftChange {
    std::optional<std::string> draftId;
    std::optional<std::string> appId;
    std::optional<std::string> leadId;
    std::optional<std::string> kind;
    std::optional<std::string> to;
    std::optional<std::string> subject;
    std::optional<std::string> body;

    platform::json::Ordered toJson() const;
};

}  // namespace velto::kit
