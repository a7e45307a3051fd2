#pragma once
// The kit's one way to the hub's job-search module: one named action per operation, under the client's
// default time limit. Every change carries a new client id, made once per call, so the client may send
// that very request again after a transport failure; a caller's own retry is a new call with a new id.
// Failures reach the caller unchanged.

#include <optional>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/modules/JobSearch.h"

namespace velto::kit {

class HubAPI;

// An action's input with the request's client id as one more key, last.
template <class Fields>
struct WithClientID {
    Fields fields;
    std::string clientId;

    platform::json::Ordered toJson() const {
        platform::json::Ordered out = fields.toJson();
        out["clientId"] = clientId;
        return out;
    }
};

// A new client id: a random UUID, upper case, 8-4-4-4-12.
std::string newClientID();

class JobSearchSource {
public:
    template <class T>
    using Call = asio::awaitable<platform::Result<T, HubFailure>>;
    using Done = platform::Done;

    explicit JobSearchSource(HubAPI& api) : api_(&api) {}
    HubAPI& api() const { return *api_; }

    // "jobsearch.read" with {}.
    Call<JobsOverview> overview() const;
    // The profile without its updatedAt.
    Call<Done> saveProfile(JobProfile profile) const;
    // "resumeId" only when an id is given.
    Call<Done> saveResume(std::optional<std::string> id, std::string title, std::string body) const;
    Call<Done> archiveResume(std::string resumeId) const;
    Call<Done> makeBase(std::string resumeId) const;
    Call<Done> saveSearch(JobSearchChange change) const;
    // The bot by its wire name, an unknown one's own text unchanged.
    Call<Done> runSearch(std::string searchId, BotID bot) const;
    Call<Done> setLead(std::string leadId, LeadState state) const;
    Call<Done> saveApp(JobAppChange change) const;
    // "before" only when given; where the application lands is the hub's choice.
    Call<Done> move(std::string appId, JobStage stage, std::optional<std::string> before) const;
    Call<Done> saveDraft(JobDraftChange change) const;
    Call<Done> askToSend(std::string draftId) const;

private:
    Call<Done> change(std::string action, platform::json::Ordered fields) const;

    HubAPI* api_;
};

}  // namespace velto::kit
