#pragma once
// The hub actions that read and change a project's plan. Each sends one named action through
// `HubAPI::action` (20 s), so it works with any implementation; hub failures pass through unchanged.
// The actions that change something carry the caller's clientId, which a repeat of the same change reuses.
// Inputs are taken by value: a call runs after its caller's temporaries are gone; `api` must outlive it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/plans/PlanAttention.h"
#include "VeltoKit/plans/PlanChange.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/plans/PlanItem.h"
#include "VeltoKit/plans/ProjectPlan.h"

namespace velto::kit {

template <class T>
using PlanCall = asio::awaitable<platform::Result<T, HubFailure>>;

// "plan.overview": every project's progress; rows that can't be read are left out.
PlanCall<std::vector<ProjectProgress>> planOverview(HubAPI& api);
// "plan.attention" {}: the items that wait for the user, by project.
PlanCall<PlanAttention> planAttention(HubAPI& api);
// "plan.read" {project}.
PlanCall<ProjectPlan> plan(HubAPI& api, std::string project);
// "plan.done" {days}: the steps finished lately; rows that can't be read are left out.
PlanCall<std::vector<DoneStep>> doneSteps(HubAPI& api, std::int64_t days);
// "plan.add" {project, part?, kind, title, note?, owner?, chatId?, clientId}: the new item.
PlanCall<PlanItem> addPlanItem(HubAPI& api, std::string project, std::optional<std::string> part, PlanKind kind,
                               std::string title, std::optional<std::string> note, std::optional<std::string> owner,
                               std::optional<std::string> chatID, std::string clientId);
// "plan.update": the change's keys, then itemId and clientId, in one flat object; the item as it now stands.
PlanCall<PlanItem> updatePlanItem(HubAPI& api, std::string itemId, PlanChange change, std::string clientId);
// "plan.archive" {project, itemIds, clientId}: how many items were archived.
PlanCall<std::int64_t> archivePlanItems(HubAPI& api, std::string project, std::vector<std::string> itemIds,
                                        std::string clientId);
// "plan.unarchive" {itemId, clientId}: the item.
PlanCall<PlanItem> unarchivePlanItem(HubAPI& api, std::string itemId, std::string clientId);
// "plan.link" {chatId, itemIds, clientId}.
PlanCall<platform::Done> linkPlan(HubAPI& api, std::string chatID, std::vector<std::string> itemIDs,
                                  std::string clientId);
// "project.parts" {project, parts: [{id, name}], clientId}.
PlanCall<platform::Done> setParts(HubAPI& api, std::string project, std::vector<ProjectPart> parts,
                                  std::string clientId);

}  // namespace velto::kit
