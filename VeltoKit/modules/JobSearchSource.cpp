/*
 * Turns each job-search operation into one named hub action. The writing methods build an ordered
 * JSON object, or take one from the change's own toJson, and hand it to change(), which adds a
 * client id, sends the request and reduces the reply to success or the hub's failure. overview()
 * goes to the hub directly, since its reply has to be decoded rather than dropped. The source
 * keeps nothing but a pointer to the HubAPI, so that API must outlive it and every call still
 * running.
 */
#include "VeltoKit/modules/JobSearchSource.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Ordered;

namespace {

// Whatever JSON a change's reply holds is dropped; a body that isn't JSON still fails.
struct Ignored {
    static Ignored read(const platform::json::Val&) { return {}; }
};

// A change's own input, written as it was built.
struct JobFields {
    Ordered json;
    // Hands out a copy, so WithClientID can append its key without altering the stored fields.
    Ordered toJson() const { return json; }
};

}  // namespace

std::string newClientID() { return platform::Uuid::random().text(); }

JobSearchSource::Call<JobsOverview> JobSearchSource::overview() const {
    co_return co_await api_->actionAs<JobsOverview>("jobsearch.read", Ordered::object());
}

// Arguments come by value because an awaitable's body runs only once it is awaited, when a
// caller's temporaries may be gone. `this` isn't copied, so the source must live until the call
// ends.
JobSearchSource::Call<platform::Done> JobSearchSource::change(std::string action, Ordered fields) const {
    // The id is fixed before the request is built: fields {"resumeId":"r1"} go out as that key
    // followed by "clientId".
    WithClientID<JobFields> input{JobFields{std::move(fields)}, newClientID()};
    auto reply = co_await api_->actionAs<Ignored>(std::move(action), input.toJson());
    if (!reply) co_return reply.error();
    co_return Done{};
}

JobSearchSource::Call<platform::Done> JobSearchSource::saveProfile(JobProfile profile) const {
    Ordered f = Ordered::object();
    // Each key is written on every save, with no test for empty or unchanged values, so the caller
    // passes a whole profile and not just the edited part.
    f["name"] = profile.name;
    f["email"] = profile.email;
    f["phone"] = profile.phone;
    f["location"] = profile.location;
    f["wants"] = profile.wants;
    f["avoid"] = profile.avoid;
    f["signoff"] = profile.signoff;
    f["links"] = profile.links;
    co_return co_await change("jobsearch.profile.save", std::move(f));
}

JobSearchSource::Call<platform::Done> JobSearchSource::saveResume(std::optional<std::string> id, std::string title,
                                                                  std::string body) const {
    Ordered f = Ordered::object();
    platform::json::putOptional(f, "resumeId", id);
    f["title"] = std::move(title);
    f["body"] = std::move(body);
    co_return co_await change("jobsearch.resume.save", std::move(f));
}

JobSearchSource::Call<platform::Done> JobSearchSource::archiveResume(std::string resumeId) const {
    Ordered f = Ordered::object();
    f["resumeId"] = std::move(resumeId);
    // Archiving shares saveResume's action but sends only the id and this flag, leaving title and
    // body out.
    f["archived"] = true;
    co_return co_await change("jobsearch.resume.save", std::move(f));
}

JobSearchSource::Call<platform::Done> JobSearchSource::makeBase(std::string resumeId) const {
    Ordered f = Ordered::object();
    f["resumeId"] = std::move(resumeId);
    co_return co_await change("jobsearch.resume.base", std::move(f));
}

JobSearchSource::Call<platform::Done> JobSearchSource::saveSearch(JobSearchChange c) const {
    // The change object decides for itself which keys it writes; nothing is added here but the
    // client id in change().
    co_return co_await change("jobsearch.search.save", c.toJson());
}

JobSearchSource::Call<platform::Done> JobSearchSource::runSearch(std::string searchId, BotID bot) const {
    Ordered f = Ordered::object();
    f["searchId"] = std::move(searchId);
    f["bot"] = bot.rawValue();
    co_return co_await change("jobsearch.search.run", std::move(f));
}

JobSearchSource::Call<platform::Done> JobSearchSource::setLead(std::string leadId, LeadState state) const {
    Ordered f = Ordered::object();
    f["leadId"] = std::move(leadId);
    f["state"] = std::string(rawValue(state));
    co_return co_await change("jobsearch.lead.update", std::move(f));
}

JobSearchSource::Call<platform::Done> JobSearchSource::saveApp(JobAppChange c) const {
    co_return co_await change("jobsearch.app.save", c.toJson());
}

JobSearchSource::Call<platform::Done> JobSearchSource::move(std::string appId, JobStage stage,
                                                            std::optional<std::string> before) const {
    Ordered f = Ordered::object();
    f["appId"] = std::move(appId);
    f["stage"] = std::string(rawValue(stage));
    // Without a value the key is left out altogether, so the request then holds only the
    // application, the stage and the client id.
    platform::json::putOptional(f, "before", before);
    co_return co_await change("jobsearch.app.move", std::move(f));
}

JobSearchSource::Call<platform::Done> JobSearchSource::saveDraft(JobDraftChange c) const {
    co_return co_await change("jobsearch.draft.save", c.toJson());
}

JobSearchSource::Call<platform::Done> JobSearchSource::askToSend(std::string draftId) const {
    Ordered f = Ordered::object();
    // The request carries no draft text, so edits that haven't gone through saveDraft aren't part
    // of it.
    f["draftId"] = std::move(draftId);
    co_return co_await change("jobsearch.draft.send", std::move(f));
}

}  // namespace velto::kit
