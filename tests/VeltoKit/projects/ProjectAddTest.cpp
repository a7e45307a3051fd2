/*
 * Checks the path from the add-project form to the order sent and the result shown. Answers and
 * category records are read from JSON first, with wrong types and missing keys mixed in. The
 * actions then run against a recording hub, so the JSON they send and their time limits can be
 * compared as text. The remaining tests drive the form alone: its name rule, its order, its notes
 * and previews, and the blockers it reports before anything is sent.
 */
#include <gtest/gtest.h>

#include "VeltoKit/projects/ProjectAddForm.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;
using Computer = ProjectCategories::Computer;

// Expected when the answer's state isn't recognised and no usable detail came with it. A plain
// "failed" without detail keeps an empty message instead.
const std::string mayOrMayNot = "It may or may not have been added. Look at Projects in a minute.";

TEST(ProjectAddResult, OfAnAnswer) {
    struct Case {
        const char* json;
        ProjectAddResult result;
    };
    // The state picks the result and the detail supplies its words. An unknown state such as
    // "later" counts as failed, with its own detail if it has one. In the last case both values
    // are numbers, so neither is used and the outcome is the same as for "later" with no detail.
    std::vector<Case> cases{
        {R"({"state":"done"})", ProjectAddResult::added("", std::nullopt, "")},
        {R"({"state":"done","project":"Work/api","computer":"mini","detail":"Made it."})",
         ProjectAddResult::added("Work/api", "mini", "Made it.")},
        {R"({"state":"exists","project":"api","detail":"d"})", ProjectAddResult::exists("api", "d")},
        {R"({"state":"failed"})", ProjectAddResult::failed("")},
        {R"({"state":"later"})", ProjectAddResult::failed(mayOrMayNot)},
        {R"({"state":"later","detail":"Queued."})", ProjectAddResult::failed("Queued.")},
        {R"({"state":7,"detail":9})", ProjectAddResult::failed(mayOrMayNot)},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectAddResult::of(mustRead<ProjectAddAnswer>(c.json)), c.result) << c.json;
    // An array is not an answer at all, so reading fails instead of giving a record full of
    // defaults.
    EXPECT_FALSE(velto::test::read<ProjectAddAnswer>(R"(["done"])"));
    EXPECT_EQ(ProjectAddResult::failed("x").label(), "Didn't work");
    EXPECT_EQ(ProjectAddResult::folderGone("m", "/p").label(), "Projects folder is gone");
}

// A refusal arrives as plain words, so the result is worked out from the message, what is known
// about the computer, and the path of a folder that went missing. Only when these agree does it
// become a folder result; otherwise the message is passed on unchanged.
TEST(ProjectAddResult, RefusedAndNoFolder) {
    const std::string said = "There is no projects folder on mini.";
    // The two flags are connected and has a projects folder. The computer that is away has
    // neither, which shows that the connection is judged before the folder.
    const Computer bare{"mini", true, false}, ready{"mini", true, true}, away{"mini", false, false};
    struct Case {
        const char* name;
        std::string message;
        std::optional<Computer> computer;
        std::optional<std::string> missing;
        ProjectAddResult result;
    };
    // The words "no projects folder" must appear in lower case, so "No Projects Folder" stays an
    // ordinary failure. A computer known to have a folder also keeps the message as it came. An
    // empty missing path counts as no path, giving noFolderYet and not folderGone with a blank
    // place.
    std::vector<Case> cases{
        {"no computer", said, std::nullopt, std::nullopt, ProjectAddResult::failed(said)},
        {"not connected", said, away, std::nullopt, ProjectAddResult::notConnected("mini")},
        {"has a folder", said, ready, std::nullopt, ProjectAddResult::failed(said)},
        {"other words", "Disk full.", bare, std::nullopt, ProjectAddResult::failed("Disk full.")},
        {"case counts", "No Projects Folder", bare, std::nullopt, ProjectAddResult::failed("No Projects Folder")},
        {"empty missing path", said, bare, "", ProjectAddResult::noFolderYet("mini")},
        {"missing path", said, bare, "/Users/me/Projects", ProjectAddResult::folderGone("mini", "/Users/me/Projects")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectAddResult::refused(c.message, c.computer, c.missing), c.result) << c.name;
    EXPECT_EQ(ProjectAddResult::noFolder("mini", std::nullopt), ProjectAddResult::noFolderYet("mini"));
}

TEST(ProjectCategories, ReadsEachKeyOnItsOwn) {
    // A value of the wrong type costs only its own key: categories is a string here and reads as
    // an empty list, while the computers are still read.
    auto c = mustRead<ProjectCategories>(R"({"categories":"Work","computers":[
        {"name":"mini","connected":true},{"name":"Mac","connected":true,"projectsFolder":false},
        {"name":"","connected":false,"projectsFolder":true}],"ready":"yes","defaultComputer":"Mac","notice":"Hi"})");
    EXPECT_TRUE(c.categories.empty());
    // Three computers go in and two come out. The one named mini has no projectsFolder key and is
    // dropped, while the one with an empty name is complete and stays.
    ASSERT_EQ(c.computers.size(), 2u);
    EXPECT_FALSE(c.ready);
    EXPECT_EQ(c.notice, "Hi");
    // Asking for no computer finds none, even though the record names Mac as its default. The
    // lookup doesn't fall back, and the next check shows that it is case-sensitive.
    EXPECT_EQ(c.computer(std::nullopt), std::nullopt);
    EXPECT_EQ(c.computer("mac"), std::nullopt);
    EXPECT_EQ(c.computer("Mac")->words(), "connected, no projects folder yet");
    // This computer has a projects folder, but being disconnected is what gets reported.
    EXPECT_EQ(c.computer("")->words(), "not connected");
    // A category needs its project count too, so the entry with only a name is left out.
    auto two = mustRead<ProjectCategories>(R"({"categories":[{"name":"Work","projects":3},{"name":"x"}]})");
    EXPECT_EQ(two.categories, (std::vector<ProjectCategories::Category>{{"Work", 3}}));
    EXPECT_FALSE(velto::test::read<ProjectCategories>("[]"));
}

TEST(ProjectAddActions, SendTheirOrdersWithTheirTimeLimits) {
    test::RecordingHub hub;
    hub.reply("project.categories", "{}");
    // Replies are kept by call name, so this one serves both project.add calls below.
    hub.reply("project.add", R"({"state":"done"})");
    hub.reply("project.folder.make", R"({"state":"done"})");
    EXPECT_TRUE(test::runToEnd(projectCategories(hub)).ok());
    EXPECT_TRUE(test::runToEnd(addProject(hub, NewProject{"api", {}, {}, {}, {}, {}, {}, "C1"})).ok());
    // The fields are given by position, in the same order as the keys in the expected JSON: name,
    // category, kind, what, computer, fromFolder, mode, clientId. Reordering the struct would
    // break this line and the bare one above.
    NewProject full{"api", "Work", ProjectKindChoice::code, "A tool", "mini", "/src/api", BringInMode::copy, "C2"};
    EXPECT_TRUE(test::runToEnd(addProject(hub, full)).ok());
    EXPECT_TRUE(test::runToEnd(makeProjectsFolder(hub, std::nullopt, "C3")).ok());
    EXPECT_TRUE(test::runToEnd(makeProjectsFolder(hub, "mini", "C4")).ok());
    struct Sent {
        std::string text;
        std::optional<double> timeout;
        // Lets the whole list be compared at once, so a missing, extra or reordered call fails the
        // test as well as a wrong one.
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    // A call without a limit stays nullopt, which keeps it distinct from a call with a limit of
    // zero.
    for (const auto& call : hub.calls)
        sent.push_back({call.name + " " + platform::json::text(call.input),
                        call.timeout ? std::optional<double>(call.timeout->count()) : std::nullopt});
    // Fields that aren't set are left out of the JSON, not sent as null. Only project.add carries
    // a limit of its own, 75; making the folder and reading the categories carry none. Key order
    // matters because the input is compared as text.
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {"project.categories {}", std::nullopt},
                        {R"(project.add {"name":"api","clientId":"C1"})", 75.0},
                        {R"(project.add {"name":"api","category":"Work","kind":"code","what":"A tool","computer":"mini","fromFolder":"/src/api","mode":"copy","clientId":"C2"})",
                         75.0},
                        {R"(project.folder.make {"clientId":"C3"})", std::nullopt},
                        {R"(project.folder.make {"computer":"mini","clientId":"C4"})", std::nullopt},
                    }));
}

// The rule returns the first problem it finds, or nullopt when the text may be used. The order of
// its checks therefore decides which message a text with several problems gets.
TEST(ProjectAddForm, NameRule) {
    const std::string sixty(60, 'a');
    std::string combining = std::string(59, 'a') + "e\u0301";  // 60 characters, 61 code points
    struct Case {
        std::string text;
        bool category;
        std::optional<std::string> problem;
    };
    const std::string useName = "Use letters, numbers, spaces, dashes and underscores in the name.";
    const std::string useCategory = "Use letters, numbers, spaces and underscores in the category.";
    // The limits are inclusive: 60 characters pass for a name and 61 don't, and for a category it
    // is 40 and 41. Spaces at the ends are ignored, but a lone newline isn't treated as blank and
    // fails the letters rule. A dash is allowed inside a name, though not first and not in a
    // category, while an underscore may lead. Letters outside ASCII are refused.
    std::vector<Case> cases{
        {"   ", false, "Give the name some letters."},
        {"a/b", false, "A name can't have slashes in it."},
        {"a\\b", true, "A category can't have slashes in it."},
        {"...", true, "A category can't be only dots."},
        {".env", false, "A name can't start with a dot, which would hide the folder."},
        {sixty, false, std::nullopt},
        {sixty + "a", false, "Keep the name under 60 characters."},
        {std::string(41, 'a'), true, "Keep the category under 40 characters."},
        {std::string(40, 'a'), true, std::nullopt},
        {combining, false, useName},  // counted as 60 characters, so it reaches the letters rule
        {"my-app", false, std::nullopt},
        {"my-app", true, useCategory},
        {"-app", false, useName},
        {"caf\u00E9", false, useName},
        {"a.b", false, useName},
        {"a\tb", false, useName},
        {"\n", false, useName},
        {"_notes 2", false, std::nullopt},
        {"  api  ", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectAddForm::problem(c.text, c.category), c.problem) << c.text << (c.category ? " (category)" : "");
    // This text is both too long and has a slash. The slash is reported, so that check must stay
    // ahead of the length check.
    EXPECT_EQ(ProjectAddForm::problem(std::string(61, 'a') + "/", false), "A name can't have slashes in it.");
}

TEST(ProjectAddForm, CanAddAndOrder) {
    struct Case {
        const char* name;
        ProjectAddForm form;
        bool canAdd;
    };
    // Sets just the fields that decide whether the form can be sent and leaves the rest at their
    // defaults.
    auto form = [](std::string name, bool making, std::string newCategory, std::optional<std::string> category) {
        ProjectAddForm f;
        f.name = std::move(name);
        f.makingCategory = making;
        f.newCategory = std::move(newCategory);
        f.category = std::move(category);
        return f;
    };
    // Having no category is fine, but once a new one is being made it must pass the category rule
    // by itself. In the last case the picked "Work" doesn't rescue an empty new category.
    std::vector<Case> cases{
        {"empty name", form("", false, "", std::nullopt), false},
        {"spaces only", form("   ", false, "", std::nullopt), false},
        {"bad name", form("a/b", false, "", std::nullopt), false},
        {"no category picked", form("api", false, "", std::nullopt), true},
        {"new category of spaces", form("api", true, "   ", std::nullopt), false},
        {"bad new category", form("api", true, "my-cat", std::nullopt), false},
        {"new category", form("api", true, " Work ", std::nullopt), true},
        {"new category empty, picked ignored", form("api", true, "", "Work"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.form.canAdd(), c.canAdd) << c.name;

    ProjectAddForm f = form("  api ", true, " Work ", std::nullopt);
    // Each run of spaces, tabs and line breaks becomes one space and the ends are trimmed, so the
    // description goes out as "A small tool" on a single line.
    f.what = " A  small\n\ttool \r\n";
    // The mode means nothing without a folder, so it stays out of the first order and appears in
    // the second, once a folder is set.
    f.mode = BringInMode::copy;
    EXPECT_EQ(platform::json::text(f.order("C1").toJson()),
              R"({"name":"api","category":"Work","what":"A small tool","clientId":"C1"})");
    f.folder = "/src/api";
    f.kind = ProjectKindChoice::research;
    EXPECT_EQ(platform::json::text(f.order("C1").toJson()),
              R"({"name":"api","category":"Work","kind":"research","what":"A small tool","fromFolder":"/src/api","mode":"copy","clientId":"C1"})");
}

TEST(ProjectAddForm, NotesAndPreviews) {
    const std::vector<ProjectCategories::Category> existing{{"Work", 2}};
    ProjectAddForm f;
    EXPECT_EQ(f.newCategoryNote(existing, "mini"), std::nullopt);
    f.makingCategory = true;
    // Matches the existing "Work" despite the trailing space and the lower case. The note repeats
    // the text as typed, only trimmed.
    f.newCategory = "work ";
    EXPECT_EQ(f.newCategoryNote(existing, "mini"), "work is there already: the project goes in it.");
    f.newCategory = "Home";
    EXPECT_EQ(f.newCategoryNote(existing, std::nullopt), "Home is new: it will be made.");
    EXPECT_EQ(f.newCategoryNote(existing, "mini"), "Home is new: it will be made on mini.");
    // A dash breaks the category rule, so there is no note promising a category that can't be
    // made.
    f.newCategory = "a-b";
    EXPECT_EQ(f.newCategoryNote(existing, "mini"), std::nullopt);

    // An untouched form still previews something: "Your project" stands in for the name, dots for
    // the description and "Unsorted" for the category.
    ProjectAddForm fresh;
    EXPECT_EQ(fresh.agentsPreview(),
              "# Your project\n\n## What it is\n\n...\n\n## Commands  ...\n## Rules  ...\n## Keeping this file useful  ...");
    EXPECT_EQ(fresh.startsWith(), "Unsorted / your project, its change history started, one first save.");
    ProjectAddForm code;
    code.kind = ProjectKindChoice::code;
    code.name = " api ";
    EXPECT_TRUE(code.agentsPreview().starts_with("# api\n\n## What it is\n\nA code project.\n\n## Commands"));
    // The description follows the sentence that comes from the kind; it doesn't replace it.
    code.what = "CLI";
    EXPECT_NE(code.agentsPreview().find("A code project. CLI\n"), std::string::npos);

    // With no name typed, the preview says "the folder". Whether the original stays or is used in
    // place depends on the mode.
    ProjectAddForm folder;
    folder.category = "Work";
    folder.folder = "/x";
    folder.mode = BringInMode::copy;
    EXPECT_EQ(folder.startsWith(), "Work / the folder, a copy; the original stays.");
    folder.mode = BringInMode::use;
    folder.name = "x";
    EXPECT_EQ(folder.startsWith(), "Work / x, left where it is.");
}

TEST(ProjectAddForm, ChoosingAFolder) {
    struct Case {
        const char* path;
        const char* typed;
        const char* name;
    };
    // The last part of the path becomes the name only if the name field is blank and that part
    // passes the name rule. So "api" is kept, a lone space is replaced, and ".hidden" leaves the
    // name empty. The folder is set to the full path in each case, trailing slash included.
    for (auto c : std::initializer_list<Case>{{"/Users/me/notes", "", "notes"},
                                              {"/Users/me/notes/", "", "notes"},
                                              {"/Users/me/notes/", " ", "notes"},
                                              {"/Users/me/notes", "api", "api"},
                                              {"/Users/me/.hidden", "", ""},
                                              {"/Users/me/caf\u00E9", "", ""}}) {
        ProjectAddForm f;
        f.name = c.typed;
        f.choose(c.path);
        EXPECT_EQ(f.name, c.name) << c.path;
        EXPECT_EQ(f.folder, c.path);
    }
}

TEST(ProjectAddForm, UpfrontBlockers) {
    auto categories = mustRead<ProjectCategories>(R"({"computers":[
        {"name":"mini","connected":true,"projectsFolder":false},{"name":"air","connected":false,"projectsFolder":true},
        {"name":"studio","connected":true,"projectsFolder":true}],"missingFolder":"/Users/me/Projects"})");
    ProjectAddForm f;
    // Until the categories have arrived nothing is known, so nothing is blocked.
    EXPECT_EQ(f.upfront(std::nullopt), std::nullopt);
    // Three computers are listed, but the form has picked none and the answer names no default.
    EXPECT_EQ(f.upfront(categories), ProjectAddResult::failed("No computer is set up yet. Open Devices to add one."));
    // This computer has a projects folder but isn't connected, and the connection is what blocks.
    f.computer = "air";
    EXPECT_EQ(f.upfront(categories), ProjectAddResult::notConnected("air"));
    f.computer = "studio";
    EXPECT_EQ(f.upfront(categories), std::nullopt);
    f.computer = "mini";
    // The missing path in the answer turns "no folder yet" into "folder is gone"; clearing it
    // below brings the milder result back.
    EXPECT_EQ(f.upfront(categories), ProjectAddResult::folderGone("mini", "/Users/me/Projects"));
    categories.missingFolder.reset();
    EXPECT_EQ(f.upfront(categories), ProjectAddResult::noFolderYet("mini"));
    // Bringing in a folder with the form's default mode needs no projects folder, so the blocker
    // goes away. A copy has to be put somewhere, so switching to copy brings it back.
    f.folder = "/src/x";
    EXPECT_EQ(f.upfront(categories), std::nullopt);
    f.mode = BringInMode::copy;
    EXPECT_EQ(f.upfront(categories), ProjectAddResult::noFolderYet("mini"));
}

}  // namespace
}  // namespace velto::kit
