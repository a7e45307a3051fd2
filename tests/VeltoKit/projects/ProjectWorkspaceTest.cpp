/*
 * Builds a project's workspace from hand-made checklists, files, instructions and routines and
 * checks what it would show. Small helpers make the plan items and fill in the constructor's many
 * arguments, so a test names only the input it cares about. The workspace is computed from its
 * inputs at construction, so each test changes the input and builds again. Much of the checking is
 * about fallbacks, caps and missing data.
 */
#include "VeltoKit/projects/ProjectWorkspace.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

// The id doubles as the title and goes into the live line, so a card can be traced to its item. It
// is copied, not moved, because it is used three times.
PlanItem item(std::string id, const char* kind = "step", std::optional<std::string> part = std::nullopt) {
    PlanItem i;
    i.id = id;
    i.title = id;
    i.project = "site";
    i.kind = PlanKind::fromRaw(kind);
    i.part = std::move(part);
    i.liveLine = "on " + id;
    return i;
}

// Takes one flag per chat at work on the step, true when that chat is asking. An empty list means
// nobody is on it.
PlanLine line(std::string id, std::vector<bool> chatsAsking = {}) {
    PlanLine l{item(std::move(id)), {}};
    for (bool asking : chatsAsking) l.atWork.push_back(ChatOnStep{Chat{}, asking});
    return l;
}

ProjectWorkspace build(const std::optional<ProjectChecklist>& list, const std::optional<ProjectFilesList>& files = std::nullopt,
                       const std::optional<std::string>& filesProblem = std::nullopt,
                       const std::optional<ProjectInstructions>& instructions = std::nullopt,
                       const std::optional<std::string>& copiesProblem = std::nullopt, int64_t imagesShown = 6) {
    // The date is fixed at zero so that no result depends on the real time.
    return ProjectWorkspace("site", list, files, filesProblem, {}, [](const BotID& b) { return "Bot " + b.rawValue(); },
                            instructions, {}, std::nullopt, copiesProblem, std::nullopt, imagesShown, platform::Date{0});
}

std::vector<std::string> cardIds(const std::vector<ProjectWorkspace::Card>& cards) {
    std::vector<std::string> out;
    for (const auto& c : cards) out.push_back(c.id);
    return out;
}

TEST(ProjectWorkspace, GlanceFallsBackInOrder) {
    ProjectChecklist list;
    list.todo = {line("t1"), line("t2"), line("t3"), line("t4")};
    list.problems = {line("p1")};
    list.ideas = {item("i1", "idea")};
    // Five working lines cover the cases: w1 has chats and none asks, so it is live, while one
    // asking chat among two makes w2 asking and not live.
    list.working = {line("w1", {false, false}), line("w2", {true, false}), line("w3"), line("w4"), line("w5")};
    auto w = build(list);
    EXPECT_EQ(w.glanceTitle, "Working");
    EXPECT_EQ(cardIds(w.glance), (std::vector<std::string>{"w1", "w2", "w3"}));
    EXPECT_TRUE(w.glance[0].live);
    EXPECT_EQ(w.glance[0].liveLine, "on w1");
    EXPECT_TRUE(w.glance[1].asking);
    EXPECT_FALSE(w.glance[1].live);
    // The count covers all five lines although the column carries only three cards.
    EXPECT_EQ(w.board[1].count, 5);
    EXPECT_EQ(w.board[1].cards.size(), 3u);
    // Emptying one list at a time walks the fallback: working, ideas, problems, then to do. An
    // empty checklist still ends at "Next", whereas a missing one shows "Working" and has no
    // progress.
    list.working.clear();
    EXPECT_EQ(build(list).glanceTitle, "Ideas");
    list.ideas.clear();
    EXPECT_EQ(build(list).glanceTitle, "Problems");
    list.problems.clear();
    EXPECT_EQ(cardIds(build(list).glance), (std::vector<std::string>{"t1", "t2", "t3"}));
    list.todo.clear();
    EXPECT_EQ(build(list).glanceTitle, "Next");
    EXPECT_TRUE(build(list).glance.empty());
    EXPECT_EQ(build(std::nullopt).glanceTitle, "Working");
    EXPECT_FALSE(build(std::nullopt).progress);
}

TEST(ProjectWorkspace, ProgressCountsStepsByPart) {
    ProjectChecklist list;
    // Ideas don't count as steps, so "front" has one done out of two: a and d.
    list.todo = {PlanLine{item("a", "step", "front"), {}}, PlanLine{item("i", "idea", "front"), {}}};
    list.done = {item("d", "step", "front")};
    // The percentage comes from this count, not from the items above. Exact whole-number math
    // matters: 0.29 * 100 in doubles falls just below 29 and would cut to 28. The two problems are
    // the 1 here plus the one check that is down.
    list.count = PlanCount{29, 100, 0, 1};
    list.checksDown = {status::Check{}};
    auto p = *build(list).progress;
    EXPECT_EQ(p.percent(), 29);
    EXPECT_EQ(p.problems, 2);
    EXPECT_EQ(p.parts, (std::vector<ProjectWorkspace::Progress::Part>{{"front", 1, 2}}));
    EXPECT_EQ(p.text(), "29 of 100 steps done");

    // Multiplying the first pair by 100 before dividing would overflow 64 bits. The second must
    // round down, so 100 isn't shown with a step left, and a negative count gives 0.
    for (auto [done, total, percent] : {std::tuple<int64_t, int64_t, int64_t>{100'000'000'000'000'000, 300'000'000'000'000'000, 33},
                                        {INT64_MAX - 1, INT64_MAX, 99},
                                        {-3, 10, 0}}) {
        list.count = PlanCount{done, total, 0, 0};
        EXPECT_EQ(build(list).progress->percent(), percent) << done << " of " << total;
    }
}

TEST(ProjectWorkspace, ShelvesInstructionsAndComputers) {
    ProjectFilesList failed;
    failed.state = SwitchState::failed;
    auto w = build(std::nullopt, failed);
    EXPECT_EQ(w.images.knowing, Knowing::failed("Couldn't look in the folder"));
    EXPECT_EQ(w.fileCount, std::nullopt);
    // A given problem is shown as it stands, even when empty. The stock words above are for a
    // failed state that came without one.
    EXPECT_EQ(build(std::nullopt, std::nullopt, "").files.knowing, Knowing::failed(""));

    ProjectFilesList ten;
    ten.state = SwitchState::done;
    ten.total = 10;
    for (int i = 0; i < 10; ++i) {
        ProjectFile f;
        f.name = "f" + std::to_string(i);
        // Files 0 to 6 are images and 7 to 9 are text. The image shelf shows six but totals seven,
        // and the file shelf's four can't all be text, so it takes images too.
        f.kind = i < 7 ? ProjectFileKind::image : ProjectFileKind::text;
        ten.files.push_back(f);
    }
    w = build(std::nullopt, ten);
    EXPECT_EQ(w.images.files.size(), 6u);
    EXPECT_EQ(w.images.total, 7);
    EXPECT_EQ(w.files.files.size(), 4u);
    EXPECT_EQ(w.imageCount, 7);
    // A negative number of images to show is treated as zero.
    EXPECT_EQ(build(std::nullopt, ten, std::nullopt, std::nullopt, std::nullopt, -3).images.files.size(), 0u);

    ProjectInstructions in;
    in.state = SwitchState::done;
    in.files = {ProjectInstructionFile{}, ProjectInstructionFile{}, ProjectInstructionFile{}};
    // The exact upper-case name wins over an earlier lower-case one, and the first of two equal
    // names wins. Its lines are trimmed, blank ones dropped and the rest cut to six, while all
    // three names stay listed.
    in.files[0].name = "agents.md", in.files[0].text = "lower";
    in.files[1].name = "AGENTS.md", in.files[1].text = " one\n\n\ttwo \r\nthree\n4\n5\n6\n7\n8\n9";
    in.files[2].name = "AGENTS.md", in.files[2].text = "second";
    w = build(std::nullopt, std::nullopt, std::nullopt, in);
    EXPECT_EQ(w.instructions.lines, (std::vector<std::string>{"one", "two", "three", "4", "5", "6"}));
    EXPECT_EQ(w.instructions.fileNames.size(), 3u);

    // Here an empty problem is replaced by stock words, unlike the files problem above. No problem
    // and no copies means still loading.
    w = build(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "");
    EXPECT_EQ(w.computers.knowing, Knowing::failed("Couldn't look"));
    EXPECT_EQ(w.computers.line, "Couldn't read where this project is kept. Couldn't look");
    EXPECT_EQ(build(std::nullopt).computers.knowing, Knowing::loading());
}

TEST(ProjectWorkspace, RoutinesAndFileFilter) {
    Routine a, b, other;
    a.project = b.project = "site";
    a.enabled = b.enabled = true;
    a.name = "first", b.name = "second";
    // Equal run times make a tie, which goes to the routine given first. The other project's
    // routine leads the list but is neither counted nor chosen.
    a.nextRunAt = b.nextRunAt = platform::Date{50};
    other.project = "web";
    other.enabled = true;
    ProjectWorkspace w("site", std::nullopt, std::nullopt, std::nullopt, {}, [](const BotID&) { return ""; }, std::nullopt,
                       {other, a, b}, std::nullopt, std::nullopt, std::nullopt, 6, platform::Date{0});
    EXPECT_EQ(w.routines.total, 2);
    EXPECT_EQ(w.routines.next->name, "first");
    ProjectFile pic, doc;
    pic.name = "Logo.PNG", pic.kind = ProjectFileKind::image;
    doc.name = "notes", doc.kind = ProjectFileKind::other, doc.madeBy = "Claude";
    // A blank query filters by kind alone. Otherwise the query is trimmed, ignores case and also
    // matches who made the file, which is how "claude" finds the notes.
    EXPECT_EQ(ProjectWorkspace::filter({pic, doc}, ProjectFileFilter::images, " \n").size(), 1u);
    EXPECT_EQ(ProjectWorkspace::filter({pic, doc}, ProjectFileFilter::all, " logo ").front().name, "Logo.PNG");
    EXPECT_EQ(ProjectWorkspace::filter({pic, doc}, ProjectFileFilter::all, "claude").front().name, "notes");
    EXPECT_TRUE(ProjectWorkspace::filter({doc}, ProjectFileFilter::text, "").empty());
}

}  // namespace
}  // namespace velto::kit
