/*
 * Checks how a project's color, icon and texts travel from raw text to a saved profile. Color text
 * is resolved to a fixed hex, a profile's unusable values fall back to a look derived from the
 * project id, and a draft compares typed text with the saved profile to produce a change. The
 * editor tests then drive that whole path against a fake hub: read the list, open a draft, type,
 * save, and see the reply land in the list. Their coroutines run on a loop the test steps by hand,
 * so a save can be caught halfway.
 */
#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "VeltoKit/projects/ProjectEditor.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/VeltoKit/projects/HeldHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

// Names match whatever their case, and surrounding white space is dropped. A hex needs its # and
// exactly six hex digits, so five, seven or a G yield nothing, and what comes back is upper case.
TEST(ProjectColor, Resolve) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> hex;
    };
    for (const auto& c : std::vector<Case>{{" Teal ", "#12A594"},
                                           {"#12a594", "#12A594"},
                                           {"\n#3e7bfa\t", "#3E7BFA"},
                                           {"gray", "#8B8D98"},
                                           {"GRAY", "#8B8D98"},
                                           {"12A594", std::nullopt},
                                           {"#12A59", std::nullopt},
                                           {"#12A5944", std::nullopt},
                                           {"#12G594", std::nullopt},
                                           {"purple", std::nullopt},
                                           {"", std::nullopt},
                                           {std::nullopt, std::nullopt}}) {
        auto color = ProjectColor::resolve(c.text);
        // The fallback label keeps the failure message printable for the row that has no text at
        // all.
        EXPECT_EQ(color ? std::optional<std::string>(color->hex) : std::nullopt, c.hex) << c.text.value_or("(none)");
    }
    auto teal = *ProjectColor::resolve("teal");
    // Channels are the hex bytes scaled to 0 through 1, so 0x12 gives 18 / 255.
    EXPECT_DOUBLE_EQ(teal.red, 0x12 / 255.0);
    EXPECT_DOUBLE_EQ(teal.blue, 0x94 / 255.0);
    EXPECT_EQ(ProjectColor::defaults().size(), 11u);
}

TEST(ProjectLook, DefaultsAndProfiles) {
    // The default look depends on the project id alone, and these pairs pin it. Changing how an id
    // picks its color or icon would change the look of projects without a profile.
    EXPECT_EQ(ProjectLook::defaultLook("").color.hex, "#30A46C");  // green
    EXPECT_EQ(ProjectLook::defaultLook("").icon, "folder");
    EXPECT_EQ(ProjectLook::defaultLook("abc").color.hex, "#05A2C2");  // cyan
    EXPECT_EQ(ProjectLook::defaultLook("abc").icon, "key");

    ProjectProfile p;
    p.project = "abc";
    p.color = "violet";
    p.icon = "laptopcomputer";
    EXPECT_EQ(p.look().color.hex, "#8E4EC6");
    EXPECT_EQ(p.look().icon, "laptopcomputer");
    // Six characters after the # are not enough if they aren't hex digits, and icon names, unlike
    // color names, must match in case. Each field falls back to the default for "abc", not to the
    // earlier violet or laptop.
    p.color = "#zzzzzz";
    p.icon = "Folder";
    EXPECT_EQ(p.look(), ProjectLook::defaultLook("abc"));
}

TEST(ProjectProfiles, ReadPutAndSave) {
    // Three rows go in and two come out. A color of the wrong type costs only that field, while a
    // row without a project is dropped whole.
    auto list = mustRead<ProjectProfiles>(
        R"({"profiles":[{"project":"b","color":5,"updatedAt":"x"},{"color":"red"},{"project":"d","updatedBy":"me"}]})");
    ASSERT_EQ(list.profiles.size(), 2u);
    EXPECT_EQ(list.profiles[0].color, std::nullopt);
    EXPECT_EQ(list.profiles[0].updatedBy, "");
    EXPECT_TRUE(mustRead<ProjectProfiles>(R"({"profiles":"x"})").profiles.empty());
    EXPECT_TRUE(mustRead<ProjectProfiles>("{}").profiles.empty());

    ProjectProfile changedB{"b", "red", {}, {}, {}, {}, "me"};
    // Putting "b" replaces the row that was read, and new rows go in by project id: b, d becomes
    // a, b, d and then a, b, c, d.
    list.put(changedB);
    list.put(ProjectProfile{"a", {}, {}, {}, {}, {}, ""});
    list.put(ProjectProfile{"c", {}, {}, {}, {}, {}, ""});
    std::vector<std::string> ids;
    for (const auto& p : list.profiles) ids.push_back(p.project);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Lookup hands back a pointer that is null for an unknown project, so check it before use.
    EXPECT_EQ(*list["b"], changedB);
    EXPECT_EQ(list["x"], nullptr);
    EXPECT_EQ(list.look("b").color.hex, "#E5484D");

    test::RecordingHub hub;
    hub.reply("project.profile.list", "{}");
    hub.reply("project.profile.save", R"({"project":"p"})");
    EXPECT_TRUE(test::runToEnd(projectProfiles(hub)).ok());
    EXPECT_TRUE(test::runToEnd(saveProjectProfile(hub, "p", {}, "C1")).ok());
    // A field has two layers. An empty outer one means leave it alone and sends nothing, while a
    // set outer one holding an empty inner one means clear it and sends null.
    ProjectProfileChange clear;
    clear.description = std::optional<std::string>();
    clear.color = std::optional<std::string>("blue");
    EXPECT_TRUE(test::runToEnd(saveProjectProfile(hub, "p", clear, "C2")).ok());
    std::vector<std::string> sent;
    for (const auto& c : hub.calls) sent.push_back(c.name + " " + platform::json::text(c.input));
    // The whole text is compared, so key order counts: changed fields come first, then project,
    // then clientId. The first save has an empty change and carries just the last two.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "project.profile.list {}",
                        R"(project.profile.save {"project":"p","clientId":"C1"})",
                        R"(project.profile.save {"color":"blue","description":null,"project":"p","clientId":"C2"})",
                    }));
    EXPECT_EQ(clear.sortedText(), R"({"color":"blue","description":null})");
}

ProjectProfile savedProfile() { return ProjectProfile{"p", "blue", "folder", "Two words", "Be brief.", {}, "me"}; }

TEST(ProjectDraft, Change) {
    using F = ProjectProfileChange::Field;
    ProjectDraft same("p", savedProfile());
    // White space at the ends is not an edit, so the trimmed text equals the saved one.
    same.description = "  Two words\n";
    EXPECT_FALSE(same.hasChanges());

    // With no saved profile, empty fields count as unchanged. Typed text is trimmed before it goes
    // into the change.
    ProjectDraft fresh("p", std::nullopt);
    EXPECT_FALSE(fresh.hasChanges());
    fresh.color = " blue ";
    EXPECT_EQ(fresh.change().color, F(std::optional<std::string>("blue")));
    EXPECT_EQ(fresh.change().icon, F());

    ProjectDraft emptied("p", savedProfile());
    // Blank text over a saved description means clear it, so the change holds a null there and
    // nothing for the fields that weren't touched.
    emptied.description = " ";
    ProjectProfileChange want;
    want.description = std::optional<std::string>();
    EXPECT_EQ(emptied.change(), want);
}

TEST(ProjectDraft, Problems) {
    const std::string emoji = "\U0001F600";  // two UTF-16 units
    struct Case {
        const char* name;
        std::string color, icon, description, instructions;
        std::optional<std::string> problem;
    };
    const std::string badColor = "Pick a color from the list, or write one like #3E7BFA";
    // Length is counted in UTF-16 units and 280 itself passes: 278 letters plus the emoji make
    // 280, 279 make 281. Counting UTF-8 bytes would refuse the first (282), and counting code
    // points would accept the second (280).
    const std::string tooLong = "Keep the description under 280 characters";
    // An empty line in the middle counts, so "a\n\nb" has three lines, but a closing line feed
    // adds none.
    const std::string tooManyLines = "Keep the description to 2 lines";
    // Only one problem is reported at a time. The last row breaks the color, icon and length rules
    // together and must get the color message.
    std::vector<Case> cases{
        {"lower-case hex", "#3e7bfa", "", "", "", std::nullopt},
        {"five digits", "#3e7bf", "", "", "", badColor},
        {"not in the palette", "mauve", "", "", "", badColor},
        {"icon case", "", "Folder", "", "", "Pick an icon from the list"},
        {"icon", "", "folder", "", "", std::nullopt},
        {"280 units", "", "", std::string(278, 'a') + emoji, "", std::nullopt},
        {"281 units", "", "", std::string(279, 'a') + emoji, "", tooLong},
        {"three lines, empty middle", "", "", "a\n\nb", "", tooManyLines},
        {"trailing line feed", "", "", "a\nb\n", "", std::nullopt},
        {"8,000 units", "", "", "", std::string(8000, 'a'), std::nullopt},
        {"8,001 units", "", "", "", std::string(8001, 'a'), "Keep the instructions under 8,000 characters"},
        {"first rule wins", "mauve", "Folder", std::string(300, 'a'), "", badColor},
    };
    for (const auto& c : cases) {
        ProjectDraft d("p", std::nullopt);
        d.color = c.color;
        d.icon = c.icon;
        d.description = c.description;
        d.instructions = c.instructions;
        EXPECT_EQ(d.problem(), c.problem) << c.name;
    }
    // A preview falls back field by field: the unknown color gives way to the project's default
    // while the valid icon stays.
    ProjectDraft preview("abc", std::nullopt);
    preview.color = "mauve";
    preview.icon = "star";
    EXPECT_EQ(preview.look().color, ProjectLook::defaultLook("abc").color);
    EXPECT_EQ(preview.look().icon, "star");
}

// Everything an editor test needs on one hand-driven loop. The loop is declared first because the
// clock and hub are built from it, and members are destroyed in reverse, so it outlives them. The
// id maker captures this, so a rig must stay where it was built.
struct EditorRig {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1000}};
    std::shared_ptr<test::HeldHub> hub = std::make_shared<test::HeldHub>(loop);
    int made = 0;
    std::shared_ptr<ProjectEditor> editor;

    explicit EditorRig(bool withClient = true) {
        hub->reply("project.profile.list", R"({"profiles":[{"project":"p","color":"blue","description":"Old"}]})");
        // The canned reply says red and "Old" whatever was sent, so results after a save come from
        // this reply.
        hub->reply("project.profile.save", R"({"project":"p","color":"red","description":"Old"})");
        // Change ids count up from ID-1, which lets a test tell a retry from a new attempt.
        editor = ProjectEditor::make(HubReaderContext{loop, clock}, withClient ? hub : nullptr, nullptr,
                                     [this] { return "ID-" + std::to_string(++made); });
    }
    void read() { run(editor->profiles->refresh()); }
    template <class T>
    T runValue(asio::awaitable<T> work) {
        return test::runOnLoop(loop, std::move(work));
    }
    void run(asio::awaitable<void> work) {
        // Wraps work without a result in a coroutine that returns one. The work comes in as a
        // parameter, not a capture, because parameters live in the coroutine's frame while
        // captures would go with the temporary lambda.
        test::runOnLoop(loop, [](asio::awaitable<void> w) -> asio::awaitable<bool> {
            co_await std::move(w);
            co_return true;
        }(std::move(work)));
    }
    // Edits a copy and sets it back, as a form would. A draft must be open already, since the
    // optional is dereferenced unchecked.
    void type(const std::function<void(ProjectDraft&)>& change) {
        ProjectDraft d = *editor->draft();
        change(d);
        editor->setDraft(d);
    }
    std::vector<std::string> saveIds() const {
        std::vector<std::string> out;
        for (const auto& c : hub->callsOf("project.profile.save")) out.push_back(c.input["clientId"].get<std::string>());
        return out;
    }
};

TEST(ProjectEditor, ReaderEditAndSave) {
    EditorRig rig;
    EXPECT_EQ(rig.editor->profiles->wait(), platform::Duration(60));
    // Before the first read no profile is known, so the default look shows.
    EXPECT_EQ(rig.editor->look("p"), ProjectLook::defaultLook("p"));
    rig.read();
    EXPECT_EQ(rig.editor->look("p").color.hex, "#3E7BFA");
    rig.editor->edit("p");
    rig.type([](ProjectDraft& d) { d.color = "red"; });
    // Opening the project that is already being edited keeps what was typed.
    rig.editor->edit("p");
    EXPECT_EQ(rig.editor->draft()->color, "red");
    // The refresh after the save fails, so the list shows what the save put in.
    rig.hub->fail("project.profile.list", HubError::unreachable());
    // An empty result means the save went through. The draft then closes and its change id is
    // forgotten.
    EXPECT_EQ(rig.runValue(rig.editor->save()), std::nullopt);
    EXPECT_EQ(rig.editor->draft(), std::nullopt);
    EXPECT_EQ(rig.editor->profile("p")->color, "red");
    EXPECT_TRUE(rig.editor->changeIDs().empty());
    EXPECT_EQ(platform::json::text(rig.hub->callsOf("project.profile.save").at(0).input),
              R"({"color":"red","project":"p","clientId":"ID-1"})");
    // The refresh runs on after save has returned, so the loop has to drain before the list calls
    // are counted: one from the read, one from here.
    rig.loop.runUntilIdle();
    EXPECT_EQ(rig.hub->callsOf("project.profile.list").size(), 2u);  // the refresh after the save

    // Opening a different project replaces the unsaved draft with one filled from that project's
    // profile.
    rig.editor->edit("q");
    rig.type([](ProjectDraft& d) { d.description = "x"; });
    rig.editor->edit("p");
    EXPECT_EQ(rig.editor->draft()->description, "Old");
}

TEST(ProjectEditor, TwoSavesSendOnce) {
    EditorRig rig;
    rig.read();
    rig.editor->edit("p");
    rig.type([](ProjectDraft& d) { d.color = "red"; });
    rig.hub->hold();
    // The outer optional tells whether the save has finished, the inner one holds its problem.
    std::optional<std::optional<std::string>> first;
    // Both parameters are references, so the rig and the result must outlive the coroutine.
    // Waiting for the result before the test ends ensures that.
    auto saveOnce = [](ProjectEditor& editor, std::optional<std::optional<std::string>>& out) -> asio::awaitable<void> {
        out = co_await editor.save();
    };
    auto task = platform::spawn(rig.loop, saveOnce(*rig.editor, first));
    // Without this wait the second save could run first and be the one that sends.
    rig.loop.runUntil([&] { return rig.editor->saving(); });
    // Returns at once with no problem. The hub is still holding its replies, so waiting for one
    // here would never end.
    EXPECT_EQ(rig.runValue(rig.editor->save()), std::nullopt);
    // Typed meanwhile: the draft stays, now measured against what the hub holds.
    rig.type([](ProjectDraft& d) { d.description = "New"; });
    rig.hub->release();
    rig.loop.runUntil([&] { return first.has_value(); });
    EXPECT_EQ(rig.hub->callsOf("project.profile.save").size(), 1u);
    ASSERT_TRUE(rig.editor->draft());
    // The reply becomes the new baseline: red now equals the saved color, and only "New" against
    // "Old" is left to send.
    EXPECT_EQ(rig.editor->draft()->saved->color, "red");
    ProjectProfileChange left;
    left.description = std::optional<std::string>("New");
    EXPECT_EQ(rig.editor->draft()->change(), left);
    EXPECT_FALSE(rig.editor->saving());
}

TEST(ProjectEditor, FailuresKeepTheDraftAndTheRightId) {
    EditorRig rig;
    rig.read();
    rig.editor->edit("p");
    rig.type([](ProjectDraft& d) { d.color = "red"; });
    // An unreachable hub leaves open whether the change arrived, so the retry repeats ID-1. The
    // refusal is a definite answer to ID-1 and ends its use, so the fourth attempt gets ID-2.
    rig.hub->fail("project.profile.save", HubError::unreachable());
    EXPECT_TRUE(rig.runValue(rig.editor->save()).has_value());
    EXPECT_TRUE(rig.runValue(rig.editor->save()).has_value());
    rig.hub->fail("project.profile.save", HubError::server("Not allowed."));
    EXPECT_EQ(rig.runValue(rig.editor->save()), "Not allowed.");
    rig.hub->fail("project.profile.save", HubError::unreachable());
    rig.runValue(rig.editor->save());
    EXPECT_EQ(rig.saveIds(), (std::vector<std::string>{"ID-1", "ID-1", "ID-1", "ID-2"}));
    EXPECT_EQ(rig.editor->draft()->color, "red");
    EXPECT_TRUE(rig.editor->problem().has_value());

    // A draft that breaks its own rules is stopped before the hub, so the count stays at four.
    rig.type([](ProjectDraft& d) { d.color = "mauve"; });
    EXPECT_EQ(rig.runValue(rig.editor->save()), "Pick a color from the list, or write one like #3E7BFA");
    EXPECT_EQ(rig.saveIds().size(), 4u);

    // With no hub the save reports its problem, keeps the draft and leaves no change id behind.
    EditorRig lonely(false);
    lonely.editor->edit("p");
    lonely.type([](ProjectDraft& d) { d.icon = "star"; });
    EXPECT_EQ(lonely.runValue(lonely.editor->save()), "Not connected to a Velto yet");
    EXPECT_EQ(lonely.editor->problem(), "Not connected to a Velto yet");
    EXPECT_EQ(lonely.editor->draft()->icon, "star");
    EXPECT_TRUE(lonely.editor->changeIDs().empty());
}

TEST(ProjectEditor, NothingToSendClosesAndCancelClears) {
    EditorRig rig;
    rig.read();
    rig.editor->edit("p");
    // Trimmed, this is the saved color, so save closes the draft without calling the hub.
    rig.type([](ProjectDraft& d) { d.color = " blue\n"; });
    EXPECT_EQ(rig.runValue(rig.editor->save()), std::nullopt);
    EXPECT_EQ(rig.editor->draft(), std::nullopt);
    EXPECT_TRUE(rig.hub->callsOf("project.profile.save").empty());
    rig.editor->edit("p");
    // The bad icon leaves both a draft and a problem, and cancel has to clear the two.
    rig.type([](ProjectDraft& d) { d.icon = "nope"; });
    rig.runValue(rig.editor->save());
    rig.editor->cancel();
    EXPECT_EQ(rig.editor->draft(), std::nullopt);
    EXPECT_EQ(rig.editor->problem(), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
