/*
 * Tests the model behind the add-project form, driving it against a hub with scripted answers on a
 * loop that the test turns by hand. A test sets a reply or a failure for an action name, edits the
 * form through the rig, runs the model's task to its end, then compares the form, the result, the
 * problem and the exact requests that went out. Ids come from a counter, so the expected JSON can
 * show when the model keeps a client id and when it takes a fresh one. Replies have to be set
 * before the task that asks for them runs.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "VeltoKit/projects/AddProjectModel.h"
#include "tests/VeltoKit/projects/HeldHub.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

// Covers the three kinds of computer the tests need: mini is connected and has a projects folder,
// air has the folder but is not connected, and studio is connected without a folder. mini is also
// the default, so a plain load chooses it.
const std::string twoComputers = R"({"categories":[{"name":"Work","projects":2}],"computers":[
    {"name":"mini","connected":true,"projectsFolder":true},{"name":"air","connected":false,"projectsFolder":true},
    {"name":"studio","connected":true,"projectsFolder":false}],"defaultComputer":"mini"})";

// Members are destroyed in reverse order, so the loop outlives the hub, whose timer is bound to
// the loop's context, and the model, which was made with that loop.
struct AddRig {
    platform::MainLoop loop;
    std::shared_ptr<test::HeldHub> hub = std::make_shared<test::HeldHub>(loop);
    int made = 0;
    std::shared_ptr<AddProjectModel> model;
    std::vector<AddProjectModel::Field> told;

    explicit AddRig(std::optional<std::string> thisComputer = "mini") {
        hub->reply("project.categories", twoComputers);
        // Each id asked for is one higher than the last. Making the model already takes number 1
        // for its first attempt, which is why a fresh rig's first add sends an id ending in 1.
        model = AddProjectModel::make(loop, hub, std::move(thisComputer), [this] {
            // Room for the 36 characters of a UUID and the closing NUL; the counter is padded to
            // 12 digits to fill the last group.
            char id[37];
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", ++made);
            return std::string(id);
        });
        // Registered after the model is made, so told holds only what happens once the rig is
        // ready.
        model->observe([this](AddProjectModel::Field f) { told.push_back(f); });
    }
    void run(asio::awaitable<void> work) {
        // Wraps a task without a value in one that gives true, so it can go through runOnLoop. The
        // task is passed as a parameter and not captured, because the lambda is a temporary: a
        // parameter lives in the coroutine's own frame, while a capture would be gone once the
        // coroutine resumes later.
        test::runOnLoop(loop, [](asio::awaitable<void> w) -> asio::awaitable<bool> {
            co_await std::move(w);
            co_return true;
        }(std::move(work)));
    }
    // Changes a copy and sets the whole form at once, so the model compares old and new as one
    // value and several changed fields arrive together.
    void edit(const std::function<void(ProjectAddForm&)>& change) {
        ProjectAddForm f = model->form();
        change(f);
        model->setForm(std::move(f));
    }
    // Gives the inputs as JSON text in the order they were sent. The expected strings therefore
    // pin the order of the keys as well as their values.
    std::vector<std::string> sent(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& c : hub->callsOf(name)) out.push_back(platform::json::text(c.input));
        return out;
    }
};

// Does no percent escaping, so a folder called "my app" keeps its raw space here. The test that
// needs %20 builds its address by hand.
std::string fileURL(const std::filesystem::path& p) { return "file://" + p.string(); }

TEST(AddProjectModel, OpensWithAPresetAndSends) {
    struct Case {
        const char* name;
        std::string categories;
        std::string sent;
    };
    std::vector<Case> cases{
        {"Work listed", twoComputers,
         R"({"name":"api","category":"Work","computer":"mini","clientId":"00000000-0000-4000-8000-000000000002"})"},
        {"only work", R"({"categories":[{"name":"work","projects":1}],"computers":[{"name":"mini","connected":true,"projectsFolder":true}]})",
         R"({"name":"api","category":"Work","computer":"mini","clientId":"00000000-0000-4000-8000-000000000002"})"},
    };
    // The second case lists only "work" in lower case. The preset "Work" is matched exactly, so it
    // counts as a category still to be made, and it is sent with the capital it was given.
    for (const auto& c : cases) {
        AddRig rig;
        rig.hub->reply("project.categories", c.categories);
        rig.hub->reply("project.add", R"({"state":"done","project":"Work/api","computer":"mini","detail":"Made."})");
        // The last argument asks for the add to be sent as soon as the form is ready. open only
        // starts that work: showing is already true on return, while the result needs turns of the
        // loop.
        rig.model->open(false, {{"name", "api"}, {"category", "Work"}, {"kind", "code"}}, true);
        EXPECT_TRUE(rig.model->showing());
        rig.loop.runUntil([&] { return rig.model->result().has_value(); });
        EXPECT_EQ(rig.sent("project.add"), std::vector<std::string>{c.sent}) << c.name;
        // The add carries its own timeout, so it goes through the hub's overload with three
        // arguments.
        EXPECT_EQ(rig.hub->callsOf("project.add").at(0).timeout, platform::Duration(75));
        EXPECT_EQ(rig.model->form().makingCategory, c.categories != twoComputers) << c.name;
        EXPECT_EQ(rig.model->headline(*rig.model->result()), "api was added");
        EXPECT_EQ(rig.model->sentence(*rig.model->result()), "Made. It is on mini, and shows on Projects now.");
        // Making the model took id 1, open took 2 for the attempt it sent, and the successful add
        // moved on to 3 for whatever comes next.
        EXPECT_EQ(rig.model->attempt(), "00000000-0000-4000-8000-000000000003");
        EXPECT_FALSE(rig.model->working());
    }
}

TEST(AddProjectModel, PresetFolderOnlyForThisComputer) {
    AddRig rig;
    rig.model->open(true, {{"folder", "/src/tool"}, {"mode", "copy"}}, false);
    // The folder arrives only with the loop's turns, because the model first has to learn which
    // computer is chosen. Here that is the default, mini, which is also this computer, so the
    // folder is taken and the name "tool" comes from its last part.
    rig.loop.runUntil([&] { return rig.model->form().folder.has_value(); });
    EXPECT_TRUE(rig.model->choosingFolder());
    EXPECT_EQ(rig.model->form().folder, "/src/tool");
    EXPECT_EQ(rig.model->form().name, "tool");
    EXPECT_EQ(rig.model->form().mode, BringInMode::copy);

    AddRig other;
    // A preset folder is a path on this computer, mini, so it means nothing once studio is chosen.
    // The mode goes with it: "move" is dropped and the form stays at use.
    other.model->open(true, {{"computer", "studio"}, {"folder", "/src/tool"}, {"mode", "move"}}, false);
    other.loop.runUntil([&] { return other.model->form().computer == std::optional<std::string>("studio"); });
    // Runs on after the computer is set, so a folder applied late would still be seen by the
    // checks below.
    other.loop.runUntilIdle();
    EXPECT_EQ(other.model->form().folder, std::nullopt);
    EXPECT_EQ(other.model->form().mode, BringInMode::use);
}

TEST(AddProjectModel, NothingSentWhenItCantBe) {
    AddRig rig;
    rig.run(rig.model->load());
    rig.run(rig.model->add());  // empty name
    rig.edit([](ProjectAddForm& f) {
        f.name = "api";
        f.computer = "air";
    });
    // air is listed as not connected, so the model answers by itself. The check on project.add
    // below covers this call and the one with the empty name.
    rig.run(rig.model->add());
    EXPECT_EQ(rig.model->result(), ProjectAddResult::notConnected("air"));
    EXPECT_EQ(rig.model->headline(*rig.model->result()), "air isn't connected");
    EXPECT_TRUE(rig.hub->callsOf("project.add").empty());

    AddRig busy;
    busy.run(busy.model->load());
    busy.edit([](ProjectAddForm& f) {
        f.name = "api";
        f.computer = "studio";
        f.folder = "/src/api";
    });
    busy.hub->reply("project.folder.make", R"({"state":"done"})");
    busy.hub->reply("project.add", R"({"state":"done"})");
    // Held only after the load and the edits, so that the folder request is the one left waiting.
    busy.hub->hold();
    auto making = platform::spawn(busy.loop, busy.model->makeFolder());
    // The folder task has to be under way before the next calls, or they would not find the model
    // busy.
    busy.loop.runUntil([&] { return busy.model->working(); });
    // Both calls must return at once while the model is working. If either went on to the hub, it
    // would stop at the held gate and this run would never end.
    busy.run(busy.model->add());
    busy.run(busy.model->makeFolder());
    EXPECT_TRUE(busy.model->working());
    busy.hub->release();
    busy.loop.runUntil([&] { return making.done(); });
    EXPECT_FALSE(busy.model->working());
    // A held call is recorded only when it is let through, so the counts are taken after the
    // release. They show that the second makeFolder and the add were dropped and not queued.
    EXPECT_EQ(busy.hub->callsOf("project.folder.make").size(), 1u);
    EXPECT_TRUE(busy.hub->callsOf("project.add").empty());
    // The last listing still says studio has no projects folder, yet the add is sent: only a
    // missing connection stops it beforehand, and the folder is left for the hub to judge.
    busy.run(busy.model->add());
    EXPECT_EQ(busy.hub->callsOf("project.add").size(), 1u);
}

TEST(AddProjectModel, SameClientIdUntilAdded) {
    AddRig rig;
    rig.run(rig.model->load());
    rig.edit([](ProjectAddForm& f) { f.name = "api"; });
    // "exists" is an answer but not an add, so the id stays for the next try.
    rig.hub->reply("project.add", R"({"state":"exists","project":"Work/api"})");
    rig.run(rig.model->add());
    // The reply names Work/api, but this test never chose a category on the form, so the headline
    // mentions none.
    EXPECT_EQ(rig.model->headline(*rig.model->result()), "api already exists");
    rig.hub->fail("project.add", HubError::unreachable());
    rig.run(rig.model->add());
    EXPECT_EQ(rig.model->result(), ProjectAddResult::failed("Velto couldn't add that project, so try again."));
    EXPECT_EQ(rig.model->failure()->words, "Velto couldn't add that project, so try again.");
    rig.hub->reply("project.add", R"({"state":"done"})");
    rig.run(rig.model->add());
    // The third send got "done", which used up id 1, so this fourth one goes out with id 2.
    rig.run(rig.model->add());
    std::vector<std::string> ids;
    for (const auto& c : rig.hub->callsOf("project.add")) ids.push_back(c.input["clientId"].get<std::string>());
    EXPECT_EQ(ids, (std::vector<std::string>{"00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000001",
                                             "00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002"}));
}

TEST(AddProjectModel, ARefusalIsExplainedByTheReload) {
    struct Case {
        const char* name;
        std::string reload;
        std::string refusal;
        ProjectAddResult result;
    };
    // Says that there is no folder but names none that was lost. The variant below adds
    // missingFolder, and that alone turns the result from noFolderYet into folderGone.
    const std::string noFolder = R"({"computers":[{"name":"studio","connected":true,"projectsFolder":false}]})";
    const std::string gone =
        R"({"computers":[{"name":"studio","connected":true,"projectsFolder":false}],"missingFolder":"/Users/me/Projects"})";
    std::vector<Case> cases{
        {"no folder", noFolder, "There is no projects folder on studio.", ProjectAddResult::noFolderYet("studio")},
        {"folder gone", gone, "There is no projects folder on studio.",
         ProjectAddResult::folderGone("studio", "/Users/me/Projects")},
        {"other words", noFolder, "The disk is full.", ProjectAddResult::failed("The disk is full.")},
    };
    // The result depends on both the refusal and the reload. With the same reload, a refusal about
    // the projects folder becomes noFolderYet, while "The disk is full." is shown as it came.
    for (const auto& c : cases) {
        AddRig rig;
        rig.run(rig.model->load());
        rig.edit([](ProjectAddForm& f) {
            f.name = "api";
            f.computer = "mini";
        });
        // The list now says mini is connected and has its folder, so the model sees no reason to
        // hold the add back and the refusal comes from the hub.
        rig.hub->reply("project.categories",
                       R"({"computers":[{"name":"mini","connected":true,"projectsFolder":true}]})");
        rig.run(rig.model->load());
        // The hub learnt otherwise in the meantime: the reload after the refusal tells.
        rig.hub->fail("project.add", HubError::server(c.refusal));
        // Set after the second load, so only the load that follows the refusal sees it. The
        // refusal's words go on naming studio while the form and the reload say mini, so the
        // result takes its computer from the form.
        rig.hub->reply("project.categories", std::string(c.reload).replace(c.reload.find("studio"), 6, "mini"));
        rig.run(rig.model->add());
        ProjectAddResult want = c.result;
        // Results of the failed kind carry no computer and are compared as they are.
        if (want.computer) want.computer = "mini";
        EXPECT_EQ(rig.model->result(), want) << c.name;
        EXPECT_TRUE(rig.model->failure().has_value());
    }
}

TEST(AddProjectModel, CouldNotListIsSetAndClearedAlone) {
    AddRig rig;
    rig.hub->fail("project.categories", HubError::unreachable());
    rig.run(rig.model->load());
    EXPECT_EQ(rig.model->problem(), std::string(AddProjectModel::couldNotList));
    EXPECT_EQ(rig.model->form().computer, std::nullopt);
    rig.hub->reply("project.categories", twoComputers);
    rig.run(rig.model->load());
    EXPECT_EQ(rig.model->problem(), std::nullopt);
    EXPECT_EQ(rig.model->form().computer, "mini");

    // This problem did not come from loading. A load that fails must not write over it, and one
    // that succeeds must not clear it; a load clears only its own sentence.
    rig.model->picked(AddProjectModel::PickerError{"The picker broke."});
    rig.hub->fail("project.categories", HubError::unreachable());
    rig.run(rig.model->load());
    EXPECT_EQ(rig.model->problem(), "The picker broke.");
    rig.hub->reply("project.categories", twoComputers);
    rig.run(rig.model->load());
    EXPECT_EQ(rig.model->problem(), "The picker broke.");

    // The chosen computer left the list: the hub's default, else the first listed.
    rig.edit([](ProjectAddForm& f) { f.computer = "gone"; });
    rig.run(rig.model->load());
    EXPECT_EQ(rig.model->form().computer, "mini");
    // This list has no defaultComputer, so the choice falls to the first entry, air.
    rig.hub->reply("project.categories", R"({"computers":[{"name":"air","connected":true,"projectsFolder":true}]})");
    rig.edit([](ProjectAddForm& f) { f.computer = "gone"; });
    rig.run(rig.model->load());
    EXPECT_EQ(rig.model->form().computer, "air");
}

TEST(AddProjectModel, DropTakesOnlyAFolderOfThisComputer) {
    test::TempDir dir;
    const auto folder = dir.path() / "my app";
    const auto second = dir.path() / "second";
    // Real folders and a real file, because the address alone does not tell notes.txt from a
    // folder.
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(second);
    const auto file = dir.path() / "notes.txt";
    std::ofstream(file) << "x";
    const std::string notAFolder(AddProjectModel::notAFolder);
    struct Case {
        const char* name;
        std::optional<std::string> computer;
        std::vector<std::string> urls;
        bool taken;
        std::optional<std::string> problem;
    };
    std::string escaped = "file://" + (dir.path() / "my%20app").string();
    // Drops on mini that hold no local folder set the problem sentence. A drop while studio is
    // chosen, or one with no addresses, is turned down without a word, so problem stays empty
    // there.
    std::vector<Case> cases{
        {"file", "mini", {fileURL(file)}, false, notAFolder},
        {"folder, escaped", "mini", {escaped}, true, std::nullopt},
        {"two folders", "mini", {fileURL(second), fileURL(folder)}, true, std::nullopt},
        {"https", "mini", {"https://host" + folder.string()}, false, notAFolder},
        {"another computer", "studio", {fileURL(folder)}, false, std::nullopt},
        {"nothing", "mini", {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        AddRig rig;
        // No load is run, so the computer has to be set by hand before a drop can be judged.
        rig.edit([&](ProjectAddForm& f) { f.computer = c.computer; });
        EXPECT_EQ(rig.model->drop(c.urls), c.taken) << c.name;
        EXPECT_EQ(rig.model->problem(), c.problem) << c.name;
        EXPECT_EQ(rig.model->form().folder.has_value(), c.taken) << c.name;
    }
    AddRig rig;
    rig.edit([&](ProjectAddForm& f) { f.computer = "mini"; });
    EXPECT_TRUE(rig.model->drop({escaped}));
    // The stored folder is the decoded path, with %20 turned back into a space, and the name is
    // taken from its last part.
    EXPECT_EQ(rig.model->form().folder, folder.string());
    EXPECT_EQ(rig.model->form().name, "my app");

    AddRig picking;
    picking.model->picked(fileURL(folder));
    EXPECT_EQ(picking.model->form().folder, std::nullopt);  // no computer chosen yet
    picking.edit([&](ProjectAddForm& f) { f.computer = "mini"; });
    picking.model->picked(std::string("https://host/etc"));
    EXPECT_EQ(picking.model->form().folder, std::nullopt);
    picking.model->picked(fileURL(second));
    EXPECT_EQ(picking.model->form().folder, second.string());
}

// An escape that isn't two hex digits stays as written; one that makes a NUL byte is no path.
TEST(AddProjectModel, FileAddressPathReadsEscapes) {
    // In the second case the scheme matches in either case, localhost counts as no host, %2f
    // becomes a slash, and the query and fragment are cut off. In "a%%41" the first percent sign
    // is followed by "%4", which is not hex, so it stays; reading goes on at the next one, and %41
    // gives "A".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"file:///Users/ann/my%20app", "/Users/ann/my app"},
        {"FILE://localhost/a%2fb%C3%A9?x=1#top", "/a/b\xC3\xA9"},
        {"file:///a%zz%4", "/a%zz%4"},
        {"file:///a%", "/a%"},
        {"file:///a%2", "/a%2"},
        {"file:///a%%41", "/a%A"},
        {"file:///a%00b", std::nullopt},
        {"file://mini/a", std::nullopt},
        {"file:a", std::nullopt},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(AddProjectModel::fileURLPath(url), path) << url;
}

TEST(AddProjectModel, MakeFolderKeepsItsIdUntilTheHubSurelyKnows) {
    AddRig rig;
    rig.run(rig.model->load());
    rig.edit([](ProjectAddForm& f) { f.computer = "studio"; });
    // An unreachable hub leaves it open whether the request arrived, so the next try repeats id 2
    // and not a new one.
    rig.hub->fail("project.folder.make", HubError::unreachable());
    rig.run(rig.model->makeFolder());
    EXPECT_EQ(rig.model->result(), ProjectAddResult::failed("Velto couldn't make that folder, so try again."));
    rig.hub->fail("project.folder.make", HubError::notJoined());
    rig.run(rig.model->makeFolder());
    // A reply that says "failed" is still an answer, so it uses up id 3 and the last try goes out
    // with 4. Its detail, "No disk.", is kept in failure() but not in the result.
    rig.hub->reply("project.folder.make", R"({"state":"failed","detail":"No disk."})");
    rig.run(rig.model->makeFolder());
    EXPECT_EQ(rig.model->failure(), (PlainProblem{"Velto couldn't make that folder, so try again.", "No disk.", {}}));
    EXPECT_EQ(rig.model->result(), ProjectAddResult::failed("Velto couldn't make that folder, so try again."));
    rig.hub->reply("project.folder.make", R"({"state":"done"})");
    rig.run(rig.model->makeFolder());
    // A folder that was made has no result of its own; success clears the failure left by the try
    // before.
    EXPECT_EQ(rig.model->result(), std::nullopt);
    EXPECT_FALSE(rig.model->working());
    std::vector<std::string> sent = rig.sent("project.folder.make");
    // attempt 1 took id 1; the unreachable call keeps id 2, a never-got-it one drops it, then a fresh one.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        R"({"computer":"studio","clientId":"00000000-0000-4000-8000-000000000002"})",
                        R"({"computer":"studio","clientId":"00000000-0000-4000-8000-000000000002"})",
                        R"({"computer":"studio","clientId":"00000000-0000-4000-8000-000000000003"})",
                        R"({"computer":"studio","clientId":"00000000-0000-4000-8000-000000000004"})",
                    }));
}

TEST(AddProjectModel, Headlines) {
    AddRig rig;
    rig.edit([](ProjectAddForm& f) {
        // The spaces around the name must not show in the headline.
        f.name = " api ";
        f.category = "Work";
    });
    EXPECT_EQ(rig.model->headline(ProjectAddResult::exists("Work/api", "")), "api already exists in Work");
    // A project path with no parts gives the same words, since the form can supply both the name
    // and the category.
    EXPECT_EQ(rig.model->headline(ProjectAddResult::exists("//", "")), "api already exists in Work");
    EXPECT_EQ(rig.model->headline(ProjectAddResult::noFolderYet("mini")), "Pick a projects folder first.");
    EXPECT_EQ(rig.model->sentence(ProjectAddResult::noFolderYet("mini")),
              "Velto needs one folder on a computer to keep your projects in. Nothing is chosen on mini.");
    // Without a computer name the sentence falls back to "your computer".
    EXPECT_EQ(rig.model->sentence(ProjectAddResult::added("api", std::nullopt, "Done.")),
              "Done. It is on your computer, and shows on Projects now.");
    EXPECT_EQ(rig.model->headline(ProjectAddResult::folderGone("mini", "/p")), "Your projects folder is gone");
    EXPECT_EQ(rig.model->sentence(ProjectAddResult::folderGone("mini", "/p")),
              "Your projects folder, /p, is gone. Velto tried to make it again by itself and couldn't. Try again, or "
              "pick another folder. Nothing else changed.");
    EXPECT_EQ(rig.model->sentence(ProjectAddResult::notConnected("air")),
              "air has the projects folder but isn't connected, so a project can't be added right now.");
}

TEST(AddProjectModel, ToldOnlyOfChangesAndTasksDontOutliveIt) {
    AddRig rig;
    // A new model is not showing and has an empty form, so both calls set what is already there
    // and nobody is told.
    rig.model->setShowing(false);
    rig.model->setForm(ProjectAddForm());
    EXPECT_TRUE(rig.told.empty());
    // Setting the hub is told even when it is the one the model was made with.
    rig.model->setApi(rig.hub);
    EXPECT_EQ(rig.told, std::vector<AddProjectModel::Field>{AddProjectModel::Field::api});
    bool rebuilt = false;
    // Only the form is read while tracking, so a change of showing must not call back, and neither
    // must setting an equal form. The callback waits for the first real change, the new name.
    auto tracking = platform::Tracking::run([&] { (void)rig.model->form(); }, [&] { rebuilt = true; });
    rig.model->setShowing(true);
    rig.model->setForm(ProjectAddForm());
    EXPECT_FALSE(rebuilt);
    rig.edit([](ProjectAddForm& f) { f.name = "a"; });
    EXPECT_TRUE(rebuilt);

    // A model dropped while its tasks wait to run is not touched by them.
    auto weak = std::weak_ptr<AddProjectModel>(rig.model);
    rig.model->open(false, {}, true);
    rig.model->another();
    // The rig holds the only lasting reference. That weak has expired at once shows that the tasks
    // queued by open and another don't keep the model alive.
    rig.model.reset();
    EXPECT_TRUE(weak.expired());
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.hub->callsOf("project.categories").empty());
}

}  // namespace
}  // namespace velto::kit
