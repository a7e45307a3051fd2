#include "VeltoKit/library/HomeSkills.h"

#include "VeltoKit/library/ImportNames.h"

namespace velto::kit {

std::string HomeSkill::title() const { return ImportNames::plainName(name, ImportKind::skill).value_or("Unnamed skill"); }

std::string OwnSkill::title() const { return ImportNames::plainName(name, ImportKind::skill).value_or("Unnamed skill"); }

}  // namespace velto::kit
