/*
 * Each coroutine builds its JSON input from an input struct, awaits one typed hub action and turns
 * the reply into the caller's result. The strings are taken by value, so they stay in the
 * coroutine's frame while the hub answers.
 */
#include "VeltoKit/plans/CopyActions.h"

#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

PlanCall<ProjectCopies> projectCopies(HubAPI& api, std::string project) {
    // Made apart from the await: g++ 12 destroys a braced temporary twice in a statement that awaits.
    platform::json::Ordered input = CopiesReadInput{project}.toJson();
    auto reply = co_await api.actionAs<ProjectCopiesList>("project.copies.read", std::move(input));
    if (!reply) co_return reply.error();
    // The input took a copy of the id, not the moved string, because it is still compared here and
    // names the empty record below.
    for (auto& p : reply.value().projects)
        if (p.project == project) co_return std::move(p);
    // A project the hub doesn't list is a success, not an error: the caller gets a record with
    // just the id set.
    ProjectCopies none;
    none.project = std::move(project);
    co_return none;
}

PlanCall<platform::Done> keepCopy(HubAPI& api, std::string project, std::string computer, bool on,
                                  std::string clientId) {
    auto input = CopiesKeepInput{std::move(project), std::move(computer), on, std::move(clientId)}.toJson();
    auto reply = co_await api.actionAs<CopiesKept>("project.copies.keep", std::move(input));
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

PlanCall<RelinkAnswer> relinkProject(HubAPI& api, std::string project, std::string computer,
                                     std::optional<std::string> folder, std::string clientId) {
    auto input = CopiesRelinkInput{std::move(project), std::move(computer), std::move(folder), std::move(clientId)};
    co_return co_await api.actionAs<RelinkAnswer>("project.copies.relink", input.toJson());
}

}  // namespace velto::kit
