/*
 * Turns the hub's job-search JSON into records, answers lookups on them, and writes the user's
 * changes back as JSON. Three word tables tie each state's enum to its wire word and its display
 * word; the readers, the writers and the functions that give words all go through them.
 * JobsOverview::read is the outermost reader and pulls in the other records, after which its
 * lookups work on the loaded lists and hand out copies. The change records go the other way and
 * are only written.
 */
#include "VeltoKit/modules/JobSearch.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::putOptional;
using platform::json::Val;
using std::int64_t;
using std::string;
using Strings = std::vector<string>;

namespace {

// One row of a state table: `raw` is the word used in JSON, `word` the one to display.
struct JobWords {
    std::string_view raw;
    std::string_view word;
};

// A row's index is the enum's numeric value, here and in the two tables below. The rows must keep
// the order of the enum's cases; a swapped pair would read and show the wrong state without any
// error.
constexpr std::array<JobWords, 6> stageWords{{{"interested", "Interested"},
                                              {"applying", "Applying"},
                                              {"applied", "Applied"},
                                              {"interview", "Interview"},
                                              {"offer", "Offer"},
                                              {"closed", "Closed"}}};
// The display word can differ from the wire word: "sending" is shown as "Working", and "approved"
// says that the message hasn't gone out yet.
constexpr std::array<JobWords, 7> draftWords{{{"draft", "Draft"},
                                              {"asking", "Asking"},
                                              {"sending", "Working"},
                                              {"approved", "Approved, not sent"},
                                              {"denied", "Denied"},
                                              {"failed", "Failed"},
                                              {"sent", "Sent"}}};
constexpr std::array<JobWords, 4> leadWords{
    {{"new", "New"}, {"saved", "Saved"}, {"dismissed", "Dismissed"}, {"tracked", "Tracking"}}};

// Scans the table and casts the matching index to the enum: "offer" is at index 4 of stageWords,
// which is JobStage::offer. E can't be deduced from the arguments, so the caller names it, and
// nothing checks that it belongs to the table passed in.
template <class E, size_t N>
std::optional<E> jobCaseOf(const std::array<JobWords, N>& table, std::string_view raw) {
    for (size_t i = 0; i < N; ++i)
        if (table[i].raw == raw) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

// This and the five functions below index without a bounds check, so the argument must be a
// declared case. The views point at string literals and stay valid for the whole run.
std::string_view rawValue(JobStage s) { return stageWords[static_cast<size_t>(s)].raw; }
std::string_view rawValue(DraftState s) { return draftWords[static_cast<size_t>(s)].raw; }
std::string_view rawValue(LeadState s) { return leadWords[static_cast<size_t>(s)].raw; }
std::string_view word(JobStage s) { return stageWords[static_cast<size_t>(s)].word; }
std::string_view word(DraftState s) { return draftWords[static_cast<size_t>(s)].word; }
std::string_view word(LeadState s) { return leadWords[static_cast<size_t>(s)].word; }
std::optional<JobStage> jobStage(std::string_view raw) { return jobCaseOf<JobStage>(stageWords, raw); }
std::optional<DraftState> draftState(std::string_view raw) { return jobCaseOf<DraftState>(draftWords, raw); }
std::optional<LeadState> leadState(std::string_view raw) { return jobCaseOf<LeadState>(leadWords, raw); }

// Built once on the first call and shared afterwards, so the reference stays valid. The list is
// separate from stageWords: a new stage has to be added to both.
const std::vector<JobStage>& allJobStages() {
    static const std::vector<JobStage> all{JobStage::interested, JobStage::applying, JobStage::applied,
                                           JobStage::interview,  JobStage::offer,    JobStage::closed};
    return all;
}

// Leaves out asking, sending and sent, where a request is already under way or finished. Denied
// and failed are let through so that the user can try again, and approved because it isn't sent
// yet.
bool canSend(DraftState s) {
    return s == DraftState::draft || s == DraftState::approved || s == DraftState::denied || s == DraftState::failed;
}

// The fallback covers only text that isn't in the table, so a stage word this build doesn't know
// puts the application in the interested column instead of failing the whole reply. The two
// readers below do the same with draft and new_.
JobStage readJobStage(const Val& v) { return jobStage(v.stringView()).value_or(JobStage::interested); }
DraftState readDraftState(const Val& v) { return draftState(v.stringView()).value_or(DraftState::draft); }
LeadState readLeadState(const Val& v) { return leadState(v.stringView()).value_or(LeadState::new_); }

JobProfile JobProfile::read(const Obj& o) {
    JobProfile p;
    p.name = o.required<string>("name");
    p.email = o.required<string>("email");
    p.phone = o.required<string>("phone");
    p.location = o.required<string>("location");
    p.links = o.required<Strings>("links");
    p.wants = o.required<string>("wants");
    p.avoid = o.required<string>("avoid");
    p.signoff = o.required<string>("signoff");
    // The one key that may be absent; a profile without it still reads.
    p.updatedAt = o.optional<string>("updatedAt");
    return p;
}

// Uses the same keys as read, so a written profile can be read back.
Ordered JobProfile::toJson() const {
    Ordered out = Ordered::object();
    out["name"] = name;
    out["email"] = email;
    out["phone"] = phone;
    out["location"] = location;
    out["links"] = links;
    out["wants"] = wants;
    out["avoid"] = avoid;
    out["signoff"] = signoff;
    putOptional(out, "updatedAt", updatedAt);
    return out;
}

JobResume JobResume::read(const Obj& o) {
    JobResume r;
    r.id = o.required<string>("id");
    r.title = o.required<string>("title");
    r.body = o.required<string>("body");
    r.attachmentId = o.optional<string>("attachmentId");
    // Required although the field starts as false: a missing flag fails the read and isn't taken
    // as false. The same goes for archived.
    r.isBase = o.required<bool>("isBase");
    r.leadId = o.optional<string>("leadId");
    r.appId = o.optional<string>("appId");
    r.basedOn = o.optional<string>("basedOn");
    r.madeBy = o.required<string>("madeBy");
    r.archived = o.required<bool>("archived");
    r.createdAt = o.required<string>("createdAt");
    r.updatedAt = o.required<string>("updatedAt");
    return r;
}

SavedJobSearch SavedJobSearch::read(const Obj& o) {
    SavedJobSearch s;
    s.id = o.required<string>("id");
    s.name = o.required<string>("name");
    s.role = o.required<string>("role");
    s.places = o.required<Strings>("places");
    s.remote = o.required<string>("remote");
    s.mustHaves = o.required<Strings>("mustHaves");
    s.avoid = o.required<Strings>("avoid");
    s.payFloor = o.optional<string>("payFloor");
    s.active = o.required<bool>("active");
    s.lastRunAt = o.optional<string>("lastRunAt");
    s.lastTaskId = o.optional<string>("lastTaskId");
    // The counts are taken as the hub gives them, not worked out from the leads in the overview.
    s.leadCount = o.required<int64_t>("leadCount");
    s.newCount = o.required<int64_t>("newCount");
    s.instruction = o.required<string>("instruction");
    return s;
}

JobLead JobLead::read(const Obj& o) {
    JobLead l;
    l.id = o.required<string>("id");
    l.searchId = o.optional<string>("searchId");
    l.link = o.required<string>("link");
    l.company = o.required<string>("company");
    l.title = o.required<string>("title");
    l.location = o.optional<string>("location");
    l.remote = o.optional<string>("remote");
    l.pay = o.optional<string>("pay");
    l.fitNotes = o.optional<string>("fitNotes");
    l.fit = o.optional<string>("fit");
    l.source = o.optional<string>("source");
    // The reader passed here handles only the value. A lead without a state key still fails, while
    // one with an unknown state word reads as new_.
    l.state = o.required<LeadState>("state", readLeadState);
    l.foundBy = o.required<string>("foundBy");
    l.foundAt = o.required<string>("foundAt");
    l.seenCount = o.required<int64_t>("seenCount");
    l.appId = o.optional<string>("appId");
    return l;
}

JobContact JobContact::read(const Obj& o) {
    // Filled by position, so these calls must stay in the order in which the fields are declared.
    return JobContact{o.required<string>("name"), o.optional<string>("role"), o.optional<string>("email"),
                      o.optional<string>("phone"), o.optional<string>("note")};
}

Ordered JobContact::toJson() const {
    Ordered out = Ordered::object();
    out["name"] = name;
    putOptional(out, "role", role);
    putOptional(out, "email", email);
    putOptional(out, "phone", phone);
    putOptional(out, "note", note);
    return out;
}

JobApplication JobApplication::read(const Obj& o) {
    JobApplication a;
    a.id = o.required<string>("id");
    a.leadId = o.optional<string>("leadId");
    a.company = o.required<string>("company");
    a.title = o.required<string>("title");
    a.link = o.optional<string>("link");
    a.location = o.optional<string>("location");
    a.stage = o.required<JobStage>("stage", readJobStage);
    a.position = o.required<int64_t>("position");
    a.notes = o.required<string>("notes");
    a.contacts = o.required<std::vector<JobContact>>("contacts");
    a.nextStep = o.optional<string>("nextStep");
    a.nextStepDue = o.optional<string>("nextStepDue");
    a.resumeId = o.optional<string>("resumeId");
    // The keys stay plain text and aren't checked against the stages, so an entry for an unknown
    // stage is kept and does no harm: stageDay looks up only the present stage.
    a.stageDates = o.required<std::map<string, string>>("stageDates");
    return a;
}

std::optional<string> JobApplication::stageDay() const {
    // The map is keyed by std::string, and its find doesn't take a string_view, hence the copy.
    // The lookup uses the wire word, not the display word.
    auto entry = stageDates.find(string(rawValue(stage)));
    if (entry == stageDates.end()) return std::nullopt;
    // Keeps the date part of an ISO time: "2030-04-05T09:30:00Z" becomes "2030-04-05". The text
    // isn't parsed, so another format is cut just the same.
    return string(platform::graphemePrefix(entry->second, 10));
}

JobDraft JobDraft::read(const Obj& o) {
    JobDraft d;
    d.id = o.required<string>("id");
    d.appId = o.optional<string>("appId");
    d.leadId = o.optional<string>("leadId");
    // Kept as text, not as an enum, so a kind that kindWord doesn't know survives the read
    // unchanged.
    d.kind = o.required<string>("kind");
    d.to = o.required<string>("to");
    d.subject = o.required<string>("subject");
    d.body = o.required<string>("body");
    d.state = o.required<DraftState>("state", readDraftState);
    d.approvalId = o.optional<string>("approvalId");
    d.detail = o.optional<string>("detail");
    d.madeBy = o.required<string>("madeBy");
    d.archived = o.required<bool>("archived");
    d.updatedAt = o.required<string>("updatedAt");
    return d;
}

// The match is exact and case-sensitive, so "Follow-Up" would also come out as "Email".
std::string_view JobDraft::kindWord() const {
    if (kind == "cover-letter") return "Cover letter";
    if (kind == "follow-up") return "Follow-up";
    if (kind == "thank-you") return "Thank-you";
    return "Email";
}

std::vector<JobApplication> JobsOverview::column(JobStage stage) const {
    std::vector<JobApplication> out;
    std::copy_if(applications.begin(), applications.end(), std::back_inserter(out),
                 [stage](const JobApplication& a) { return a.stage == stage; });
    // The copy above keeps reply order and the stable sort preserves it among equals: A at 2, B at
    // 1 and C at 1 come out as B, C, A. A plain sort could swap B and C from one call to the next.
    std::stable_sort(out.begin(), out.end(),
                     [](const JobApplication& a, const JobApplication& b) { return a.position < b.position; });
    return out;
}

// Takes an optional so that a record's leadId can be passed straight in. The result is a copy:
// changing it doesn't touch the overview.
std::optional<JobLead> JobsOverview::lead(const std::optional<string>& id) const {
    if (!id) return std::nullopt;
    auto found = std::find_if(leads.begin(), leads.end(), [&](const JobLead& l) { return l.id == *id; });
    if (found == leads.end()) return std::nullopt;
    return *found;
}

// The counterpart of lead for an appId, with the same linear scan and a copy as its result.
std::optional<JobApplication> JobsOverview::application(const std::optional<string>& id) const {
    if (!id) return std::nullopt;
    auto found = std::find_if(applications.begin(), applications.end(),
                              [&](const JobApplication& a) { return a.id == *id; });
    if (found == applications.end()) return std::nullopt;
    return *found;
}

JobsOverview JobsOverview::read(const Obj& o) {
    JobsOverview v;
    v.profile = o.required<JobProfile>("profile");
    v.resumes = o.required<std::vector<JobResume>>("resumes");
    v.searches = o.required<std::vector<SavedJobSearch>>("searches");
    v.leads = o.required<std::vector<JobLead>>("leads");
    v.applications = o.required<std::vector<JobApplication>>("applications");
    v.drafts = o.required<std::vector<JobDraft>>("drafts");
    // Stays none when the hub doesn't say, which is different from false. It is a separate thing
    // from the free function canSend, which judges a single draft's state.
    v.canSend = o.optional<bool>("canSend");
    v.sendNote = o.optional<string>("sendNote");
    return v;
}

Ordered JobAppChange::toJson() const {
    Ordered out = Ordered::object();
    putOptional(out, "appId", appId);
    putOptional(out, "leadId", leadId);
    putOptional(out, "company", company);
    putOptional(out, "title", title);
    putOptional(out, "link", link);
    putOptional(out, "location", location);
    // Written by hand because the enum must first become its wire word; the display word wouldn't
    // be read back by jobStage.
    if (stage) out["stage"] = string(rawValue(*stage));
    putOptional(out, "notes", notes);
    // None and an empty list differ here: none leaves the key out, while an empty list is written
    // as an empty array.
    if (contacts) {
        Ordered list = Ordered::array();
        for (const auto& c : *contacts) list.push_back(c.toJson());
        out["contacts"] = std::move(list);
    }
    putOptional(out, "nextStep", nextStep);
    putOptional(out, "nextStepDue", nextStepDue);
    return out;
}

// Only searchId and payFloor can be left out. The other fields are written even when empty or
// false, so the caller must fill in the whole search and not just what changed; an untouched
// active goes out as false.
Ordered JobSearchChange::toJson() const {
    Ordered out = Ordered::object();
    putOptional(out, "searchId", searchId);
    out["name"] = name;
    out["role"] = role;
    out["places"] = places;
    out["remote"] = remote;
    out["mustHaves"] = mustHaves;
    out["avoid"] = avoid;
    putOptional(out, "payFloor", payFloor);
    out["active"] = active;
    return out;
}

// All the fields are optional, so a change with nothing set is written as an empty object.
Ordered JobDraftChange::toJson() const {
    Ordered out = Ordered::object();
    putOptional(out, "draftId", draftId);
    putOptional(out, "appId", appId);
    putOptional(out, "leadId", leadId);
    putOptional(out, "kind", kind);
    putOptional(out, "to", to);
    putOptional(out, "subject", subject);
    putOptional(out, "body", body);
    return out;
}

}  // namespace velto::kit
