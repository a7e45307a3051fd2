/*
 * Covers what is sent to the hub when tasks are read, listed, added, changed or started, and how
 * the replies are taken. A change is first checked on its own as JSON, then as part of a whole
 * call through the recording hub. Comparisons are made on the dumped text, so field order and
 * left-out fields count as much as values. Replies must be registered before an action runs,
 * because the action is driven to its end on the loop.
 */
#include "VeltoKit/inbox/TaskChange.h"

#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/JsonWrite.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// Starts from an empty ordered object, so the text shows exactly the fields the change wrote, in
// the order it wrote them.
std::string written(const TaskChange& change) {
    auto out = platform::json::Ordered::object();
    change.writeInto(out);
    return out.dump();
}

TEST(TaskChange, LeftOutKeepsAndNullClears) {
    TaskChange clearNote;
    // The field is an optional inside an optional. The outer one says whether the field is
    // touched, the inner one whether it gets a value or null. This sets the outer and leaves the
    // inner empty, which writes null; assigning std::nullopt would leave the note out.
    clearNote.note = std::optional<std::string>();
    TaskChange dueAlone;
    dueAlone.due = std::optional<std::string>("2025-03-07");
    TaskChange all;
    all.title = "T";
    all.note = std::optional<std::string>("n");
    all.owner = "codex";
    all.project = std::optional<std::string>();
    all.part = std::optional<std::string>("p");
    all.planItem = std::optional<std::string>();
    // "Done" with a capital is no known state, yet it is written back letter for letter.
    all.state = TaskShown::fromRaw("Done");
    all.due = std::optional<std::string>();
    struct Case {
        TaskChange change;
        const char* json;
    };
    const Case cases[] = {
        {clearNote, R"({"note":null})"},
        {dueAlone, R"({"due":"2025-03-07"})"},
        {TaskChange{}, "{}"},
        {all, R"({"title":"T","note":"n","owner":"codex","project":null,"part":"p","planItem":null,"state":"Done","due":null})"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.change), c.json);
}

struct TaskRig {
    platform::MainLoop loop;
    test::RecordingHub hub;
    // Gives the first call of that name only, and at() throws if there was none, so a missing call
    // fails the test.
    std::string sent(const std::string& name) { return hub.callsOf(name).at(0).input.dump(); }
};

TEST(TaskChange, ActionsSendTheirInputs) {
    TaskRig rig;
    const char* one = R"({"id":"t1","title":"Do it"})";
    // One task serves as the reply to all four actions, since they are checked mainly for what
    // they send.
    for (const char* name : {"task.read", "task.add", "task.update", "task.start"}) rig.hub.reply(name, one);

    TaskChange title;
    title.title = "New";
    ASSERT_TRUE(test::runOnLoop(rig.loop, updateTask(rig.hub, "t1", title, "c1")));
    // The changed fields stand between the task id and the client id, and nothing is sent for the
    // untouched ones.
    EXPECT_EQ(rig.sent("task.update"), R"({"taskId":"t1","title":"New","clientId":"c1"})");

    NewTask partOnly;
    partOnly.title = "A";
    // A part means nothing without its project, so it is left out of the call below. The owner was
    // never set and goes out as "you".
    partOnly.part = "p";
    ASSERT_TRUE(test::runOnLoop(rig.loop, addTask(rig.hub, partOnly, "c2")));
    EXPECT_EQ(rig.sent("task.add"), R"({"title":"A","owner":"you","clientId":"c2"})");
    NewTask withProject = partOnly;
    // With a project given, the same part is sent too.
    withProject.project = "web";
    withProject.chatID = "ch";
    withProject.due = "2025-03-07";
    ASSERT_TRUE(test::runOnLoop(rig.loop, addTask(rig.hub, withProject, "c3")));
    // Index 1, because the first add is still recorded on this rig.
    EXPECT_EQ(rig.hub.callsOf("task.add").at(1).input.dump(),
              R"({"title":"A","owner":"you","project":"web","part":"p","chatId":"ch","due":"2025-03-07","clientId":"c3"})");

    // The missing third argument leaves its field out of the call altogether, not as null.
    ASSERT_TRUE(test::runOnLoop(rig.loop, startTask(rig.hub, "t1", std::nullopt, "c4")));
    EXPECT_EQ(rig.sent("task.start"), R"({"taskId":"t1","clientId":"c4"})");
    const auto read = test::runOnLoop(rig.loop, task(rig.hub, "t1"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "Do it");
    EXPECT_EQ(rig.sent("task.read"), R"({"taskId":"t1"})");
}

TEST(TaskChange, TheListDropsWhatDoesntReadAndRefusesANonList) {
    struct Case {
        const char* reply;
        std::optional<std::vector<std::string>> ids;
    };
    // An entry is dropped when it isn't an object or lacks a title, so "b" and 7 go. "c" stays,
    // because odd values in its lesser fields don't spoil it. A reply that is no array fails the
    // whole call, which keeps it apart from a list that is truly empty.
    const Case cases[] = {
        {R"([{"id":"a","title":"A"},{"id":"b"},7,{"id":"c","title":"C","blocked":{"x":1},"rounds":"3"}])",
         std::vector<std::string>{"a", "c"}},
        {"[]", std::vector<std::string>{}},
        {"<html><body>200 OK</body></html>", std::nullopt},
        {R"({"tasks":[]})", std::nullopt},
    };
    for (const Case& c : cases) {
        TaskRig rig;
        rig.hub.reply("task.list", c.reply);
        const auto list = test::runOnLoop(rig.loop, tasks(rig.hub));
        ASSERT_EQ(list.ok(), c.ids.has_value()) << c.reply;
        // The refused replies have no list to look into.
        if (!list) continue;
        std::vector<std::string> ids;
        for (const auto& t : *list) ids.push_back(t.id);
        EXPECT_EQ(ids, *c.ids);
        EXPECT_EQ(rig.sent("task.list"), "{}");
    }
}

}  // namespace
}  // namespace velto::kit
