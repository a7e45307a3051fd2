// Lists put into sections and days, each at two sizes four times apart, timed in one run. A line prints
// both times and their ratio: work that grows with the input gives about 4, work that grows with its
// square about 16.
//
// What each line times (the larger size in brackets):
// - done by day: 1,000 (4,000) finished steps over a year, grouped by day.
// - plan page: 2,500 (10,000) plan items and 1,000 (4,000) chats, each chat named by two items.
// - job sections: 2,500 (10,000) automatic jobs, each in a group of its own.
// - makers: 2,500 (10,000) background things of as many makers on one computer.
// - skills: 1,250 (5,000) library skills on 20 bots, the "Not on every bot" list and one bot's column.
// - bot skills: the same library's groups for a search that finds skills by their bots' names, as each
//   keystroke on the skills screen asks.
// - projects: 2,000 (8,000) projects, each in a category of its own: the categories and the groups.
// - part chips: 2,500 (10,000) parts, each with one item.
// - chats by project: 2,000 (8,000) chats, each in a project of its own.
// - cron: a routine's run times for a day and its first time ahead, with a 256 KB (1 MB) expression.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "VeltoKit/bots/BotSkills.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/ProjectNow.h"
#include "VeltoKit/computers/DeviceGroup.h"
#include "VeltoKit/library/HomeSkills.h"
#include "VeltoKit/projects/PlanPage.h"
#include "VeltoKit/projects/ProjectList.h"
#include "VeltoKit/projects/ShownChecklist.h"
#include "VeltoKit/plans/DoneDayGroup.h"
#include "VeltoKit/routines/AutomaticJobs.h"
#include "VeltoKit/routines/RoutineGroups.h"
#include "VeltoKit/routines/RoutineSlot.h"

using namespace velto;
using namespace velto::kit;
using Clock = std::chrono::steady_clock;

namespace {

const platform::Date now{800'000'000.0};

std::unique_ptr<icu::Calendar> calendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Europe/Paris"), icu::Locale("en_US"), status));
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "no calendar\n");
        std::exit(1);
    }
    return cal;
}

// The best of three runs, in seconds; `make` builds the input outside the timing.
template <class Input>
double timed(const std::function<Input(std::size_t)>& make, const std::function<std::size_t(const Input&)>& work,
             std::size_t size) {
    const Input input = make(size);
    double best = 1e9;
    std::size_t sink = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        sink += work(input);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (sink == 0) std::fprintf(stderr, "  (%s gave nothing)\n", "work");
    return best;
}

template <class Input>
void line(const char* name, std::size_t size, const std::function<Input(std::size_t)>& make,
          const std::function<std::size_t(const Input&)>& work) {
    const double small = timed(make, work, size);
    const double large = timed(make, work, size * 4);
    std::printf("%-18s %8zu: %10.3f ms   %8zu: %10.3f ms   ratio %5.1f\n", name, size, small * 1e3, size * 4,
                large * 1e3, large / small);
}

std::vector<DoneStep> doneSteps(std::size_t n) {
    std::vector<DoneStep> out;
    for (std::size_t i = 0; i < n; ++i) {
        DoneStep s;
        s.id = "s" + std::to_string(i);
        s.title = "Step " + s.id;
        s.doneAt = platform::Date{now.sinceReference - static_cast<double>(i) * 31'536'000.0 / static_cast<double>(n)};
        out.push_back(std::move(s));
    }
    return out;
}

struct PlanInput {
    ProjectPlan plan;
    std::vector<Chat> chats;
};

PlanInput planInput(std::size_t chats) {
    PlanInput in;
    in.plan.project = "site";
    const std::size_t items = chats * 10 / 4;
    for (std::size_t i = 0; i < items; ++i) {
        PlanItem item;
        item.id = "i" + std::to_string(i);
        item.project = "site";
        item.kind = PlanKind::fromRaw("step");
        item.state = PlanState::fromRaw(i % 3 ? "todo" : "done");
        item.title = "Item " + std::to_string(i);
        item.position = static_cast<std::int64_t>(i);
        if (i < chats * 2) item.chats.push_back("c" + std::to_string(i / 2));
        in.plan.items.push_back(std::move(item));
    }
    for (std::size_t c = 0; c < chats; ++c) {
        Chat chat;
        chat.id = "c" + std::to_string(c);
        chat.project = "site";
        chat.updatedAt = platform::Date{now.sinceReference - static_cast<double>(c) * 600.0};
        in.chats.push_back(std::move(chat));
    }
    return in;
}

std::vector<AutomaticJob> jobs(std::size_t n) {
    std::vector<AutomaticJob> out;
    for (std::size_t i = 0; i < n; ++i) {
        AutomaticJob job;
        job.name = "job " + std::to_string(i);
        job.machine = "mac";
        job.group = JobGroup::fromRaw("group " + std::to_string(i));
        out.push_back(std::move(job));
    }
    return out;
}

DeviceGroup makers(std::size_t n) {
    DeviceGroup group{DeviceGroupInfo{"backgroundActivity", "Background", "gear", DeviceGroupTint::gray, {}}, {}};
    for (std::size_t i = 0; i < n; ++i) {
        status::Check thing;
        thing.name = "thing " + std::to_string(i);
        thing.from = status::JobFrom::app;
        thing.maker = "Maker " + std::to_string(i);
        group.things.push_back(std::move(thing));
    }
    return group;
}

HomeSkills skills(std::size_t n) {
    HomeSkills lib;
    for (std::size_t i = 0; i < n; ++i) {
        HomeSkill s;
        s.id = "skill-" + std::to_string(i);
        s.name = "Skill " + std::to_string(i);
        lib.skills.push_back(std::move(s));
    }
    for (int b = 0; b < 20; ++b) {
        BotShelf shelf;
        shelf.id = "bot" + std::to_string(b);
        shelf.name = "Bot " + std::to_string(b);
        for (std::size_t i = 0; i < n; ++i)
            if (i % 20 != static_cast<std::size_t>(b)) shelf.fromVelto.push_back("skill-" + std::to_string(i));
        lib.bots.push_back(std::move(shelf));
    }
    return lib;
}

std::vector<status::ProjectInfo> projects(std::size_t n) {
    std::vector<status::ProjectInfo> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(status::ProjectInfo{"p" + std::to_string(i), "Project " + std::to_string(i),
                                          "Category " + std::to_string(i), platform::Date{static_cast<double>(i)}, {}, false});
    return out;
}

ProjectPlan parts(std::size_t n) {
    ProjectPlan plan;
    plan.project = "site";
    for (std::size_t i = 0; i < n; ++i) {
        plan.parts.push_back(ProjectPart{"part" + std::to_string(i), "Part " + std::to_string(i)});
        PlanItem item;
        item.id = "i" + std::to_string(i);
        item.part = "part" + std::to_string(i);
        item.kind = PlanKind::fromRaw("step");
        item.state = PlanState::fromRaw("todo");
        plan.items.push_back(std::move(item));
    }
    return plan;
}

ChatState chatState(std::size_t n) {
    ChatState state;
    for (std::size_t i = 0; i < n; ++i) {
        Chat chat;
        chat.id = "c" + std::to_string(i);
        chat.title = "Chat " + std::to_string(i);
        chat.project = "p" + std::to_string(i);
        state.chats.push_back(std::move(chat));
    }
    return state;
}

// A routine at 9:00 whose minute field lists 0 again and again up to `bytes`.
RoutineEntry cronEntry(std::size_t bytes) {
    std::string minutes = "0";
    while (minutes.size() + 2 <= bytes) minutes += ",0";
    Routine routine;
    routine.id = "r";
    routine.enabled = true;
    routine.trigger = RoutineTrigger{RoutineTrigger::Cron{minutes + " 9 * * *"}};
    return RoutineEntry(routine, "Bot", std::nullopt);
}

}  // namespace

int main() {
    const auto cal = calendar();
    line<std::vector<DoneStep>>("done by day", 1000, doneSteps, [&](const auto& steps) {
        return DoneStep::byDay(steps, now, *cal).size();
    });
    line<PlanInput>("plan page", 1000, planInput, [&](const PlanInput& in) {
        const PlanPage page(in.plan, PlanScope::whole(), in.chats, {}, {}, now, *cal);
        return page.chats.size() + page.todo.size();
    });
    line<std::vector<AutomaticJob>>("job sections", 2500, jobs, [](const auto& list) {
        return sections(list, JobFilter(JobFilter::Case::all)).size();
    });
    line<DeviceGroup>("makers", 2500, makers, [](const DeviceGroup& g) { return g.sections().size(); });
    line<HomeSkills>("skills", 1250, skills, [](const HomeSkills& lib) {
        return lib.top(HomeSkills::Filter::notEverywhere, "skill").size() + lib.column(lib.bots[0], "skill").size();
    });
    line<HomeSkills>("bot skills", 1250, skills, [](const HomeSkills& lib) {
        return BotSkills{lib, "en_US"}.groups("bot 1", std::nullopt, {}, std::nullopt).size();
    });
    line<std::vector<status::ProjectInfo>>("projects", 2000, projects, [](const auto& list) {
        return categories(list).size() + grouped(list, std::map<std::string, ProjectNow>{}).size();
    });
    line<ProjectPlan>("part chips", 2500, parts, [](const ProjectPlan& plan) { return PartChip::all(plan).size(); });
    line<ChatState>("chats by project", 2000, chatState, [&](const ChatState& state) {
        return state.chatGroups(ChatGrouping::project, "", now, *cal).size();
    });
    line<RoutineEntry>("cron", 256 * 1024, cronEntry, [&](const RoutineEntry& entry) {
        return times(entry, now, *cal, false).size() + (RoutineGroups::firstTime(entry, now, *cal) ? 1 : 0);
    });
}
