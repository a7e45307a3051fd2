#pragma once
// The home library's records made from the older skills and tools libraries, for hubs that lack the home
// library: what the older ones don't hold gets fixed values. Never fail.

#include <vector>

#include "VeltoKit/library/HomeConnectors.h"
#include "VeltoKit/library/HomeSkills.h"
#include "VeltoKit/library/SkillsLibrary.h"
#include "VeltoKit/library/ToolsLibrary.h"

namespace velto::kit {

// A skill per library skill (its name as its id, version 1, wanted by its `wanted` bots in every project)
// and a shelf per library bot.
HomeSkills homeSkills(const SkillsLibrary& library);
// The skills the bot has places in: from the library where any place isn't its own copy, else as its own.
BotShelf botShelf(const LibraryBot& bot, const std::vector<LibrarySkill>& skills);
// A connector per server and an empty shelf per bot.
HomeConnectors homeConnectors(const ToolsLibrary& library);
// The server's name as id and name, its first computer as holder, its `wanted` bots in every project.
HomeConnector homeConnector(const LibraryServer& server);

}  // namespace velto::kit
