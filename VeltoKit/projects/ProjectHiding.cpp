/*
 * Sends the two hub actions that hide a project and set its category, and reads their replies. A
 * typed category is meant to pass through cleanCategory before setProjectCategory, which does not
 * call it itself. Both actions are coroutines that own their strings by value across the await but
 * hold api by reference, so api must outlive the call.
 */
#include "VeltoKit/projects/ProjectHiding.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

ProjectHidden ProjectHidden::read(const Obj& o) {
    return ProjectHidden{o.required<std::string>("project"), o.required<bool>("hidden")};
}

ProjectCategoryAnswer ProjectCategoryAnswer::read(const Obj& o) {
    return ProjectCategoryAnswer{o.required<std::string>("project"), o.optional<std::string>("category"),
                                 o.required<std::string>("listedAs")};
}

Ordered CategoryOrder::toJson() const {
    Ordered out = Ordered::object();
    out["project"] = project;
    // The key is written even without a category: an explicit null says "no category", which
    // leaving the key out would not say.
    out["category"] = category ? Ordered(*category) : Ordered(nullptr);
    out["clientId"] = clientId;
    return out;
}

std::optional<std::string> cleanCategory(std::string_view text) {
    const std::string trimmed(platform::trimBlanks(text));
    if (trimmed.empty()) return std::nullopt;
    // Compared in lower case but returned as typed: " Work " gives "Work", while " UnSorted" gives
    // none.
    if (platform::lowercased(trimmed) == "unsorted") return std::nullopt;
    return trimmed;
}

PlanCall<ProjectHidden> hideProject(HubAPI& api, std::string project, bool hidden, std::string clientId) {
    Ordered input = Ordered::object();
    input["project"] = std::move(project);
    input["hidden"] = hidden;
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<ProjectHidden>("project.hide", std::move(input));
}

PlanCall<ProjectCategoryAnswer> setProjectCategory(HubAPI& api, std::string project,
                                                   std::optional<std::string> category, std::string clientId) {
    // Keep this apart from the co_await below; projectLocations tells what g++ 12 does to a braced
    // temporary in a statement that awaits.
    auto input = CategoryOrder{std::move(project), std::move(category), std::move(clientId)}.toJson();
    co_return co_await api.actionAs<ProjectCategoryAnswer>("project.category.set", std::move(input));
}

}  // namespace velto::kit
