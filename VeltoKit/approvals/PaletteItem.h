#pragma once
// The command palette's entries: where each leads, the group it is listed in, and the sections a search
// gives.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

// Also the order of the sections.
enum class PaletteGroup { pages = 0, projects = 1, chats = 2, machines = 3, switches = 4 };

inline constexpr std::array<PaletteGroup, 5> allPaletteGroups{PaletteGroup::pages, PaletteGroup::projects,
                                                              PaletteGroup::chats, PaletteGroup::machines,
                                                              PaletteGroup::switches};
std::optional<PaletteGroup> paletteGroupFromRaw(int raw);
std::string_view title(PaletteGroup group);

class PaletteTarget {
public:
    // In case-number order.
    enum class Case { page, project, part, chat, machine, job };

    static PaletteTarget page(std::string id) { return {Case::page, std::move(id), {}}; }
    static PaletteTarget project(std::string id) { return {Case::project, std::move(id), {}}; }
    static PaletteTarget part(std::string project, std::string part) {
        return {Case::part, std::move(project), std::move(part)};
    }
    static PaletteTarget chat(std::string id) { return {Case::chat, std::move(id), {}}; }
    static PaletteTarget machine(std::string id) { return {Case::machine, std::move(id), {}}; }
    // A background job's switch: its machine and the check's name.
    static PaletteTarget job(std::string machine, std::string item) {
        return {Case::job, std::move(machine), std::move(item)};
    }

    Case kind() const { return case_; }
    // The page, project, chat or machine id; the project of a part; the machine of a job.
    const std::string& id() const { return first_; }
    // The part of a part, the check of a job; empty for the other cases.
    const std::string& item() const { return second_; }
    bool hasTwoTexts() const { return case_ == Case::part || case_ == Case::job; }

    bool operator==(const PaletteTarget&) const = default;

private:
    PaletteTarget(Case c, std::string first, std::string second)
        : case_(c), first_(std::move(first)), second_(std::move(second)) {}

    Case case_;
    std::string first_;
    std::string second_;
};

struct PaletteItem {
    PaletteTarget target;
    PaletteGroup group = PaletteGroup::pages;
    std::string title;  // shown, and matched loosely
    std::optional<std::string> detail;
    std::vector<std::string> terms;  // matched strictly
    std::optional<platform::Date> updatedAt;  // chats only

    const PaletteTarget& id() const { return target; }
    bool operator==(const PaletteItem&) const = default;
};

struct PaletteSection {
    PaletteGroup group = PaletteGroup::pages;
    std::vector<PaletteItem> items;

    PaletteGroup id() const { return group; }
    bool operator==(const PaletteSection&) const = default;
};

}  // namespace velto::kit

// The case number, then the case's texts in order.
template <>
struct std::hash<velto::kit::PaletteTarget> {
    size_t operator()(const velto::kit::PaletteTarget& target) const noexcept;
};
// Every field in order; an absent detail or time as a mark of absence, the terms by count, then each.
template <>
struct std::hash<velto::kit::PaletteItem> {
    size_t operator()(const velto::kit::PaletteItem& item) const noexcept;
};
template <>
struct std::hash<velto::kit::PaletteSection> {
    size_t operator()(const velto::kit::PaletteSection& section) const noexcept;
};
