/*
 * The constructor turns lists that were already read into page values in one pass: the checklist
 * becomes progress, board and glance, then come the file shelves, chats, instructions, routines
 * and copies. These sections do not feed one another, so a missing or failed input leaves the rest
 * intact. Lists are cut to the limits in the header while the counts beside them keep the full
 * number. The static knowing() settles the state of both file shelves, and filter() is a separate
 * search that uses no page state.
 */
#include "VeltoKit/projects/ProjectWorkspace.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Percent.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {
namespace {

using Workspace = ProjectWorkspace;

// One asking chat is enough to make the card asking, and that rules out live. With two chats on a
// step, one of them asking, the card gets asking true, live false and no live line.
Workspace::Card card(const PlanLine& line, PlanState state, const std::function<std::string(const BotID&)>& botName) {
    Workspace::Card c;
    c.id = line.item.id;
    c.title = line.item.title;
    c.state = std::move(state);
    c.who = ItemOwner(line.item.owner);
    // The name is looked up just for a bot. For other owners the name stays none and `who` alone
    // tells whose step it is.
    if (const BotID* bot = c.who.botID()) c.owner = botName(*bot);
    c.asking = std::any_of(line.atWork.begin(), line.atWork.end(), [](const ChatOnStep& s) { return s.asking; });
    c.live = !line.atWork.empty() && !c.asking;
    if (c.live) c.liveLine = line.item.liveLine;
    if (line.item.blocked) c.blocked = line.item.blocked->reason;
    c.kind = line.item.kind;
    return c;
}

// Wraps an item with no chats at work, so card() gives neither asking nor live for it.
PlanLine bare(const PlanItem& item) { return PlanLine{item, {}}; }

// Works for lists of PlanLine and of PlanItem, since `make` does the conversion. A list of seven
// gives three cards, so callers that need the full number must take it from the list.
template <class List, class Make>
std::vector<Workspace::Card> firstCards(const List& list, Make make) {
    std::vector<Workspace::Card> out;
    for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(Workspace::boardCards); ++i)
        out.push_back(make(list[i]));
    return out;
}

}  // namespace

// The zero check avoids dividing 0 by 0, and the cap keeps a bar within its width: 3 of 4 gives
// 0.75, 5 of 4 gives 1.
double Workspace::Progress::Part::fraction() const {
    return total == 0 ? 0 : std::min(static_cast<double>(done) / static_cast<double>(total), 1.0);
}
// Not rounded, so 2 of 3 is about 0.667 here while percent() cuts it to 66.
double Workspace::Progress::fraction() const {
    return total == 0 ? 0 : std::min(static_cast<double>(done) / static_cast<double>(total), 1.0);
}
int64_t Workspace::Progress::percent() const { return platform::percentDone(done, total, platform::PercentRounding::down); }
std::string Workspace::Progress::text() const {
    return std::to_string(done) + " of " + std::to_string(total) + " steps done";
}
std::vector<Workspace::StateCount> Workspace::Progress::states() const {
    return {{"working", working, PlanState::working()},
            {"in review", review, PlanState::review()},
            {"to do", todo, PlanState::todo()},
            {"done", done, PlanState::done()}};
}
// The same four counts as states(), but with done first, so that the finished share leads the bar.
std::vector<Workspace::StateCount> Workspace::Progress::barParts() const {
    return {{"done", done, PlanState::done()},
            {"working", working, PlanState::working()},
            {"in review", review, PlanState::review()},
            {"to do", todo, PlanState::todo()}};
}

// The default branch takes in done and whatever other kinds a PlanState may have.
std::string_view Workspace::Column::title() const {
    switch (state.kind()) {
    case PlanState::Case::todo: return "To do";
    case PlanState::Case::working: return "Working";
    case PlanState::Case::review: return "Waiting on you";
    default: return "Done";
    }
}

// The body fills members called files, chats, instructions and routines, so the matching
// parameters have other names here than in the header; equal names would hide the members.
ProjectWorkspace::ProjectWorkspace(const std::string& project, const std::optional<ProjectChecklist>& checklist,
                                   const std::optional<ProjectFilesList>& fileList,
                                   const std::optional<std::string>& filesProblem, const std::vector<ChatTask>& chatTasks,
                                   const std::function<std::string(const BotID&)>& botName,
                                   const std::optional<ProjectInstructions>& instructionFiles,
                                   const std::vector<Routine>& allRoutines, const std::optional<ProjectCopies>& copies,
                                   const std::optional<std::string>& copiesProblem,
                                   const std::optional<std::string>& instructionsProblem, int64_t imagesShown,
                                   platform::Date now)
    : project(project) {
    // Makes a card function bound to one state. The state is captured by copy because the
    // parameter is gone once lineCard returns; botName is held by reference, so these functions
    // must not outlive the constructor.
    auto lineCard = [&](PlanState state) { return [&, state](const PlanLine& l) { return card(l, state, botName); }; };
    if (checklist) {
        const auto& c = *checklist;
        Progress p;
        // Done and total come from the checklist's own count, while the three numbers after them
        // are list lengths.
        p.done = c.count.done;
        p.total = c.count.total;
        p.working = static_cast<int64_t>(c.working.size());
        p.review = static_cast<int64_t>(c.review.size());
        p.todo = static_cast<int64_t>(c.todo.size());
        // Checks that are down are added to the counted problems: 2 problems and 1 such check give
        // 3.
        p.problems = c.count.problems + static_cast<int64_t>(c.checksDown.size());
        p.ideas = static_cast<int64_t>(c.ideas.size());
        // Tallies steps by part name, adding a part when it is first met. Items that are not
        // steps, or have no part name, are left out, so the part totals can sum to less than the
        // plan's total.
        auto count = [&](const PlanItem& item, bool isDone) {
            if (item.kind.kind() != PlanKind::Case::step || !item.part || item.part->empty()) return;
            auto it = std::find_if(p.parts.begin(), p.parts.end(), [&](const Progress::Part& x) { return x.name == *item.part; });
            // insert may move the vector's storage, so the iterator it returns replaces the old
            // one before the counts are raised.
            if (it == p.parts.end()) it = p.parts.insert(p.parts.end(), Progress::Part{*item.part, 0, 0});
            ++it->total;
            if (isDone) ++it->done;
        };
        // Open steps are counted before done ones, which also sets the order of the parts: a part
        // with nothing but done steps comes after those with open work.
        for (const auto* lines : {&c.working, &c.review, &c.todo})
            for (const auto& l : *lines) count(l.item, false);
        for (const auto& item : c.done) count(item, true);
        progress = p;

        // Each column pairs a full count with at most three cards. The done column counts the very
        // list its cards come from, not p.done.
        board = {Column{PlanState::todo(), p.todo, firstCards(c.todo, lineCard(PlanState::todo()))},
                 Column{PlanState::working(), p.working, firstCards(c.working, lineCard(PlanState::working()))},
                 Column{PlanState::review(), p.review, firstCards(c.review, lineCard(PlanState::review()))},
                 Column{PlanState::done(), static_cast<int64_t>(c.done.size()),
                        firstCards(c.done, [&](const PlanItem& i) { return card(bare(i), PlanState::done(), botName); })}};
        // The first list with anything in it wins: working, ideas, problems, then to do. With
        // nothing at work, 2 ideas and 5 problems, the glance shows the 2 ideas. The last branch
        // may leave it empty under "Next".
        if (!c.working.empty()) {
            glance = firstCards(c.working, lineCard(PlanState::working()));
            glanceTitle = "Working";
        } else if (!c.ideas.empty()) {
            // The state comes from the item here, while working and to do cards get theirs from
            // the list they stand in.
            glance = firstCards(c.ideas, [&](const PlanItem& i) { return card(bare(i), i.state, botName); });
            glanceTitle = "Ideas";
        } else if (!c.problems.empty()) {
            // Going through bare() drops the chats on the line, so a problem card is not marked
            // live or asking.
            glance = firstCards(c.problems, [&](const PlanLine& l) { return card(bare(l.item), l.item.state, botName); });
            glanceTitle = "Problems";
        } else {
            glance = firstCards(c.todo, lineCard(PlanState::todo()));
            glanceTitle = "Next";
        }
    } else {
        // Without a checklist the board still has its four columns in the same order, at zero, and
        // progress stays none to tell this from an empty plan.
        for (auto s : {PlanState::todo(), PlanState::working(), PlanState::review(), PlanState::done()})
            board.push_back(Column{s, 0, {}});
        glanceTitle = "Working";
    }

    // Both shelves are cut from one list, so they share its state and reason.
    const Knowing filesKnowing = knowing(fileList, filesProblem);
    images.knowing = files.knowing = filesKnowing;
    if (fileList) {
        std::vector<ProjectFile> pictures;
        for (const auto& f : fileList->files)
            if (f.kind == ProjectFileKind::image) pictures.push_back(f);
        // The clamp must come before the cast: -1 as size_t would be huge and show every picture.
        const auto shown = static_cast<std::size_t>(std::max<int64_t>(imagesShown, 0));
        images.files.assign(pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(std::min(shown, pictures.size())));
        // Counts the pictures in the list, not those shown: with 10 pictures and room for 6, the
        // shelf holds 6 and the total is 10.
        images.total = static_cast<int64_t>(pictures.size());
        images.truncated = fileList->truncated;
        // Takes the list's first four as they stand; nothing is sorted here, so which files count
        // as recent rests on the order of the list.
        const auto first = std::min(fileList->files.size(), static_cast<std::size_t>(recentFiles));
        files.files.assign(fileList->files.begin(), fileList->files.begin() + static_cast<std::ptrdiff_t>(first));
        files.total = fileList->total;
        files.truncated = fileList->truncated;
        // A failed or unanswered list may still fill the shelves, but its numbers are not given as
        // facts: both counts stay none.
        if (filesKnowing.isKnown()) {
            fileCount = fileList->total;
            imageCount = static_cast<int64_t>(pictures.size());
        }
    }

    chatCount = static_cast<int64_t>(chatTasks.size());
    // Keeps the order given, and asks for bot names just for the chats shown.
    for (std::size_t i = 0; i < chatTasks.size() && i < static_cast<std::size_t>(recentChats); ++i) {
        const auto& t = chatTasks[i];
        chats.push_back(ChatLine{t.chat.id, t.chat.title, botName(t.chat.bot), t.status, t.chat.updatedAt, t.chat.bot});
    }

    if (instructionFiles) {
        const auto& in = *instructionFiles;
        switch (in.state) {
        case SwitchState::done: instructions.knowing = Knowing::known(); break;
        case SwitchState::failed:
            instructions.knowing = Knowing::failed(in.detail.empty() ? "Couldn't read the instructions" : in.detail);
            break;
        case SwitchState::unknown:
            instructions.knowing =
                Knowing::unknown(in.detail.empty() ? "The computer with this folder isn't answering" : in.detail);
            break;
        }
        // Prefers the file with exactly this name, else the first one. It runs whatever the state
        // above, so lines can stand beside a failure.
        auto shownFile = std::find_if(in.files.begin(), in.files.end(), [](const auto& f) { return f.name == "AGENTS.md"; });
        if (shownFile == in.files.end()) shownFile = in.files.begin();
        if (shownFile != in.files.end()) {
            std::string_view text = shownFile->text;
            // Blank lines are dropped without using up the limit, so this yields up to six lines
            // with text in them.
            while (!text.empty() && instructions.lines.size() < static_cast<std::size_t>(instructionLines)) {
                const auto cut = text.find_first_of("\r\n");
                const std::string_view raw = text.substr(0, cut);
                // Without a further break the rest is the last line, and emptying the text ends
                // the loop. Otherwise the break goes too, "\r\n" as one: from "Hi\r\nYo", cut is
                // 2, four characters go and "Yo" is left.
                if (cut == std::string_view::npos) text = {};
                else text.remove_prefix(cut + (text.substr(cut, 2) == "\r\n" ? 2 : 1));
                const auto l = platform::trimSpacesAndTabs(raw);
                if (!l.empty()) instructions.lines.emplace_back(l);
            }
        }
        for (const auto& f : in.files) instructions.fileNames.push_back(f.name);
    } else if (instructionsProblem) {
        instructions.knowing =
            Knowing::failed(instructionsProblem->empty() ? "Couldn't read the instructions" : *instructionsProblem);
    }

    for (const auto& r : allRoutines) {
        if (!r.project || *r.project != project) continue;
        ++routines.total;
        // A routine that is off counts in the total but can't be the next to run.
        if (!r.enabled) continue;
        ++routines.on;
        // The strict comparison keeps the earlier listed routine when two are due at the same
        // time.
        if (r.nextRunAt && (!routines.next || *r.nextRunAt < routines.next->at)) routines.next = Routines::Next{r.name, *r.nextRunAt};
    }

    // Copies that were read win over a problem text, which is looked at just when there are none.
    if (copies) {
        computers.knowing = Knowing::known();
        computers.line = copies->summary(now);
        for (const auto& c : copies->computers)
            if (!c.online) computers.away.push_back(c.machine);
        computers.conflicts = copies->conflictWords().has_value();
    } else if (copiesProblem) {
        const std::string reason = copiesProblem->empty() ? "Couldn't look" : *copiesProblem;
        computers.knowing = Knowing::failed(reason);
        computers.line = "Couldn't read where this project is kept. " + reason;
    }
}

// A list at hand decides by its own state, and `problem` is then ignored. Empty details get stock
// words, so those states have a reason to show.
Knowing ProjectWorkspace::knowing(const std::optional<ProjectFilesList>& files, const std::optional<std::string>& problem) {
    if (!files) return problem ? Knowing::failed(*problem) : Knowing::loading();
    switch (files->state) {
    case SwitchState::done: return Knowing::known();
    case SwitchState::failed: return Knowing::failed(files->detail.empty() ? "Couldn't look in the folder" : files->detail);
    case SwitchState::unknown:
        return Knowing::unknown(files->detail.empty() ? "The computer with this folder isn't answering" : files->detail);
    }
    // Reached just when the state holds a value outside the named ones.
    return Knowing::loading();
}

// Keeps the order of the input. The search is trimmed and both sides are lowercased, so " Logo "
// finds "logo-final.png"; name, path and maker are each tried, and a search of blanks alone lets
// every file of the kind through.
std::vector<ProjectFile> ProjectWorkspace::filter(const std::vector<ProjectFile>& files, ProjectFileFilter kind,
                                                  std::string_view search) {
    const std::string query = platform::lowercased(platform::trimWhitespace(search));
    std::vector<ProjectFile> out;
    for (const auto& f : files) {
        bool fits = false;
        switch (kind) {
        case ProjectFileFilter::all: fits = true; break;
        case ProjectFileFilter::images: fits = f.kind == ProjectFileKind::image; break;
        case ProjectFileFilter::documents: fits = f.kind == ProjectFileKind::document; break;
        case ProjectFileFilter::text: fits = f.kind == ProjectFileKind::text; break;
        }
        if (!fits) continue;
        if (query.empty() || platform::lowercased(f.name).find(query) != std::string::npos || platform::lowercased(f.path).find(query) != std::string::npos ||
            platform::lowercased(f.madeBy.value_or("")).find(query) != std::string::npos)
            out.push_back(f);
    }
    return out;
}

}  // namespace velto::kit
