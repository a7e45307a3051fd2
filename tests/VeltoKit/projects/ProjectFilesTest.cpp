/*
 * Checks the records and calls behind a project's files, instructions, hiding, category and
 * locations. Records are read from JSON that is partly wrong, to show which keys are required and
 * which fall back to a default. The actions run against a recording hub with canned replies, and
 * what they sent is then compared as text. Replies go through the same reading, so a malformed one
 * can make an action fail.
 */
#include <gtest/gtest.h>

#include "VeltoKit/projects/ProjectFiles.h"
#include "VeltoKit/projects/ProjectHiding.h"
#include "VeltoKit/projects/ProjectInstructions.h"
#include "VeltoKit/projects/ProjectLocations.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

// Each call's name and exact input, with no time limit of its own.
std::vector<std::string> sentActions(const test::RecordingHub& hub) {
    std::vector<std::string> out;
    for (const auto& c : hub.calls) {
        // Checking the limit here covers each test that compares its calls through this helper.
        // EXPECT lets the list be finished, so a wrong limit doesn't hide a wrong input.
        EXPECT_EQ(c.timeout, std::nullopt) << c.name;
        out.push_back(c.name + " " + platform::json::text(c.input));
    }
    return out;
}

TEST(ProjectFiles, FileRecords) {
    struct Case {
        const char* json;
        const char* name;
        ProjectFileKind kind;
        bool tooBig;
    };
    // Without a name, the last part of the path is used: a trailing slash is skipped, and "/"
    // stands for itself. A name that is given wins. An unknown kind, or one that isn't a string,
    // becomes other, and the state must be exactly "too big".
    for (auto c : std::initializer_list<Case>{
             {R"({"path":"notes/2024/plan.md"})", "plan.md", ProjectFileKind::other, false},
             {R"({"path":"notes/2024/"})", "2024", ProjectFileKind::other, false},
             {R"({"path":"/"})", "/", ProjectFileKind::other, false},
             {R"({"path":"a/b","name":"B","kind":"image","state":"too big"})", "B", ProjectFileKind::image, true},
             {R"({"path":"a","kind":"video","state":"Too big"})", "a", ProjectFileKind::other, false},
             {R"({"path":"a","kind":3,"state":"other"})", "a", ProjectFileKind::other, false}}) {
        auto f = mustRead<ProjectFile>(c.json);
        EXPECT_EQ(f.name, c.name) << c.json;
        EXPECT_EQ(f.kind, c.kind) << c.json;
        EXPECT_EQ(f.tooBig, c.tooBig) << c.json;
    }
    // Sizes use decimal units, so 1,500,000 bytes read as 1.5 MB.
    auto f = mustRead<ProjectFile>(R"({"path":"a","bytes":1500000,"thumbnail":true,"computer":"mini"})");
    EXPECT_EQ(f.maker(), "In the folder");
    EXPECT_EQ(f.size(), "1.5 MB");
    EXPECT_TRUE(f.hasPreview);
    // Only a missing maker gives "In the folder"; an empty one is kept as it is.
    EXPECT_EQ(mustRead<ProjectFile>(R"({"path":"a","madeBy":""})").maker(), "");
    // The path is the one thing a file can't do without, and a number doesn't count as one.
    EXPECT_FALSE(velto::test::read<ProjectFile>(R"({"name":"a","path":5})"));
    EXPECT_EQ(title(ProjectFileFilter::text), "Notes and code");
}

TEST(ProjectFiles, ListsAndPreviews) {
    // The entry without a path is dropped. No total was sent, so it becomes the number of files
    // kept, 2.
    auto list = mustRead<ProjectFilesList>(
        R"({"files":[{"path":"a.png","kind":"image"},{"name":"lost"},{"path":"b.md","kind":"text"}]})");
    EXPECT_EQ(list.files.size(), 2u);
    EXPECT_EQ(list.total, 2);
    EXPECT_EQ(list.state, SwitchState::unknown);
    ASSERT_EQ(list.images().size(), 1u);
    EXPECT_EQ(list.images()[0].path, "a.png");
    // A total that was sent is trusted over the list's length: 500 stays although one file came,
    // because the list was cut.
    auto cut = mustRead<ProjectFilesList>(R"({"state":"done","files":[{"path":"a"}],"total":500,"truncated":true})");
    EXPECT_EQ(cut.total, 500);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.state, SwitchState::done);
    EXPECT_FALSE(velto::test::read<ProjectFilesList>("[]"));

    auto picture = mustRead<ProjectFilePreview>(R"({"state":"done","type":"image","data":"iVBORw==","path":"a.png"})");
    // The data arrives as base64 and is held as raw bytes. The hex escape ends before the P, which
    // is not a hex digit, so this string is four bytes long.
    EXPECT_EQ(picture.data, std::string("\x89PNG"));
    // One padding character is missing, so the data is dropped and the unknown type becomes none.
    // The text and the truncated flag still come through.
    auto broken = mustRead<ProjectFilePreview>(R"({"type":"movie","data":"iVBORw=","text":"t","truncated":true})");
    EXPECT_EQ(broken.type, ProjectFilePreview::Kind::none);
    EXPECT_EQ(broken.data, std::nullopt);
    EXPECT_EQ(broken.text, "t");
    EXPECT_TRUE(broken.truncated);
    EXPECT_FALSE(velto::test::read<ProjectFilePreview>("\"x\""));
}

TEST(ProjectFiles, Actions) {
    test::RecordingHub hub;
    hub.reply("project.files.list", "{}");
    hub.reply("project.files.preview", "{}");
    // Watching and refreshing succeed whatever JSON comes back: null here and an array below.
    hub.reply("project.files.watch", "null");
    hub.reply("project.files.refresh", "[1]");
    EXPECT_TRUE(test::runToEnd(projectFiles(hub, "p", ProjectFileFilter::text, 200)).ok());
    // Without a character limit the chars key is left out, not sent as null or zero.
    EXPECT_TRUE(test::runToEnd(projectFilePreview(hub, "docs/a.md", "p", std::nullopt)).ok());
    EXPECT_TRUE(test::runToEnd(projectFilePreview(hub, "docs/a.md", "p", 4000)).ok());
    EXPECT_TRUE(test::runToEnd(watchProjectFiles(hub, "p")).ok());
    EXPECT_TRUE(test::runToEnd(refreshProjectFiles(hub, "p")).ok());
    EXPECT_EQ(sentActions(hub), (std::vector<std::string>{
                                    R"(project.files.list {"project":"p","kind":"text","limit":200})",
                                    R"(project.files.preview {"project":"p","path":"docs/a.md"})",
                                    R"(project.files.preview {"project":"p","path":"docs/a.md","chars":4000})",
                                    R"(project.files.watch {"project":"p"})",
                                    R"(project.files.refresh {"project":"p"})",
                                }));
}

TEST(ProjectInstructions, RecordsAndActions) {
    // An instruction file is known by its name, so the entry with only a path is dropped. The
    // other one shows the defaults: empty texts, zero, false and no value.
    auto read = mustRead<ProjectInstructions>(R"({"files":[{"path":"x"},{"name":"AGENTS.md"}],"project":"p"})");
    ASSERT_EQ(read.files.size(), 1u);
    EXPECT_EQ(read.files[0], (ProjectInstructionFile{"AGENTS.md", "", "", "", 0, false, std::nullopt}));
    EXPECT_EQ(read.state, SwitchState::unknown);

    // A plan without a hash is dropped whole, and so is a file without a name. The rest of the
    // edit is still read.
    auto noHash = mustRead<InstructionsEdit>(R"({"state":"done","plan":{"hunks":[]},"file":{"path":"x"},"name":"A"})");
    EXPECT_EQ(noHash.plan, std::nullopt);
    EXPECT_EQ(noHash.file, std::nullopt);
    EXPECT_EQ(noHash.name, "A");
    auto plan = mustRead<InstructionsEdit>(
        R"({"plan":{"hash":"h","hunks":[{"line":3,"removed":["a"],"added":["b"]},{"line":4},{"line":5,"removed":[],"added":[]}]}})");
    ASSERT_TRUE(plan.plan);
    EXPECT_EQ(plan.plan->hunks, (std::vector<SwitchHunk>{{3, {"a"}, {"b"}}, {5, {}, {}}}));
    // The hash is enough for a plan; missing hunks read as an empty list.
    EXPECT_TRUE(mustRead<InstructionsEdit>(R"({"plan":{"hash":"h"}})").plan->hunks.empty());
    EXPECT_FALSE(velto::test::read<InstructionsEdit>("[]"));

    test::RecordingHub hub;
    hub.reply("project.instructions.read", "{}");
    hub.reply("project.instructions.preview", "{}");
    hub.reply("project.instructions.save", "{}");
    EXPECT_TRUE(test::runToEnd(projectInstructions(hub, "p")).ok());
    EXPECT_TRUE(test::runToEnd(previewInstructions(hub, "AGENTS.md", "p", "new", std::nullopt)).ok());
    // An empty hash is still sent, as "hash":"". It is a value, unlike the computer left out of
    // the preview call above.
    EXPECT_TRUE(test::runToEnd(saveInstructions(hub, "AGENTS.md", "p", "new", "", "mini", "C1")).ok());
    EXPECT_EQ(sentActions(hub),
              (std::vector<std::string>{
                  R"(project.instructions.read {"project":"p"})",
                  R"(project.instructions.preview {"project":"p","name":"AGENTS.md","text":"new"})",
                  R"(project.instructions.save {"project":"p","name":"AGENTS.md","text":"new","computer":"mini","hash":"","clientId":"C1"})",
              }));
}

TEST(ProjectHiding, CleanCategory) {
    struct Case {
        const char* text;
        std::optional<std::string> clean;
    };
    // Spaces and tabs are trimmed from the ends, but line breaks are not. "Unsorted" in any case
    // means no category, though only as the whole text, so "unsorted things" is kept.
    for (auto c : std::initializer_list<Case>{{" \t ", std::nullopt},
                                              {"  Work  ", "Work"},
                                              {"UnSorted", std::nullopt},
                                              {"\t unsorted ", std::nullopt},
                                              {"unsorted things", "unsorted things"},
                                              {"Work\n", "Work\n"},
                                              {"\nWork", "\nWork"}})
        EXPECT_EQ(cleanCategory(c.text), c.clean) << c.text;
}

TEST(ProjectHiding, ActionsAndStrictReplies) {
    test::RecordingHub hub;
    hub.reply("project.hide", R"({"project":"p","hidden":false})");
    hub.reply("project.category.set", R"({"project":"p","category":null,"listedAs":"Unsorted"})");
    auto hidden = test::runToEnd(hideProject(hub, "p", false, "C1"));
    ASSERT_TRUE(hidden.ok());
    EXPECT_EQ(hidden.value(), (ProjectHidden{"p", false}));
    // No category goes out as an explicit null, where other actions leave an unset field out. The
    // key has to be there for the order to say that the category is to be cleared.
    auto category = test::runToEnd(setProjectCategory(hub, "p", std::nullopt, "C2"));
    ASSERT_TRUE(category.ok());
    EXPECT_EQ(category.value().category, std::nullopt);
    // The canned reply still says null here, so only success is checked and not the category that
    // comes back.
    EXPECT_TRUE(test::runToEnd(setProjectCategory(hub, "p", "Work", "C3")).ok());
    EXPECT_EQ(sentActions(hub), (std::vector<std::string>{
                                    R"(project.hide {"project":"p","hidden":false,"clientId":"C1"})",
                                    R"(project.category.set {"project":"p","category":null,"clientId":"C2"})",
                                    R"(project.category.set {"project":"p","category":"Work","clientId":"C3"})",
                                }));
    // A new reply replaces the earlier one for the same call. These calls come after the sent list
    // was compared, so they don't belong in it.
    hub.reply("project.hide", R"({"project":"p"})");
    // The hidden flag is required in the reply. Without it the action fails and doesn't assume
    // that the order was carried out.
    EXPECT_FALSE(test::runToEnd(hideProject(hub, "p", true, "C4")).ok());
    hub.reply("project.category.set", R"({"project":"p","category":3,"listedAs":"x"})");
    EXPECT_FALSE(test::runToEnd(setProjectCategory(hub, "p", "Work", "C5")).ok());
    // A missing category reads the same as null, while a number, as in the reply above, fails the
    // whole answer. The listedAs text is required, as the next check shows.
    EXPECT_EQ(mustRead<ProjectCategoryAnswer>(R"({"project":"p","listedAs":"x"})").category, std::nullopt);
    EXPECT_FALSE(velto::test::read<ProjectCategoryAnswer>(R"({"project":"p","category":"W"})"));
    EXPECT_EQ(std::string(ProjectHideWords::note),
              "Hidden projects are only left out of Velto\u2019s lists. Their files, git and plan are untouched.");
}

TEST(ProjectLocations, RowWords) {
    using Row = ProjectLocations::Row;
    auto row = [](std::string_view json) { return mustRead<Row>(json); };
    // The title is the last part of the shown path, or of the real path when none is shown. The
    // bare "~" has no such part to use and becomes "Home".
    EXPECT_EQ(row(R"({"shown":"~"})").title(), "Home");
    EXPECT_EQ(row(R"({"shown":"~/Code/"})").title(), "Code");
    EXPECT_EQ(row(R"({"path":"/Users/me/Work"})").title(), "Work");
    struct Case {
        const char* json;
        const char* line;
    };
    // The rest is the count less the names given: 5 projects with 3 names leave "2 more". With 2
    // projects and 3 names the difference is negative and nothing is added. Zero clashes aren't
    // mentioned. A place that doesn't exist says so and leaves its count out.
    for (auto c : std::initializer_list<Case>{
             {R"({"projects":5,"names":["api","site","tools"],"clashes":1})",
              "5 projects: api, site, tools and 2 more. 1 left out because another place has one with the same name."},
             {R"({"projects":1,"names":["api"]})", "1 project: api."},
             {R"({"projects":3,"names":["a","b","c"],"clashes":0})", "3 projects: a, b, c."},
             {R"({"projects":2,"names":["a","b","c"]})", "2 projects: a, b, c."},
             {R"({"projects":0})", "No projects in it yet."},
             {R"({"projects":0,"kind":"project"})", "No project here."},
             {R"({"projects":4,"exists":false})",
              "Not on this computer right now. It stays on the list until you remove it."}})
        EXPECT_EQ(row(c.json).line(), c.line) << c.json;
    struct Words {
        const char* json;
        const char* words;
    };
    // The setting as source wins even over the project kind. Being kept in place matters only for
    // a project, and since "Project" with a capital isn't recognised, that row reads as a projects
    // folder.
    for (auto c : std::initializer_list<Words>{
             {R"({"source":"setting","kind":"project"})", "Your Projects folder, set in Settings"},
             {R"({"kind":"project","source":"in-place"})", "A project kept where it is"},
             {R"({"kind":"project"})", "A project folder"},
             {R"({"kind":"Project","source":"in-place"})", "A projects folder"},
             {R"({"source":"elsewhere"})", "A projects folder"}})
        EXPECT_EQ(row(c.json).kindWords(), c.words) << c.json;
    // A row with no keys counts as existing and removable, so a place is called gone only when the
    // answer says so.
    auto bare = row("{}");
    EXPECT_TRUE(bare.exists);
    EXPECT_TRUE(bare.removable);
    EXPECT_EQ(bare.source, ProjectLocations::Source::added);
}

TEST(ProjectLocations, AnswersAndActions) {
    auto answer = mustRead<ProjectLocations>(R"({"state":"preview","locations":[{"path":"/a"},7],"projects":["x",1],
        "registry":{"file":"/r.json","entries":[{"path":"/b","state":"new"},{"path":"/c","state":"gone"},{"path":"/d","state":"new"}]}})");
    EXPECT_FALSE(answer.isProblem());
    // The 7 among the locations and the 1 among the projects are skipped without losing their
    // neighbours.
    EXPECT_EQ(answer.locations.size(), 1u);
    EXPECT_EQ(answer.projects, std::vector<std::string>{"x"});
    ASSERT_TRUE(answer.registry);
    // Counts the entries whose state is "new", here /b and /d.
    EXPECT_EQ(answer.registry->fresh(), 2);
    // A state that isn't known, such as "gone", becomes unusable, so it isn't counted as new.
    EXPECT_EQ(answer.registry->entries[1].state, ProjectLocations::RegistryEntry::State::unusable);
    // A registry without its entries is dropped, although its file is given.
    EXPECT_EQ(mustRead<ProjectLocations>(R"({"registry":{"file":"/r"}})").registry, std::nullopt);
    EXPECT_TRUE(mustRead<ProjectLocations>(R"({"state":"failed"})").isProblem());
    // An unknown state counts as a problem just as "failed" does, so an answer that isn't
    // understood doesn't pass for success.
    EXPECT_TRUE(mustRead<ProjectLocations>(R"({"state":"later"})").isProblem());

    test::RecordingHub hub;
    for (auto name : {"project.locations.list", "project.locations.add", "project.locations.remove",
                      "project.locations.import"})
        hub.reply(name, R"({"state":"done"})");
    EXPECT_TRUE(test::runToEnd(projectLocations(hub, std::nullopt)).ok());
    // The flag chooses the kind that is sent: false gives "project" and true gives "folder".
    EXPECT_TRUE(test::runToEnd(addProjectLocation(hub, "/src/api", false, std::nullopt, "C1")).ok());
    EXPECT_TRUE(test::runToEnd(addProjectLocation(hub, "/src", true, "mini", "C2")).ok());
    EXPECT_TRUE(test::runToEnd(removeProjectLocation(hub, "/src", "mini", "C3")).ok());
    // With no file given the key is left out, but dryRun is sent even when false, so the order
    // states whether it is meant to change anything.
    EXPECT_TRUE(test::runToEnd(importRegistry(hub, std::nullopt, false, std::nullopt, "C4")).ok());
    EXPECT_TRUE(test::runToEnd(importRegistry(hub, "/r.json", true, "mini", "C5")).ok());
    EXPECT_EQ(sentActions(hub),
              (std::vector<std::string>{
                  R"(project.locations.list {})",
                  R"(project.locations.add {"path":"/src/api","kind":"project","clientId":"C1"})",
                  R"(project.locations.add {"computer":"mini","path":"/src","kind":"folder","clientId":"C2"})",
                  R"(project.locations.remove {"computer":"mini","path":"/src","clientId":"C3"})",
                  R"(project.locations.import {"dryRun":false,"clientId":"C4"})",
                  R"(project.locations.import {"computer":"mini","file":"/r.json","dryRun":true,"clientId":"C5"})",
              }));
}

}  // namespace
}  // namespace velto::kit
