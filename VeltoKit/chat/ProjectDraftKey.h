#pragma once
// The key of a draft written to a project (and maybe one part of it) with a bot, before its chat exists.

#include <functional>
#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

struct ProjectDraftKey {
    BotID bot;
    std::string project;
    std::optional<std::string> part;  // none for the whole project

    static ProjectDraftKey read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ProjectDraftKey&) const = default;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::ProjectDraftKey> {
    size_t operator()(const velto::kit::ProjectDraftKey& k) const noexcept {
        size_t h = std::hash<velto::kit::BotID>{}(k.bot) * 31 + std::hash<std::string>{}(k.project);
        return h * 31 + (k.part ? std::hash<std::string>{}(*k.part) + 1 : 0);
    }
};
