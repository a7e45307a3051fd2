/*
 * Covers the saved level of work detail, the checklist made from a log's plan, and the folding of
 * repeated step runs. The detail tests go from raw strings and stored defaults to a level and then
 * ask what that level opens and shows. The other two build small logs and runs through helpers and
 * compare the derived words, states and groups. Folding looks only at neighbours, so the order of
 * the runs matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/defaults/MemoryDefaults.h"
#include "VeltoKit/worklog/WorkDetail.h"

namespace {

using namespace velto::kit;

TEST(WorkDetail, SavedChoiceTitlesAndOpening) {
    EXPECT_EQ(WorkDetail(std::optional<std::string>("all")), WorkDetail::Case::all);
    // Raw values are matched by exact case, and an unfamiliar, empty or absent one falls back to
    // the standard level instead of failing.
    for (const std::optional<std::string>& saved : {std::optional<std::string>("ALL"), std::optional<std::string>(""),
                                                   std::optional<std::string>()})
        EXPECT_EQ(WorkDetail(saved), WorkDetail::standard());
    // "Everything" is the title of the level, not its raw value, so it can't be read back.
    EXPECT_EQ(WorkDetail::fromRaw("Everything"), std::nullopt);
    EXPECT_EQ(WorkDetail::fromRaw("answer"), WorkDetail::Case::answer);

    velto::platform::MemoryDefaults defaults;
    EXPECT_EQ(WorkDetail::saved(defaults), WorkDetail::Case::summary);
    defaults.set("chat.workDetail", "answer");
    EXPECT_EQ(WorkDetail::saved(defaults), WorkDetail::Case::answer);
    // A stored number is no valid choice, so the level returns to summary and the earlier "answer"
    // is not remembered.
    defaults.set("chat.workDetail", 3);
    EXPECT_EQ(WorkDetail::saved(defaults), WorkDetail::Case::summary);

    const WorkDetail all = WorkDetail::Case::all, answer = WorkDetail::Case::answer;
    // The argument is an explicit choice and wins over the level: false closes under "all" and
    // true opens under "answer". Without one the level decides.
    EXPECT_TRUE(all.opens(std::nullopt));
    EXPECT_FALSE(all.opens(false));
    EXPECT_TRUE(answer.opens(true));
    EXPECT_FALSE(WorkDetail::standard().opens(std::nullopt));
    EXPECT_FALSE(answer.showsHighlights());
    EXPECT_TRUE(all.showsHighlights());
    EXPECT_EQ(all.title(), "Everything");
    EXPECT_EQ(answer.says(), "Only the answer shows under Worked for");
}

// Statuses stay plain strings, so a test can pass ones the checklist doesn't recognise.
WorkItem planItem(int64_t id, std::vector<std::pair<std::string, std::string>> entries) {
    WorkItem::Plan p{id, {}};
    for (auto& [content, status] : entries) p.entries.push_back({content, status});
    return WorkItem{p};
}

TEST(PlanChecklist, TheFirstPlanOfTheLog) {
    const WorkItem note{WorkItem::Note{0, "hi"}};
    // The note is skipped and the first plan is taken, so the second plan's "Later" doesn't count
    // although it is in progress. Two of four entries are completed, hence the fraction of 0.5,
    // and the unfamiliar "blocked" is read as waiting.
    const auto list = PlanChecklist::make(
        {note, planItem(1, {{"Read", "completed"}, {"Write", "completed"}, {"Test", "in_progress"}, {"Ship", "blocked"}}),
         planItem(2, {{"Later", "in_progress"}})});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->countWords(), "2 of 4 done");
    EXPECT_EQ(list->fraction(), 0.5);
    EXPECT_EQ(list->spoken(), "To do, 2 of 4 done, now: Test");
    EXPECT_EQ(list->entries[3], (PlanChecklist::Entry{3, "Ship", PlanChecklist::State::waiting}));

    // With no entry in progress the "now:" part is left out, and an empty status counts as not
    // done.
    EXPECT_EQ(PlanChecklist::make({planItem(1, {{"a", "pending"}, {"b", ""}})})->spoken(), "To do, 0 of 2 done");
    EXPECT_EQ(PlanChecklist::make({note}), std::nullopt);
    // An empty first plan gives no checklist; the search does not go on to the second plan.
    EXPECT_EQ(PlanChecklist::make({planItem(1, {}), planItem(2, {{"a", "completed"}})}), std::nullopt);
}

// Runs made with the same line and chips differ only in their step id, which must not stop them
// from folding.
StepRun headlineRun(std::string id, std::string line, std::vector<VeltoCard::Chip> chips = {}) {
    ToolStep step;
    step.id = std::move(id);
    StepView view;
    view.done = std::move(line);
    view.chips = std::move(chips);
    return StepRun{StepRun::Headline{step, view}};
}

TEST(FoldedRuns, NeighbouringRepeatsFoldIntoOne) {
    // Writes each group as its first id and its size, so "1x3 " means that three runs folded under
    // step 1.
    auto ids = [](const std::vector<FoldedRun>& runs) {
        std::string out;
        for (const auto& r : runs) out += r.id() + "x" + std::to_string(r.times()) + " ";
        return out;
    };
    const StepRun a1 = headlineRun("1", "Read a"), a2 = headlineRun("2", "Read a"), a3 = headlineRun("3", "Read a");
    EXPECT_EQ(ids(Steps::repeatsFolded({a1, a2, a3})), "1x3 ");
    EXPECT_EQ(Steps::timesWords(3), "\u00D7" "3");
    EXPECT_EQ(Steps::repeatsFolded({}).size(), 0u);

    struct Case {
        const char* what;
        std::function<void(StepRun::Headline&)> change;
    };
    // Each change has to keep two otherwise equal runs apart. An attempts list that is set but
    // empty blocks folding just as a filled one would.
    for (const Case& c : {
             Case{"running", [](StepRun::Headline& h) { h.view.running = true; }},
             Case{"a card", [](StepRun::Headline& h) { h.view.card = VeltoCard{}; }},
             Case{"attempts, even none", [](StepRun::Headline& h) { h.view.attempts = std::vector<Attempt>{}; }},
             Case{"an Agent step", [](StepRun::Headline& h) { h.step.toolName = "Agent"; }},
             Case{"a Task step", [](StepRun::Headline& h) { h.step.toolName = "Task"; }},
         }) {
        // The change goes to the first run and then to the second, because either neighbour has to
        // be able to block the fold.
        for (int which = 0; which < 2; ++which) {
            StepRun first = a1, second = a2;
            c.change(std::get<StepRun::Headline>((which ? second : first).value));
            EXPECT_EQ(ids(Steps::repeatsFolded({first, second})), "1x1 2x1 ") << c.what << " " << which;
        }
    }
    // The chips share their text but not their tone, and that is enough to keep the runs apart.
    const StepRun ok = headlineRun("4", "Ran", {{"tests", CardTone::ok}}), plain = headlineRun("5", "Ran", {{"tests", std::nullopt}});
    EXPECT_EQ(ids(Steps::repeatsFolded({ok, plain})), "4x1 5x1 ");
    EXPECT_EQ(ids(Steps::repeatsFolded({ok, headlineRun("6", "Ran", {{"tests", CardTone::ok}})})), "4x2 ");

    const StepRun fold{StepRun::Fold{}};
    // A fold between equal runs ends the group: run 1 stays alone, and the three runs after the
    // fold start a new group under id 2. Two folds side by side don't merge either.
    EXPECT_EQ(ids(Steps::repeatsFolded({a1, fold, a2, a3, a1})), "1x1 fold-x1 2x3 ");
    EXPECT_EQ(ids(Steps::repeatsFolded({fold, fold})), "fold-x1 fold-x1 ");
    const auto folded = Steps::repeatsFolded({a1, a2});
    // The repeats leave out the first step, which stands for the group itself, so two runs give
    // one repeat.
    ASSERT_EQ(folded[0].repeats.size(), 1u);
    EXPECT_EQ(folded[0].repeats[0].id, "2");
}

}  // namespace
