/*
 * Arranges a computer's things for display, from groups and sections to the search, the group to
 * open and the note on administrator access. deviceGroups sorts the things before dividing them,
 * and the later steps append in that order, so it carries through to the sections. shown works on
 * the finished groups and looks counts up by group id.
 */
#include "VeltoKit/computers/DeviceGroup.h"

#include <algorithm>

#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/devices/RowGroup.h"
#include "VeltoKit/foundation/FirstMetGroups.h"

namespace velto::kit {

using status::Check;
using status::JobFrom;

std::vector<DeviceGroup> deviceGroups(const status::Status& status, const status::Machine& machine) {
    const bool mac = isMac(machine);
    std::vector<Check> sorted = things(status, machine.id);
    sortByProblems(sorted, status::NameOrder());
    std::vector<std::pair<std::string, Check>> keyed;
    keyed.reserve(sorted.size());
    for (auto& thing : sorted) {
        // The id is read before the thing is moved into the pair; afterwards the check may be
        // emptied.
        std::string id = DeviceGroups::id(thing, mac);
        keyed.emplace_back(std::move(id), std::move(thing));
    }
    std::vector<DeviceGroup> out;
    for (const auto& row : DeviceGroups::table()) {
        DeviceGroup group{row, {}};
        // Copied, not moved, because keyed is scanned again for the next row and once more for the
        // unknown kinds.
        for (const auto& [id, thing] : keyed)
            if (id == row.id) group.things.push_back(thing);
        if (!group.things.empty()) out.push_back(std::move(group));
    }
    const auto& table = DeviceGroups::table();
    std::vector<std::pair<std::string, Check>> others;
    // Picks up what no table row claimed, so a thing of an unknown kind still gets listed. The id
    // is compared before its entry is moved away.
    for (auto& entry : keyed)
        if (std::none_of(table.begin(), table.end(), [&](const DeviceGroupInfo& row) { return row.id == entry.first; }))
            others.push_back(std::move(entry));
    for (auto& bucketOf : bucket(others, [](const auto& entry) { return entry.first; }, {})) {
        DeviceGroup group{DeviceGroups::info(bucketOf.id), {}};
        for (auto& entry : bucketOf.rows) group.things.push_back(std::move(entry.second));
        out.push_back(std::move(group));
    }
    return out;
}

std::vector<DeviceSection> DeviceGroup::sections() const {
    if (info.id != "backgroundActivity") return {DeviceSection{info.id, std::nullopt, things}};
    DeviceSection yours{"yours", "Yours", {}};
    DeviceSection others{"maker", std::nullopt, {}};
    DeviceSection macos{"macos", "Part of macOS", {}};
    std::vector<Check> made;
    for (const auto& thing : things) {
        // A thing with no stated origin counts as yours. Origin is tested before maker, so a thing
        // of yours stays here even when it names a maker.
        if (!thing.from || *thing.from == JobFrom::you) yours.things.push_back(thing);
        else if (*thing.from == JobFrom::macos) macos.things.push_back(thing);
        else if (!thing.maker || thing.maker->empty()) others.things.push_back(thing);
        else made.push_back(thing);
    }
    // The dereference relies on the loop above, which puts a thing in made just when its maker is
    // present and not empty.
    auto makers = firstMetGroups(std::move(made), [](const Check& thing) { return *thing.maker; });
    const platform::LocalizedOrder order(platform::LocalizedOrder::Kind::standard);
    // Makers go by name in the localized order; those it finds equal stay in the order first met.
    std::stable_sort(makers.begin(), makers.end(),
                     [&](const auto& a, const auto& b) { return order.compare(a.key, b.key) < 0; });
    std::vector<DeviceSection> out;
    if (!yours.things.empty()) out.push_back(std::move(yours));
    // The prefix keeps ids apart: a maker called "yours" becomes "maker yours" and does not clash
    // with the fixed section.
    for (auto& maker : makers) out.push_back(DeviceSection{"maker " + maker.key, maker.key, std::move(maker.rows)});
    // The loop moved rows out of the makers but left the vector's length alone, so this test still
    // holds. With no named makers there is nothing to contrast with, and the section stays without
    // a heading.
    if (!makers.empty()) others.title = "Other apps";
    if (!others.things.empty()) out.push_back(std::move(others));
    if (!macos.things.empty()) out.push_back(std::move(macos));
    return out;
}

bool DeviceGroup::matches(const Check& check, std::string_view search) {
    const std::string_view query = platform::trimWhitespace(search);
    if (query.empty()) return true;
    const platform::CaseInsensitiveFinder finder(query, nullptr, true);
    if (finder.foundIn(check.shownName()) || finder.foundIn(check.name)) return true;
    if (check.maker && finder.foundIn(*check.maker)) return true;
    auto sharing = DeviceGroups::sharingName(check);
    return sharing && finder.foundIn(*sharing);
}

std::optional<DeviceGroup> shown(const std::vector<DeviceGroup>& groups, const std::optional<std::string>& picked,
                                 const std::optional<std::map<std::string, std::int64_t>>& counts) {
    if (groups.empty()) return std::nullopt;
    auto chosen = groups.begin();
    if (picked) {
        auto at = std::find_if(groups.begin(), groups.end(), [&](const DeviceGroup& g) { return g.info.id == *picked; });
        // A picked id that is no longer among the groups falls back to the first group.
        if (at != groups.end()) chosen = at;
    }
    if (!counts) return *chosen;
    // A group absent from counts is treated like one with zero. With counts of 0 for the picked
    // group and 3 for another, the other is returned; if no group counts anything, the choice
    // stands.
    if (auto own = counts->find(chosen->info.id); own != counts->end() && own->second != 0) return *chosen;
    for (const auto& group : groups)
        if (auto n = counts->find(group.info.id); n != counts->end() && n->second > 0) return group;
    return *chosen;
}

std::optional<std::string> adminNote(const status::Machine& machine) {
    std::vector<std::string> titles;
    if (machine.list)
        for (const auto& name : machine.list->needsAdmin) {
            // Names other than these two add nothing, so a list holding just unknown names gives
            // no note.
            if (name == "login") titles.push_back(DeviceGroups::info("openAtLogin").title);
            else if (name == "jobs") titles.push_back(DeviceGroups::info("backgroundActivity").title);
        }
    if (titles.empty()) return std::nullopt;
    std::string words = titles.front();
    // The last title is joined with " and ", earlier ones with a comma: two titles give "A and B",
    // three give "A, B and C".
    for (std::size_t i = 1; i < titles.size(); ++i) words += (i + 1 == titles.size() ? " and " : ", ") + titles[i];
    return words + (titles.size() == 1 ? " needs" : " need") + " administrator access on " + machine.label +
           " to be listed.";
}

}  // namespace velto::kit
