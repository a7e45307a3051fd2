/*
 * Builds the command palette's flat list and searches it. PaletteIndex::items gathers the entries;
 * PaletteCatalog folds their titles and terms once, keeps each distinct text in texts_ and refers
 * to it by place. A search scores those places for one query through Scores, lets itemScore join
 * an item's title and terms into one number, and sorts the matches within their group. Searches
 * are const, so the places set up by the constructor hold from one search to the next.
 */
#include "VeltoKit/approvals/PaletteIndex.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/approvals/PaletteMatch.h"
#include "VeltoKit/devices/ControlView.h"
#include "VeltoKit/computers/DeviceGroups.h"
#include "VeltoKit/computers/JobSwitch.h"

namespace velto::kit {

namespace {

// The first name of each id.
template <class Row, class Id, class Name>
std::map<std::string, std::string, std::less<>> namesById(const std::vector<Row>& rows, Id id, Name name) {
    std::map<std::string, std::string, std::less<>> names;
    // emplace leaves a key that is already there alone, which is what keeps the first name when an
    // id comes twice.
    for (const auto& row : rows) names.emplace(id(row), name(row));
    return names;
}

// One query's scores of the catalog's texts, each worked out once: a text that is one item's title
// and another's term (a project's name) is matched once.
class Scores {
public:
    // Keeps references to the query and the texts, so both must outlive it. The caches have one
    // slot per text, indexed by the same place.
    Scores(const PaletteText& query, const std::vector<PaletteText>& texts)
        : query_(query), texts_(texts), strict_(texts.size()), loose_(texts.size()) {}

    std::optional<int> strict(std::size_t text) {
        auto& s = strict_[text];
        if (!s) s = PaletteMatch::score(query_, texts_[text], false);
        return *s;
    }
    std::optional<int> loose(std::size_t text) {
        // A strict hit is final: the lowest is 400 - 99 = 301, while a loose match gives at most
        // 200.
        if (auto s = strict(text)) return s;
        auto& s = loose_[text];
        if (!s) s = PaletteMatch::looseScore(query_, texts_[text]);
        return *s;
    }

private:
    const PaletteText& query_;
    const std::vector<PaletteText>& texts_;
    // The outer optional says whether the score was worked out, the inner whether the text
    // matched, so a miss is remembered too.
    std::vector<std::optional<std::optional<int>>> strict_, loose_;
};

// The title matched loosely, else half the best term matched strictly.
std::optional<int> itemScore(std::size_t title, const std::size_t* terms, const std::size_t* termsEnd, Scores& scores) {
    // A title that matches loosely at 200 beats a term at 301, which halves to 150, but loses to
    // an exactly matching term, 1000 / 2 = 500. A tie stays with the title.
    std::optional<int> best = scores.loose(title);
    std::optional<int> term;
    for (; terms != termsEnd; ++terms)
        if (auto s = scores.strict(*terms); s && (!term || *s > *term)) term = s;
    if (term && (!best || *term / 2 > *best)) best = *term / 2;
    return best;
}

}  // namespace

std::vector<PaletteItem> PaletteIndex::items(const std::vector<PaletteItem>& pages, const status::Status* status,
                                             const std::vector<ProjectProgress>& progress,
                                             const std::vector<Chat>& chats,
                                             const std::function<std::string(const BotID&)>& botName,
                                             const ControlView* control) {
    std::vector<PaletteItem> out = pages;
    std::vector<status::ProjectInfo> projects;
    // Without a status there are no projects and no project names, yet the pages and chats are
    // still listed.
    if (status) projects = status::visible(status->projects);
    const auto projectNames = namesById(
        projects, [](const auto& p) { return p.id; }, [](const auto& p) { return p.name; });

    for (const auto& project : projects) {
        out.push_back({PaletteTarget::project(project.id), PaletteGroup::projects, project.name, project.category, {}, {}});
        auto parts = std::find_if(progress.begin(), progress.end(),
                                  [&](const ProjectProgress& p) { return p.project == project.id; });
        if (parts == progress.end()) continue;
        // The project's name is a term of each part, so a search for the project finds its parts
        // as well.
        for (const auto& part : parts->parts)
            out.push_back({PaletteTarget::part(project.id, part.id), PaletteGroup::projects, part.name, project.name,
                           {project.name}, {}});
    }

    for (const auto& chat : chats) {
        std::string bot = botName ? botName(chat.bot) : std::string();
        // detail is set even when there is no botName to ask, so the append through *item.detail
        // below has a string to work on.
        PaletteItem item{PaletteTarget::chat(chat.id), PaletteGroup::chats, chat.title, bot, {bot}, chat.updatedAt};
        // A project id that is not among the visible projects adds neither detail nor term.
        if (chat.project)
            if (auto name = projectNames.find(*chat.project); name != projectNames.end()) {
                *item.detail += " \u00B7 " + name->second;
                item.terms.push_back(name->second);
            }
        out.push_back(std::move(item));
    }

    if (!status) return out;
    for (const auto& machine : status->machines)
        out.push_back({PaletteTarget::machine(machine.id), PaletteGroup::machines, machine.label,
                       machine.role.empty() ? std::nullopt : std::optional(machine.role), {machine.id}, {}});

    if (!control) return out;
    const auto machineNames = namesById(
        status->machines, [](const auto& m) { return m.id; }, [](const auto& m) { return m.label; });
    // A check becomes a switch only if its tile is "background" and jobSwitch finds a job for it
    // in the control view.
    for (const auto& check : status->checks) {
        if (tile(check) != "background") continue;
        auto job = jobSwitch(*control, check);
        if (!job) continue;
        auto name = machineNames.find(check.machine);
        // Falls back to the machine's id when the status has no label for it; both sides are
        // existing strings, so the reference copies nothing.
        const std::string& machine = name != machineNames.end() ? name->second : check.machine;
        out.push_back({PaletteTarget::job(check.machine, check.name), PaletteGroup::switches,
                       check.title.value_or(check.name),
                       machine + " \u00B7 " + (job->job.state == "off" ? "Off" : "On"),
                       {check.name, job->job.label, machine}, {}});
    }
    return out;
}

std::vector<PaletteSection> PaletteIndex::search(const std::vector<PaletteItem>& items, std::string_view query,
                                                 std::size_t recentChats, std::size_t perGroup) {
    // The catalog lasts for this call only; the sections hold copies of the items, so they outlive
    // it.
    return PaletteCatalog(items).search(query, recentChats, perGroup);
}

// For a project "Site" without terms and its part "Login" with the term "Site", texts_ holds Site
// and Login, termPlaces_ is {0}, and folded_ is {0, 0}, {1, 0}, {0, 1}.
PaletteCatalog::PaletteCatalog(std::vector<PaletteItem> items) : items_(std::move(items)) {
    folded_.reserve(items_.size() + 1);
    std::size_t terms = 0;
    for (const auto& item : items_) terms += item.terms.size();
    termPlaces_.reserve(terms);
    // Views into items_, which stays as it is from here on.
    std::unordered_map<std::string_view, std::size_t> places;
    places.reserve(items_.size() + terms);
    // The text placed last comes again most often (a project's name as its parts' term), so it is
    // compared before the index is looked up.
    std::string_view lastText;
    std::size_t lastPlace = 0;
    auto place = [&](std::string_view text) {
        // lastText starts out empty and would equal an empty first title, so the check on texts_
        // keeps place 0 from being given out before a text is stored there.
        if (!texts_.empty() && text == lastText) return lastPlace;
        auto [at, added] = places.try_emplace(text, texts_.size());
        if (added) texts_.push_back(PaletteText::matchedAgainst(text));
        lastText = text;
        return lastPlace = at->second;
    };
    for (const auto& item : items_) {
        // The start is noted before the item's own terms are added, so an item without terms gets
        // an empty range.
        folded_.push_back({place(item.title), termPlaces_.size()});
        for (const auto& text : item.terms) termPlaces_.push_back(place(text));
    }
    folded_.push_back({0, termPlaces_.size()});
}

std::vector<PaletteSection> PaletteCatalog::search(std::string_view query, std::size_t recentChats,
                                                   std::size_t perGroup) const {
    // This constructor, unlike matchedAgainst, also prepares a spaced query's letters without
    // white space, which loose matching uses for each text.
    return search(PaletteText(query), recentChats, perGroup);
}

std::vector<PaletteSection> PaletteCatalog::search(const PaletteText& folded, std::size_t recentChats,
                                                   std::size_t perGroup) const {
    const auto& items = items_;
    std::vector<PaletteSection> sections;
    if (folded.blank()) {
        PaletteSection pages{PaletteGroup::pages, {}};
        std::vector<const PaletteItem*> chats;
        for (const auto& item : items) {
            if (item.group == PaletteGroup::pages) pages.items.push_back(item);
            if (item.group == PaletteGroup::chats) chats.push_back(&item);
        }
        // Newest first; an undated chat counts as the distant past; equals keep their order in the list
        // (where they lie in it), so only the newest few need putting in order.
        auto newer = [](const PaletteItem* a, const PaletteItem* b) {
            return a->updatedAt && (!b->updatedAt || *a->updatedAt > *b->updatedAt);
        };
        // Capped at the number of chats, so that the sort's middle never passes the end: 5 wanted
        // of 3 gives 3.
        const std::size_t kept = std::min(recentChats, chats.size());
        std::partial_sort(chats.begin(), chats.begin() + static_cast<std::ptrdiff_t>(kept), chats.end(),
                          [&](const PaletteItem* a, const PaletteItem* b) { return newer(a, b) || (!newer(b, a) && a < b); });
        chats.resize(kept);
        PaletteSection recent{PaletteGroup::chats, {}};
        for (const auto* chat : chats) recent.items.push_back(*chat);
        if (!pages.items.empty()) sections.push_back(std::move(pages));
        if (!recent.items.empty()) sections.push_back(std::move(recent));
        return sections;
    }

    // Score and position in the list, per group; positions ascend as they are gathered.
    std::array<std::vector<std::pair<int, std::size_t>>, allPaletteGroups.size()> matches;
    Scores scores(folded, texts_);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (auto score = itemScore(folded_[i].title, termPlaces_.data() + folded_[i].terms,
                                   termPlaces_.data() + folded_[i + 1].terms, scores))
            matches[static_cast<std::size_t>(items[i].group)].emplace_back(*score, i);
    // Walking allPaletteGroups fixes the section order. A group's number is its index in matches,
    // so the numbers must run from 0 without gaps and stay below that array's size.
    for (auto group : allPaletteGroups) {
        auto& found = matches[static_cast<std::size_t>(group)];
        if (found.empty()) continue;
        // Best first, equals in list order: only the shown few are put in order.
        const auto shown = static_cast<std::ptrdiff_t>(std::min(found.size(), perGroup));
        // Scores 500 at 3, 800 at 7 and 500 at 1 with perGroup 2 show items 7 and 1.
        std::partial_sort(found.begin(), found.begin() + shown, found.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
        PaletteSection section{group, {}};
        section.items.reserve(static_cast<std::size_t>(shown));
        for (std::ptrdiff_t i = 0; i < shown; ++i) section.items.push_back(items[found[static_cast<std::size_t>(i)].second]);
        sections.push_back(std::move(section));
    }
    return sections;
}

}  // namespace velto::kit
