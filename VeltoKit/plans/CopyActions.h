#pragma once
// The hub actions of a project's copies, each one named action through `HubAPI::action` (20 s); hub
// failures pass through unchanged. The caller's clientId is sent as given. `api` must outlive a call.

#include <optional>
#include <string>

#include "VeltoKit/plans/PlanActions.h"
#include "VeltoKit/plans/ProjectCopies.h"

namespace velto::kit {

// "project.copies.read" {project}: the project's entry, or an empty record when the hub lists none.
PlanCall<ProjectCopies> projectCopies(HubAPI& api, std::string project);
// "project.copies.keep" {project, computer, on, clientId}; the reply isn't looked at.
PlanCall<platform::Done> keepCopy(HubAPI& api, std::string project, std::string computer, bool on,
                                  std::string clientId);
// "project.copies.relink" {project, computer, folder (null when none), clientId}.
PlanCall<RelinkAnswer> relinkProject(HubAPI& api, std::string project, std::string computer,
                                     std::optional<std::string> folder, std::string clientId);

}  // namespace velto::kit
