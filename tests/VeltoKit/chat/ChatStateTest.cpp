/*
 * Drives the chat state with hub events and direct setters, then compares the lists, threads and
 * counters it holds. Applying an event returns nothing when the state could take it or may ignore
 * it, and the chat's id when something was missed and the thread has to be read again. Chats stay
 * sorted newest first, and a revision number rises when that list changes. Streamed text is placed
 * by offsets in UTF-16 units although it is stored as UTF-8, so the state keeps a count of both
 * lengths per chat and message. The last tests cover the anchor for partial reads and the merging
 * of fresh with stored data.
 */
#include <gtest/gtest.h>

#include "VeltoKit/foundation/ChatThread.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/BotLooks.h"
#include "VeltoKit/chat/ChatState.h"

namespace velto::kit {
namespace {

using test::ids;

using test::chatAt;
using test::deltaEvent;
using test::message;
using test::namedBot;
using test::updateEvent;



// Leaves the page mark unset, so the state takes the result as a whole thread and not as a part
// after an anchor.
ChatThread thread(Chat chat, std::vector<Message> messages) {
    ChatThread t;
    t.chat = std::move(chat);
    t.messages = std::move(messages);
    return t;
}

TEST(ChatStateBots, NamesAndStatusOfKnownAndUnknownBots) {
    ChatState state;
    EXPECT_EQ(state.name(BotID::codex()), "Codex");
    // No bot is listed yet, so the name comes from the id itself, without its "outside:" prefix.
    EXPECT_EQ(state.name(BotID::fromRaw("outside:Mail sorter")), "Mail sorter");
    EXPECT_EQ(state.status(BotID::codex()), StatusWord::unknown);
    // Two entries share the codex id on purpose: the lookup stops at the first, so "Builder" is
    // found and "Later" is not.
    state.bots = {namedBot(BotID::codex(), "Builder"), namedBot(BotID::fromRaw("scout"), "Scout one"),
                  namedBot(BotID::codex(), "Later")};
    state.bots[0].available = false;
    EXPECT_EQ(state.name(BotID::codex()), "Builder");
    EXPECT_EQ(state.status(BotID::codex()), StatusWord::offline);
    EXPECT_EQ(state.name(BotID::fromRaw("scout")), "Scout one");
    EXPECT_EQ(state.name(BotID::fromRaw("Scout")), "Scout");  // an unknown id matches its own text only
    EXPECT_EQ(state.bot(BotID::hermes()), nullptr);
}

TEST(ChatStateBots, ChoicesBeforeAndAfterTheHubListedItsBots) {
    ChatState state;
    // Until the hub has answered, three built-in bots stand in. Once botsKnown is set, an empty
    // list means there are no choices.
    EXPECT_EQ(state.botChoices(), (std::vector<BotID>{BotID::hermes(), BotID::claude(), BotID::codex()}));
    state.botsKnown = true;
    EXPECT_TRUE(state.botChoices().empty());
    Bot made = namedBot(BotID::fromRaw("outside:x"), "x");
    made.made = true;
    state.bots = {namedBot(BotID::claude(), "Claude"), made, namedBot(BotID::codex(), "Codex"),
                  namedBot(BotID::hermes(), "Hermes")};
    const std::vector<BotID> all{BotID::claude(), BotID::fromRaw("outside:x"), BotID::codex(), BotID::hermes()};
    EXPECT_EQ(state.botChoices(), all);
    EXPECT_EQ(state.chatBots(std::nullopt), all);
    EXPECT_EQ(state.chatBots(true), all);
    // With false, the bots not marked as made fall away; no value and true both give the full list
    // in the hub's order.
    EXPECT_EQ(state.chatBots(false), std::vector<BotID>{BotID::fromRaw("outside:x")});
}

TEST(ChatStateBots, TheBotsEventTakesListAndSuggestionAndFillsTheLooks) {
    BotLooks::reset();
    ChatState state;
    Bot looked = namedBot(BotID::codex(), "Codex");
    looked.look = BotLook{"cube", "green"};
    state.apply(HubEvent{HubEvent::Bots{{looked}, BotID::codex()}});
    EXPECT_TRUE(state.botsKnown);
    EXPECT_EQ(state.newChatBot, BotID::codex());
    EXPECT_EQ(BotLooks::look("codex"), looked.look);
    // An event without a suggestion clears the earlier one, unlike setBots below, which does not
    // touch it.
    state.apply(HubEvent{HubEvent::Bots{{}, std::nullopt}});
    EXPECT_EQ(state.newChatBot, std::nullopt);
    state.newChatBot = BotID::hermes();
    state.setBots({looked});
    EXPECT_EQ(state.newChatBot, BotID::hermes());  // setBots leaves the suggestion
    BotLooks::reset();
}

// The chats a, b, c updated at 30, 20, 10.
class ChatOrder : public ::testing::Test {
protected:
    // Given out of order, so that the sort has work to do; this first call also brings the
    // revision to 1.
    void SetUp() override { state.setChats({chatAt("c", 10), chatAt("a", 30), chatAt("b", 20)}); }
    ChatState state;
};

TEST_F(ChatOrder, SetChatsSortsNewestFirstAndRisesOnlyOnChange) {
    EXPECT_EQ(ids(state.chats), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(state.chatsRevision, 1);
    // Sorted, this is the list already held, so the revision must not rise: the comparison comes
    // after the sort, not before it.
    state.setChats({chatAt("b", 20), chatAt("a", 30), chatAt("c", 10)});
    EXPECT_EQ(state.chatsRevision, 1);
    state.setChats({chatAt("x", 5), chatAt("y", 5)});
    EXPECT_EQ(ids(state.chats), (std::vector<std::string>{"x", "y"}));  // equal times keep their order
}

// A changed chat keeps its place while its time stays the same. With a new time it is taken out
// and put before the first chat that is not newer: b at 30 lands ahead of a, which is also at 30.
TEST_F(ChatOrder, ChatEvents) {
    struct Case {
        const char* what;
        Chat chat;
        std::vector<std::string> order;
        int64_t revision;
    };
    Chat retitled = chatAt("b", 20);
    retitled.title = "Renamed";
    const std::vector<Case> cases{
        {"equal: nothing", chatAt("b", 20), {"a", "b", "c"}, 1},
        {"changed in place", retitled, {"a", "b", "c"}, 2},
        {"same moment as the one before: moves ahead", chatAt("b", 30), {"b", "a", "c"}, 2},
        {"newest moves to the top", chatAt("c", 40), {"c", "a", "b"}, 2},
        {"new chat before an equal time", chatAt("n", 20), {"a", "n", "b", "c"}, 2},
        {"new chat, oldest", chatAt("n", 1), {"a", "b", "c", "n"}, 2},
    };
    for (const auto& k : cases) {
        // Works on a copy, so each case starts from a, b, c at revision 1.
        ChatState s = state;
        s.apply(HubEvent{HubEvent::ChatChanged{k.chat}});
        EXPECT_EQ(ids(s.chats), k.order) << k.what;
        EXPECT_EQ(s.chatsRevision, k.revision) << k.what;
        EXPECT_EQ(*s.chat(k.chat.id), k.chat) << k.what;
    }
}

// Settings belong to the bot that offers them, so they go when the chat's bot changes from claude
// to codex, though id and time stay the same.
TEST_F(ChatOrder, ABotChangeDropsSettingsATitleChangeKeepsThem) {
    state.setSettings({{"model", "fast"}}, "b");
    Chat retitled = chatAt("b", 20);
    retitled.title = "Other";
    state.apply(HubEvent{HubEvent::ChatChanged{retitled}});
    EXPECT_EQ(state.settings.count("b"), 1u);
    state.apply(HubEvent{HubEvent::ChatChanged{chatAt("b", 20, BotID::codex())}});
    EXPECT_EQ(state.settings.count("b"), 0u);
}

TEST_F(ChatOrder, RemovalAndReadMarks) {
    // Storing a thread also puts its chat in the list. At time 1, z is the oldest and so the last
    // entry, which the pop_back below relies on.
    state.setThread(thread(chatAt("z", 1), {message("m1", "z")}));
    state.setSettings({{"k", "v"}}, "z");
    const int64_t before = state.chatsRevision;
    state.apply(HubEvent{HubEvent::ChatRemoved{"q"}});
    EXPECT_EQ(state.chatsRevision, before);  // unknown id
    // A thread stored under an id the list lacks still goes.
    state.chats.pop_back();
    // The list did not change, so the revision stays, but the stored thread must still be dropped.
    state.apply(HubEvent{HubEvent::ChatRemoved{"z"}});
    EXPECT_EQ(state.chatsRevision, before);
    EXPECT_EQ(state.threads.count("z"), 0u);
    EXPECT_EQ(state.settings.count("z"), 1u);  // settings stay
    state.apply(HubEvent{HubEvent::ChatRemoved{"a"}});
    EXPECT_EQ(state.chatsRevision, before + 1);

    // With a removed, b is now at index 0. The flag is set directly, which does not raise the
    // revision; markRead then does.
    state.chats[0].unread = true;
    state.markRead("b");
    EXPECT_FALSE(state.chats[0].unread);
    EXPECT_EQ(state.chatsRevision, before + 2);
    // A chat that is already read, or an id that is not held, changes nothing and so must not
    // raise the revision.
    state.markRead("b");
    state.markRead("nobody");
    EXPECT_EQ(state.chatsRevision, before + 2);
}

// A loaded chat "c" with a reply "r" that streams.
class Streaming : public ::testing::Test {
protected:
    void SetUp() override {
        state.setThread(thread(chatAt("c", 1), {message("q", "c", "Hi"), message("r", "c", "Hel", MessageStatus::running())}));
    }
    // Valid while the streamed reply is the last message of "c"; a test that appends to this
    // thread cannot use it afterwards.
    const Message& reply() const { return state.threads.at("c").back(); }
    // A missing count is fine, since it can be taken from the text again. A count that is held
    // must agree with the text in both units, or later deltas would land in the wrong place.
    void expectCountMatches() const {
        auto held = state.streamedLength.find({"c", "r"});
        if (held != state.streamedLength.end()) {
            EXPECT_EQ(held->second.utf8, static_cast<int64_t>(reply().text.size()));
            EXPECT_EQ(held->second.utf16, utf16Length(reply().text));
        }
    }
    ChatState state;
};

// The offset says where the delta starts in UTF-16 units. What is already held is skipped and the
// rest appended; a start beyond the end is a gap and asks for the thread again.
TEST_F(Streaming, Deltas) {
    struct Case {
        const char* what;
        const char* held;
        int64_t offset;
        const char* text;
        const char* after;
        std::optional<std::string> answer;
    };
    // In the emoji overlap, "a😀" is 1 + 2 = 3 units, so three units of the delta are skipped and
    // "b" is added. In the cut pair, two held units end inside the emoji, and its leftover half
    // becomes U+FFFD. The offset 2^62 must be seen as a gap without overflowing, and a negative
    // one is ignored without asking for a read.
    const std::vector<Case> cases{
        {"offset = held", "Hel", 3, "lo", "Hello", std::nullopt},
        {"offset = held + 1: a gap", "Hel", 4, "o", "Hel", "c"},
        {"wholly inside", "Hello", 1, "el", "Hello", std::nullopt},
        {"overlap", "Hello", 3, "lo!", "Hello!", std::nullopt},
        {"overlap across an emoji", "a😀", 0, "a😀b", "a😀b", std::nullopt},
        {"the emoji counts two", "😀", 2, "é", "😀é", std::nullopt},
        {"a cut inside a pair", "ab", 0, "a😀c", "ab\uFFFDc", std::nullopt},
        {"offset 2^62", "Hel", int64_t{1} << 62, "x", "Hel", "c"},
        {"negative offset", "Hel", -1, "x", "Hel", std::nullopt},
    };
    for (const auto& k : cases) {
        state.threads.at("c").back().text = k.held;
        // The text was just replaced by hand, so the old count goes too and the case starts by
        // measuring the text.
        state.streamedLength.clear();
        EXPECT_EQ(state.apply(deltaEvent("c", "r", k.offset, k.text)), k.answer) << k.what;
        EXPECT_EQ(reply().text, k.after) << k.what;
        expectCountMatches();
    }
}

TEST_F(Streaming, AStreamKeepsItsCountAndAWholeMessageResetsIt) {
    ASSERT_EQ(state.apply(deltaEvent("c", "r", 3, "lo 😀")), std::nullopt);
    ASSERT_EQ(state.apply(deltaEvent("c", "r", 8, "!")), std::nullopt);
    EXPECT_EQ(reply().text, "Hello 😀!");
    // "Hello 😀!" is 6 + 4 + 1 = 11 bytes and 6 + 2 + 1 = 9 units. The second delta came at offset
    // 8, right after the emoji's two units.
    EXPECT_EQ(state.streamedLength.at({"c", "r"}), (StreamedLength{11, 9}));
    // The message event between deltas replaces it whole; the next delta counts afresh.
    state.apply(HubEvent{HubEvent::MessageChanged{message("r", "c", "Hello", MessageStatus::running())}});
    EXPECT_EQ(state.streamedLength.count({"c", "r"}), 0u);
    EXPECT_EQ(state.apply(deltaEvent("c", "r", 5, " there")), std::nullopt);
    EXPECT_EQ(reply().text, "Hello there");
    expectCountMatches();
    // A stale count is not trusted once the text changed by other means.
    state.threads.at("c").back().text = "Hi";
    // The count left from "Hello there" says 11 units. If it were used, offset 2 would look like
    // text already held and the "!" would be lost.
    EXPECT_EQ(state.apply(deltaEvent("c", "r", 2, "!")), std::nullopt);
    EXPECT_EQ(reply().text, "Hi!");
}

TEST_F(Streaming, OneMessageIdInTwoChats) {
    // Both replies end up five bytes long, in five and in three UTF-16 units.
    state.setThread(thread(chatAt("d", 2), {message("r", "d", "", MessageStatus::running())}));
    state.apply(deltaEvent("c", "r", 3, "lo"));
    state.apply(deltaEvent("d", "r", 0, "😀a"));
    // "Hello" has 5 units and "😀a" has 3, both in 5 bytes. Were the count kept by message id
    // alone, this delta could be measured against 3 and taken for a gap.
    EXPECT_EQ(state.apply(deltaEvent("c", "r", 5, "!")), std::nullopt);
    EXPECT_EQ(reply().text, "Hello!");
    EXPECT_EQ(state.threads.at("d").back().text, "😀a");
    expectCountMatches();
}

// A delta or live update for an unknown message is dropped quietly. A status change for an unknown
// message in a held chat asks for a read, since a message is evidently missing here.
TEST_F(Streaming, EventsForWhatIsNotHeld) {
    const auto before = state;
    EXPECT_EQ(state.apply(deltaEvent("c", "nope", 0, "x")), std::nullopt);
    EXPECT_EQ(state.apply(deltaEvent("elsewhere", "r", 9, "x")), std::nullopt);
    EXPECT_EQ(state.apply(updateEvent("c", "nope", 5)), std::nullopt);
    EXPECT_EQ(state.apply(HubEvent{HubEvent::MessageChanged{message("m", "elsewhere")}}), std::nullopt);
    MessagePatch patch;
    patch.chatId = "elsewhere";
    patch.id = "r";
    EXPECT_EQ(state.apply(HubEvent{HubEvent::MessageStatusChanged{patch}}), std::nullopt);
    EXPECT_EQ(state, before);
    patch.chatId = "c";
    patch.id = "gone";
    EXPECT_EQ(state.apply(HubEvent{HubEvent::MessageStatusChanged{patch}}), "c");  // read the thread again
    EXPECT_EQ(state, before);
    patch.id = "r";
    // The patch was given no status of its own, and its default arrives as done. The text is left
    // as it was.
    EXPECT_EQ(state.apply(HubEvent{HubEvent::MessageStatusChanged{patch}}), std::nullopt);
    EXPECT_EQ(reply().status, MessageStatus::done());
    EXPECT_EQ(reply().text, "Hel");
}

// The index must equal the number of updates held to be appended. A lower one is a repeat and is
// dropped; a higher one means updates were missed, so the chat's id comes back and nothing is
// stored.
TEST_F(Streaming, LiveUpdatesAtBelowAndAboveTheCount) {
    EXPECT_EQ(state.apply(updateEvent("c", "r", 0)), std::nullopt);
    EXPECT_EQ(state.apply(updateEvent("c", "r", 1)), std::nullopt);
    EXPECT_EQ(state.apply(updateEvent("c", "r", 0)), std::nullopt);  // held already
    EXPECT_EQ(reply().updates.size(), 2u);
    EXPECT_EQ(state.apply(updateEvent("c", "r", 3)), "c");
    EXPECT_EQ(state.apply(updateEvent("c", "r", int64_t{1} << 40)), "c");
    EXPECT_EQ(reply().updates.size(), 2u);
}

TEST_F(Streaming, MessageEventsReplaceTheLastWithTheIdOrAppend) {
    state.apply(HubEvent{HubEvent::MessageChanged{message("n", "c", "new")}});
    state.apply(HubEvent{HubEvent::MessageChanged{message("q", "c", "edited")}});
    // "n" was unknown and went to the end, while "q" was replaced where it stood, so an edit does
    // not reorder the thread.
    EXPECT_EQ(ids(state.threads.at("c")), (std::vector<std::string>{"q", "r", "n"}));
    EXPECT_EQ(state.threads.at("c").front().text, "edited");
}

TEST_F(Streaming, AOneMegabyteDeltaIsPlacedWhole) {
    std::string big(1 << 20, 'x');
    EXPECT_EQ(state.apply(deltaEvent("c", "r", 3, big)), std::nullopt);
    EXPECT_EQ(reply().text.size(), 3u + big.size());
    expectCountMatches();
}

// The counts and the revision are bookkeeping derived from the content, so two states that differ
// in nothing else are equal. An empty settings entry is content and does make a difference.
TEST_F(Streaming, EqualityIgnoresCountsAndRevision) {
    ChatState other = state;
    other.streamedLength[{"c", "r"}] = {99, 99};
    other.chatsRevision += 7;
    EXPECT_EQ(state, other);
    other.settings["c"] = {};
    EXPECT_NE(state, other);
}

TEST_F(Streaming, StoringAThreadAgainAndForgetting) {
    state.apply(deltaEvent("c", "r", 3, "lo"));
    state.setSettings({{"a", "b"}}, "c");
    state.setThread(thread(chatAt("c", 1), {message("r", "c", "Hello")}));
    // The new thread may carry other text under the same message id, so counts taken from the old
    // one must not survive.
    EXPECT_TRUE(state.streamedLength.empty());
    EXPECT_EQ(state.settings.at("c").at("a"), "b");  // a thread without settings keeps them
    state.apply(deltaEvent("c", "r", 5, "!"));
    state.forget("c");
    EXPECT_TRUE(state.streamedLength.empty());
    EXPECT_EQ(state.threads.count("c"), 0u);
    // Forgetting drops the loaded messages and their counts, but the chat stays in the list and
    // can be opened again.
    EXPECT_NE(state.chat("c"), nullptr);
}

// The anchor is the last message before the first one that is running or waiting. With done,
// running, done it is m0, since m1 can still change and must be read again. An unknown status
// counts as settled, and without a settled start there is no anchor.
TEST(ChatStateAnchors, SettledAnchor) {
    const auto open = MessageStatus::running(), waiting = MessageStatus::waiting(), done = MessageStatus::done();
    struct Case {
        std::vector<MessageStatus> statuses;
        std::optional<std::string> anchor;
    };
    const std::vector<Case> cases{
        {{done, done, done}, "m2"},
        {{done, open, done}, "m0"},
        {{waiting, done}, std::nullopt},
        {{}, std::nullopt},
        {{done, MessageStatus::unknown("later"), waiting}, "m1"},
    };
    for (const auto& k : cases) {
        ChatState state;
        std::vector<Message> messages;
        for (size_t i = 0; i < k.statuses.size(); ++i)
            messages.push_back(message("m" + std::to_string(i), "c", "", k.statuses[i]));
        state.setThread(thread(chatAt("c", 1), messages));
        EXPECT_EQ(state.settledAnchor("c"), k.anchor);
    }
    EXPECT_EQ(ChatState{}.settledAnchor("c"), std::nullopt);
}

// The stored messages up to the anchor are kept and the page replaces what follows. Results are
// returned and not stored, so the calls below all start from a, b, x.
TEST(ChatStateAnchors, PageReadsAfterAnAnchor) {
    ChatState state;
    state.setThread(thread(chatAt("c", 1), {message("a", "c"), message("b", "c"), message("x", "c", "old")}));
    auto page = [](std::vector<Message> messages) {
        ChatThread t = thread(chatAt("c", 1), std::move(messages));
        t.page = ChatThread::Page{};
        return t;
    };
    // A hub that leaves the anchor out keeps it; one that sends it again gives it once, as sent.
    EXPECT_EQ(ids(*state.messages("c", "b", page({message("x", "c", "new"), message("y", "c")}))),
              (std::vector<std::string>{"a", "b", "x", "y"}));
    auto inclusive = *state.messages("c", "b", page({message("b", "c", "fresh"), message("y", "c")}));
    // The stored x is gone because the page did not send it: what comes after the anchor is the
    // hub's word alone.
    EXPECT_EQ(ids(inclusive), (std::vector<std::string>{"a", "b", "y"}));
    EXPECT_EQ(inclusive[1].text, "fresh");
    // An anchor that is not held, or a chat without a thread, leaves nothing to join the page to,
    // so there is no result.
    EXPECT_EQ(state.messages("c", "nope", page({})), std::nullopt);
    EXPECT_EQ(state.messages("d", "b", page({})), std::nullopt);
    // Without a page mark the answer is the whole thread.
    EXPECT_EQ(ids(*state.messages("d", "nope", thread(chatAt("d", 1), {message("z", "d")}))),
              std::vector<std::string>{"z"});

    // This overload has no anchor: known ids are replaced in place, new ones go to the end, and
    // nothing is removed. For an id sent twice, the later message wins.
    EXPECT_EQ(ids(*state.messages("c", {message("b", "c", "2"), message("n", "c"), message("n", "c", "again")})),
              (std::vector<std::string>{"a", "b", "x", "n"}));
    EXPECT_EQ(state.messages("c", {message("n", "c"), message("n", "c", "again")})->back().text, "again");
    EXPECT_EQ(state.messages("d", {}), std::nullopt);
}

// The fresh list was asked for at 100. A stored chat missing from it is kept if it changed at 100
// or later, since the answer may not have known of it; an older one is taken as removed.
TEST(ChatStateMerge, FreshAndStoredLists) {
    const platform::Date asked{100};
    Chat staleTitle = chatAt("s", 100);
    staleTitle.title = "stored";
    struct Case {
        const char* what;
        std::vector<Chat> stored, fresh;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases{
        {"stored at askedAt stays", {chatAt("a", 100)}, {chatAt("b", 50)}, {"a", "b"}},
        {"stored after askedAt stays", {chatAt("a", 101)}, {}, {"a"}},
        {"stored before askedAt goes", {chatAt("a", 99)}, {chatAt("b", 50)}, {"b"}},
        {"equal times: fresh order then stored", {chatAt("k", 100)}, {chatAt("f", 100), chatAt("g", 100)},
         {"f", "g", "k"}},
        {"a repeated id: the first wins", {}, {chatAt("r", 10), chatAt("q", 20), chatAt("r", 30)}, {"q", "r"}},
    };
    for (const auto& k : cases) EXPECT_EQ(ids(ChatState::merged(k.stored, k.fresh, asked)), k.order) << k.what;

    Chat later = chatAt("s", 120);
    later.title = "later";
    // Both lists hold s, and the later time wins: stored 120 beats fresh 110.
    EXPECT_EQ(ChatState::merged({later}, {chatAt("s", 110)}, asked)[0].title, "later");
    EXPECT_EQ(ChatState::merged({staleTitle}, {chatAt("s", 100)}, asked)[0].title, "Chat s");  // tie: fresh
    // The first fresh r, at 10, beats both its own repeat at 1 and the stored one at 5.
    EXPECT_EQ(ChatState::merged({chatAt("r", 5)}, {chatAt("r", 10), chatAt("r", 1)}, asked)[0].updatedAt,
              platform::Date{10});
}

}  // namespace
}  // namespace velto::kit
