/*
 * Checks how unsent messages, drafts and their saving behave together. The outbox and draft tests
 * build plain values with the helpers below, apply one operation and compare the outcome as client
 * ids, texts or photo ids. The taking-back test joins the two sides: a message leaves the outbox
 * while its words and its group return to the state passed in by reference. The save tests run
 * coroutines on a main loop against an in-memory store that can fail or hold a save, which makes
 * the order of overlapping saves visible.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"
#include "tests/fakes/MemoryUnsentStore.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/Outbox.h"
#include "VeltoKit/chat/UnsentStore.h"

using namespace velto::kit;
using velto::kit::test::message;
using velto::platform::Date;
using velto::platform::MainLoop;
using velto::platform::SharedTask;
using Stage = OutgoingMessage::Stage;

namespace {

Attachment attachment(std::string id) {
    Attachment a;
    a.id = std::move(id);
    return a;
}

// Marks the message as offered because land passes over one that is neither offered nor
// unconfirmed. The stage keeps its default, which the mark test expects to be sending. Tests that
// need another state change the field afterwards.
OutgoingMessage outgoing(std::string clientId, Route route, std::string text, std::vector<std::string> attached = {}) {
    OutgoingMessage m{.clientId = std::move(clientId), .route = std::move(route), .text = std::move(text)};
    for (auto& id : attached) m.attachments.push_back(attachment(id));
    m.offered = true;
    return m;
}

Message shown(std::string chat, std::string text, std::vector<std::string> attached = {},
              Message::Role role = Message::Role::you) {
    Message m = message("h" + text, std::move(chat), std::move(text));
    // The role defaults to the user's own, since a bot's message with the same words must land
    // nothing.
    m.role = role;
    for (auto& id : attached) m.attachments.push_back(attachment(id));
    return m;
}

DraftPhoto photo(std::string id) { return DraftPhoto{std::move(id), "jpeg of " + id, 4, 3}; }

// Adds "+" to the id of a landed message, so one comparison covers order, removal and landing at
// once: "1+", "2" means both are still in the box and the first has landed.
std::vector<std::string> clientIds(const Outbox& box) {
    std::vector<std::string> out;
    for (const auto& m : box.messages) out.push_back(m.clientId + (m.landed ? "+" : ""));
    return out;
}

// A points at an existing chat and B at a chat still to be started with a bot. Words shown in chat
// "a" can therefore never match a message on B.
const Route A = Route::chat("a");
const Route B = Route::new_(BotID::codex());

TEST(OutboxTest, RoutesEachOnceInTheOrderOfTheirFirstMessage) {
    Outbox box{{outgoing("1", A, "x"), outgoing("2", B, "y"), outgoing("3", A, "z")}};
    // Message 3 is on A again and adds nothing, so three messages give two routes, A first because
    // message 1 comes before message 2.
    EXPECT_EQ(box.routes(), (std::vector<Route>{A, B}));
    EXPECT_TRUE(Outbox{}.routes().empty());
}

TEST(OutboxTest, NotSentMarksUnconfirmedForGoodAndOnlyOnItsRoute) {
    Outbox box{{outgoing("1", A, "x"), outgoing("2", B, "y"), outgoing("3", A, "z")}};
    box.mark(Stage::notSent, A);
    // Going back to sending resets the stage but not the unconfirmed flag: once a message was
    // marked not sent, it stays unconfirmed.
    box.mark(Stage::sending, A);
    for (const auto& m : box.messages) {
        SCOPED_TRACE(m.clientId);
        const bool onA = m.route == A;
        EXPECT_EQ(m.stage, Stage::sending);
        // Message 2 on B was never marked, so its flag must still be false although its stage
        // equals that of the other two.
        EXPECT_EQ(m.unconfirmed, onA);
    }
    // Now the other direction: marking B must leave the messages on A in the sending stage.
    box.mark(Stage::notSent, B);
    EXPECT_EQ(box.messages[1].stage, Stage::notSent);
    EXPECT_EQ(box.messages[0].stage, Stage::sending);
}

TEST(OutboxTest, AShownMessageLandsTheFirstExactMatchInItsChat) {
    struct Case {
        const char* name;
        Message hubMessage;
        std::optional<std::string> lands;  // the client id
        std::vector<std::string> after;
    };
    // 1 and 2 are the same words in chat a; 3 has photos a1, a2; 4 waits on a new chat's route; 5 was
    // never offered to the hub, 6 neither but it was unconfirmed from an earlier run.
    Outbox start{{outgoing("1", A, "hello"), outgoing("2", A, "hello"), outgoing("3", A, "pics", {"a1", "a2"}),
                  outgoing("4", B, "hello"), outgoing("5", A, "ok"), outgoing("6", A, "sure")}};
    // Indexes are one below the client ids: messages[4] is "5" and messages[5] is "6". Both lose
    // the offered flag, and the next line makes "6" eligible again through the unconfirmed one.
    start.messages[4].offered = start.messages[5].offered = false;
    start.messages[5].unconfirmed = true;
    const std::vector<Case> cases = {
        {"same words land front first", shown("a", "hello"), "1", {"1+", "2", "3", "4", "5", "6"}},
        {"a bot's message lands nothing", shown("a", "hello", {}, Message::Role::bot), std::nullopt, {"1", "2", "3", "4", "5", "6"}},
        {"a trailing blank lands nothing", shown("a", "hello "), std::nullopt, {"1", "2", "3", "4", "5", "6"}},
        {"another chat lands nothing", shown("b", "hello"), std::nullopt, {"1", "2", "3", "4", "5", "6"}},
        {"attachments in their order", shown("a", "pics", {"a1", "a2"}), "3", {"1", "2", "3+", "4", "5", "6"}},
        {"attachments turned round", shown("a", "pics", {"a2", "a1"}), std::nullopt, {"1", "2", "3", "4", "5", "6"}},
        {"fewer attachments", shown("a", "pics", {"a1"}), std::nullopt, {"1", "2", "3", "4", "5", "6"}},
        {"an unoffered ok lands nothing", shown("a", "ok"), std::nullopt, {"1", "2", "3", "4", "5", "6"}},
        {"an unconfirmed one lands", shown("a", "sure"), "6", {"1", "2", "3", "4", "5", "6+"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Landing changes the box, so each case works on its own copy of the start state.
        Outbox box = start;
        auto landed = box.land(c.hubMessage);
        EXPECT_EQ(landed ? std::optional(landed->clientId) : std::nullopt, c.lands);
        // The returned message already carries the landed flag, as does the one left in the box.
        if (landed) EXPECT_TRUE(landed->landed);
        EXPECT_EQ(clientIds(box), c.after);
    }

    Outbox box = start;
    // A landed message is passed over by the next search. The first "hello" takes 1, the second
    // takes 2, and the third finds nothing, because 4 has the same words but waits on B.
    box.land(shown("a", "hello"));
    box.land(shown("a", "hello"));
    EXPECT_EQ(clientIds(box), (std::vector<std::string>{"1+", "2+", "3", "4", "5", "6"}));
    EXPECT_FALSE(box.land(shown("a", "hello")));
    EXPECT_FALSE(Outbox{}.land(shown("a", "hello")));
}

TEST(OutboxTest, RemoveTakesEveryMessageWithTheClientId) {
    // Client id "1" appears twice, on both sides of "2", so a removal that stopped at the first
    // match would leave the last message behind.
    Outbox box{{outgoing("1", A, "x"), outgoing("2", B, "y"), outgoing("1", A, "again")}};
    box.remove("1");
    EXPECT_EQ(clientIds(box), (std::vector<std::string>{"2"}));
    box.remove("nobody");
    EXPECT_EQ(clientIds(box), (std::vector<std::string>{"2"}));
}

TEST(DraftTest, EmptySendableAndWords) {
    struct Case {
        const char* name;
        Draft draft;
        bool isEmpty, canSend;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"nothing", Draft{}, true, false, ""},
        {"three blanks", Draft{"   ", {}}, false, false, ""},
        {"blanks and a line feed around words", Draft{" \n hi there\u00a0\n", {}}, false, true, "hi there"},
        {"a photo alone", Draft{"", {photo("p")}}, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.draft.isEmpty(), c.isEmpty);
        EXPECT_EQ(c.draft.canSend(), c.canSend);
        EXPECT_EQ(c.draft.words(), c.words);
    }
    // Photos are their ids.
    EXPECT_EQ((Draft{"t", {DraftPhoto{"p", "one", 1, 1}}}), (Draft{"t", {DraftPhoto{"p", "other", 9, 9}}}));
}

TEST(DraftTest, TakeBackPutsTheMessageFirst) {
    struct Case {
        const char* name;
        Draft draft;
        std::string text;
        std::vector<DraftPhoto> photos;
        std::string wantText;
        std::vector<std::string> wantPhotos;
    };
    // The given text goes before the draft with one line feed between, unless one side has nothing
    // to add. A draft of blanks gives way entirely, and a draft whose trimmed words equal the text
    // stays as typed, blanks included. For photos, p1, p2 given to a draft with p2, p3 yield p1,
    // p2, p3: the shared id appears once, at its place in the given list.
    const std::vector<Case> cases = {
        {"blanks and line feeds are replaced", Draft{" \n \n", {}}, "hello", {}, "hello", {}},
        {"the same words stay", Draft{" hello ", {}}, "hello", {}, " hello ", {}},
        {"other words go before", Draft{"a", {}}, "b", {}, "b\na", {}},
        {"untrimmed draft kept after", Draft{"a \n", {}}, "b", {}, "b\na \n", {}},
        {"nothing given keeps the text", Draft{"a", {}}, "", {}, "a", {}},
        {"photos given first, own ones after", Draft{"", {photo("p2"), photo("p3")}}, "", {photo("p1"), photo("p2")},
         "", {"p1", "p2", "p3"}},
        {"no limit of photos", Draft{"", {photo("d1"), photo("d2"), photo("d3")}}, "",
         {photo("g1"), photo("g2"), photo("g3"), photo("g4")}, "", {"g1", "g2", "g3", "g4", "d1", "d2", "d3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Draft d = c.draft;
        d.takeBack(c.text, c.photos);
        EXPECT_EQ(d.text, c.wantText);
        std::vector<std::string> ids;
        for (const auto& p : d.photos) ids.push_back(p.id);
        EXPECT_EQ(ids, c.wantPhotos);
    }
    // p2 comes from the given list, with its bytes.
    Draft d{"", {DraftPhoto{"p2", "old", 1, 1}}};
    d.takeBack("", {DraftPhoto{"p2", "new", 2, 2}});
    EXPECT_EQ(d.photos.at(0).jpeg, "new");
}

// Covers the free function that undoes a send: the message leaves the outbox, its words go to the
// draft of its route, and its group returns unless another has been set up.
TEST(OutboxTest, TakeBackGivesTheWordsAndTheGroupBack) {
    const GroupStart group({BotID::claude(), BotID::codex()}, "Pair");
    const GroupStart userGroup({BotID::hermes()}, std::nullopt);
    struct Case {
        const char* name;
        OutgoingMessage message;
        std::optional<GroupStart> newGroup;
        std::optional<std::string> draftText;  // of the message's route after; none for no draft
        std::optional<GroupStart> groupAfter;
    };
    auto withGroup = outgoing("g", B, "start us");
    withGroup.group = group;
    auto retry = outgoing("r", A, "again");
    // A message that retries one the hub knows keeps its words out of the draft, so the draft on A
    // must still read "mine".
    retry.retrying = "hub-7";
    auto photoOnly = outgoing("p", A, "");
    photoOnly.photos = {photo("p1")};
    auto nothing = outgoing("n", A, "");
    // Drafts start with "mine" on A and none on B. Words for A therefore come out as "hi\nmine",
    // while those for B stand alone as "start us". The photo and the empty message add no words,
    // so the text on A is unchanged.
    const std::vector<Case> cases = {
        {"words into the route's draft", outgoing("1", A, "hi"), std::nullopt, "hi\nmine", std::nullopt},
        {"the group comes back", withGroup, std::nullopt, "start us", group},
        {"a group set up meanwhile stays", withGroup, userGroup, "start us", userGroup},
        {"a retry's words stay out of drafts", retry, std::nullopt, "mine", std::nullopt},
        {"photos alone make a draft", photoOnly, std::nullopt, "mine", std::nullopt},
        {"nothing makes no draft", nothing, std::nullopt, "mine", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message sits between two others, so the check of the ids also shows that its
        // neighbours stay in order.
        Outbox box{{outgoing("0", A, "first"), c.message, outgoing("9", B, "last")}};
        std::optional<GroupStart> newGroup = c.newGroup;
        std::unordered_map<Route, Draft> drafts{{A, Draft{"mine", {}}}};
        // The message passed in is an element of the box it is removed from. Its words, photos and
        // group have to be taken before the removal, or from a copy.
        takeBack(box.messages[1], box, newGroup, drafts);
        EXPECT_EQ(clientIds(box), (std::vector<std::string>{"0", "9"}));
        EXPECT_EQ(newGroup, c.groupAfter);
        auto found = drafts.find(c.message.route);
        EXPECT_EQ(found == drafts.end() ? std::nullopt : std::optional(found->second.text), c.draftText);
    }
    // Here the route has no draft beforehand: a message without words or photos must not leave an
    // empty draft entry behind.
    Outbox box{{outgoing("n", B, "")}};
    std::optional<GroupStart> none;
    std::unordered_map<Route, Draft> drafts;
    takeBack(box.messages[0], box, none, drafts);
    EXPECT_TRUE(drafts.empty());
    EXPECT_TRUE(box.messages.empty());
}

struct UnsentSaveTest : ::testing::Test {
    MainLoop loop;
    std::shared_ptr<velto::test::MemoryUnsentStore> store = std::make_shared<velto::test::MemoryUnsentStore>();

    // Puts the text into a single draft on A, so a test can tell from that text which save it
    // finds in the store.
    UnsentStore::Contents contentsWith(std::string text) {
        UnsentStore::Contents c;
        c.drafts.emplace(A, Draft{std::move(text), {}});
        return c;
    }
};

TEST_F(UnsentSaveTest, SavesGoInOrderAndFailuresAreWorded) {
    struct Case {
        const char* name;
        std::optional<UnsentStore::SaveError> failing;
        // The words to show the user, or none when the save succeeded.
        std::optional<std::string> want;
    };
    // The wording gives neither count nor cause: two lost photos still read as "a photo", and the
    // reason from the file system does not appear.
    const std::vector<Case> cases = {
        {"kept", std::nullopt, std::nullopt},
        {"photos not kept", UnsentStore::SaveError::photosNotKept(2),
         "Couldn't keep a photo in your unsent message on this device."},
        {"not read", UnsentStore::SaveError::notRead(), "Couldn't keep your unsent message on this device."},
        {"file system", UnsentStore::SaveError::fileSystem("No space left on device"),
         "Couldn't keep your unsent message on this device."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->failing = c.failing;
        auto save = SharedTask<std::optional<std::string>>::start(loop, unsentSave(store, contentsWith(c.name)));
        loop.runUntilIdle();
        ASSERT_TRUE(save.done());
        // Two layers of optional: the outer one says that the task has a value, the inner one
        // holds the wording or none. A successful save is an outer value with nothing inside.
        EXPECT_EQ(save.value(), std::optional<std::optional<std::string>>(c.want));
    }

    // The second save is asked for while the first is held: it waits for it, so the newer state is last.
    store->failing.reset();
    // Drops what the cases above recorded, so the count of two further down covers just the older
    // and the newer save.
    store->saves.clear();
    store->hold();
    SharedTask<std::optional<std::string>> saving;
    // The argument is evaluated before the assignment, so each save receives the task that came
    // before it. The first gets an empty task and has nothing to wait for; the second gets the
    // first.
    saving = SharedTask<std::optional<std::string>>::start(loop, unsentSave(store, contentsWith("older"), saving));
    saving = SharedTask<std::optional<std::string>>::start(loop, unsentSave(store, contentsWith("newer"), saving));
    loop.runUntilIdle();
    // One save has reached the store. The newer one is still waiting for the older task, not for
    // the store.
    EXPECT_EQ(store->waiting(), 1u);
    store->release();
    loop.runUntilIdle();
    // Again one, but now it is the newer save, which could start once the older had finished and
    // is held in its turn.
    EXPECT_EQ(store->waiting(), 1u);
    store->letGo();
    loop.runUntilIdle();
    ASSERT_EQ(store->saves.size(), 2u);
    EXPECT_EQ(store->saves[0].drafts.at(A).text, "older");
    // The kept contents are those of the last save to finish, which is why the order matters:
    // reversed, the older draft would overwrite the newer.
    EXPECT_EQ(store->kept.drafts.at(A).text, "newer");
    EXPECT_TRUE(saving.done());
}

}  // namespace
