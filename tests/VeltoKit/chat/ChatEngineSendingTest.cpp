/*
 * Checks how the engine takes a draft through its outbox to the hub: a save to the store, photo
 * uploads, the offer itself, and then either success, a second try or a return to the draft. A
 * scripted hub records each offer and how many saves came before it, and takes its answers from a
 * queue. Time moves only when a test advances it, so waits between tries can be checked on both
 * sides of their limit. Tests queue answers before the loop reaches the offer that should get
 * them, since an empty queue means success.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VeltoKit/hub/ChatSend.h"
#include "VeltoKit/hub/ChatStart.h"
#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace chat_engine_sending_test {
namespace {

// Records what is offered; uploads can be held one by one and answered in any order.
class SendingHub : public EngineHub {
public:
    // One offer as the hub saw it. Failed offers are recorded too, so a message tried twice
    // appears twice with the same clientId.
    struct Sent {
        std::string call;  // "send" or "startChat"
        std::string clientId;
        std::string text;
        std::vector<std::string> attachments;
        // Empty for startChat, which has no chat to send to yet.
        std::optional<std::string> chat;
    };
    std::vector<Sent> sent;
    // Answers of the sends and starts, in order; once none is left, a new chat "made-<n>" or the chat sent to.
    std::deque<platform::Result<ChatThread, HubFailure>> answers;
    std::vector<std::string> uploadsAsked;  // by bytes
    // Both sets are keyed by the photo's bytes. An upload named in both waits first and fails once
    // released.
    std::set<std::string> holdUploads, failUploads;
    // How many store saves had been made when each upload or call was made.
    std::vector<std::size_t> savesBefore;
    // Returns zero until the fixture points it at the store, which this hub does not know itself.
    std::function<std::size_t()> savesNow = [] { return std::size_t(0); };

    // Wakes a held upload by cancelling its timer. The upload must already have reached its wait,
    // so run the loop first; for bytes with no gate this does nothing.
    void releaseUpload(const std::string& jpeg) {
        if (auto it = gates_.find(jpeg); it != gates_.end()) it->second->cancel();
    }

    HubAPI::Call<Attachment> uploadPhoto(std::string jpeg, std::int64_t, std::int64_t) override {
        uploadsAsked.push_back(jpeg);
        savesBefore.push_back(savesNow());
        if (holdUploads.count(jpeg)) {
            // A timer that never expires serves as a gate. The coroutine and the map share it, so
            // it stays alive whichever lets go first.
            auto gate = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                             asio::steady_timer::time_point::max());
            gates_[jpeg] = gate;
            asio::error_code ignored;
            // Cancelling ends the wait with an error. Redirecting it into a variable keeps it from
            // being thrown, so the upload carries on to its answer.
            co_await gate->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        if (failUploads.count(jpeg)) co_return HubFailure(HubError::server("That photo is too big."));
        Attachment a;
        // Builds the id from the bytes, so "jpeg-1" becomes "att-jpeg-1" and a test can tell which
        // photo landed where.
        a.id = "att-" + jpeg;
        co_return a;
    }
    HubAPI::Call<ChatThread> send(ChatSend m) override {
        co_return reply("send", std::move(m.text), m.attachments, m.clientId, m.chatId);
    }
    HubAPI::Call<ChatThread> startChat(ChatStart start) override {
        co_return reply("startChat", std::move(start.text), start.attachments, start.clientId, std::nullopt);
    }

private:
    // Shared by send and startChat: records the offer first and only then picks the answer, so
    // failures count as offers as well.
    platform::Result<ChatThread, HubFailure> reply(std::string call, std::string text,
                                                    const std::vector<Attachment>& attachments, Text clientId,
                                                    std::optional<std::string> chat) {
        // Uploads add to the same list, so an index here matches one in `sent` only in tests
        // without photos.
        savesBefore.push_back(savesNow());
        Sent s{std::move(call), clientId.value_or(""), std::move(text), {}, chat};
        for (const auto& a : attachments) s.attachments.push_back(a.id);
        sent.push_back(s);
        if (!answers.empty()) {
            auto next = answers.front();
            answers.pop_front();
            return next;
        }
        // The number counts offers, not chats. If the first offer fails and the second makes the
        // chat, its id is "made-2".
        return threadOf(chatAt(chat.value_or("made-" + std::to_string(sent.size())), 1), {});
    }
    // Entries stay after a release, and a later held upload of the same bytes replaces its gate.
    std::map<std::string, std::shared_ptr<asio::steady_timer>> gates_;
};

// Runs a started engine over the recording hub, with predictable client ids. The engine is not
// live here, so a route that stops after two tries is not started again by itself.
struct SendingFixture : EngineFixture {
    std::shared_ptr<SendingHub> sending = std::make_shared<SendingHub>();
    int ids = 0;

    void SetUp() override {
        // The hub must be swapped before make(), so that the engine is built on the recording one.
        hub = sending;
        engine = make();
        // The hooks are set before the start, so nothing can be queued or sent without them.
        engine->senderLoop = &ChatEngine::routeSender;
        // Gives id-1, id-2 and so on, in the order messages are queued, so tests can name them in
        // advance.
        engine->newClientId = [this] { return "id-" + std::to_string(++ids); };
        sending->savesNow = [this] { return store->saves.size(); };
        run(engine->start());
    }
    // Replaces the route's whole draft, text and photos, and then tells the engine, as changing
    // the map alone does not announce anything.
    void type(const Route& route, std::string text, std::vector<DraftPhoto> photos = {}) {
        engine->draftsForChange()[route] = Draft{std::move(text), std::move(photos)};
        engine->draftsChanged();
    }
    static DraftPhoto photo(std::string id) { return DraftPhoto{id, "jpeg-" + id, 4, 3}; }
    // One id for each offer, in order, so a retry shows as a repeated id.
    std::vector<std::string> sentIds() const {
        std::vector<std::string> out;
        for (const auto& s : sending->sent) out.push_back(s.clientId);
        return out;
    }
};

const Route chatA = Route::chat("a");

// Uploads run side by side and end in the order 3, 2, 1, but the attachments must follow the order
// of the photos in the draft.
TEST_F(SendingFixture, UploadsEndingOutOfOrderAttachInPhotoOrderAfterASave) {
    type(chatA, "  look  ", {photo("1"), photo("2"), photo("3")});
    sending->holdUploads = {"jpeg-1", "jpeg-2", "jpeg-3"};
    engine->send(chatA, false);
    loop.runUntilIdle();
    // Sending moves the draft into the outbox, so the field is empty while the uploads are still
    // held.
    EXPECT_TRUE(engine->drafts().empty());
    ASSERT_EQ(sending->uploadsAsked.size(), 3u);  // all at once
    // A finished save held the message before anything was offered.
    EXPECT_GE(sending->savesBefore.at(0), 1u);
    ASSERT_FALSE(store->saves.empty());
    // The very first save already contains the message, so it would survive the app ending during
    // the uploads.
    EXPECT_EQ(store->saves.at(0).outbox.at(0).clientId, "id-1");

    for (const char* jpeg : {"jpeg-3", "jpeg-2", "jpeg-1"}) {
        sending->releaseUpload(jpeg);
        loop.runUntilIdle();
    }
    // Nothing is offered until the last photo is up, and then the text goes out trimmed.
    ASSERT_EQ(sending->sent.size(), 1u);
    EXPECT_EQ(sending->sent[0].text, "look");
    EXPECT_EQ(sending->sent[0].attachments, (std::vector<std::string>{"att-jpeg-1", "att-jpeg-2", "att-jpeg-3"}));
    EXPECT_TRUE(engine->outbox().messages.empty());
    EXPECT_TRUE(engine->senders.empty());
}

// One refused photo stops the whole message. All three photos return to the draft, including the
// two that were accepted, and the next message on the route is still sent.
TEST_F(SendingFixture, AFailedUploadGivesEverythingBackAndTheRouteGoesOn) {
    type(chatA, "pics", {photo("1"), photo("2"), photo("3")});
    sending->failUploads = {"jpeg-2"};
    engine->send(chatA, false);
    // Typed and sent before the loop runs, so both messages are queued by the time the upload
    // fails.
    type(chatA, "next");
    engine->send(chatA, false);
    loop.runUntilIdle();
    ASSERT_EQ(sending->sent.size(), 1u);
    EXPECT_EQ(sending->sent[0].text, "next");
    ASSERT_TRUE(engine->drafts().count(chatA));
    const Draft& back = engine->drafts().at(chatA);
    EXPECT_EQ(back.text, "pics");
    EXPECT_EQ(back.photos.size(), 3u);
    EXPECT_EQ(engine->problem(), "That photo is too big.");
}

// One way for an offer to fail, and what should be left afterwards.
struct TriesCase {
    const char* name;
    HubFailure first;
    std::optional<HubFailure> second;  // none: the second try works
    // The client ids expected at the hub, in order. One entry means no second try, and two equal
    // entries mean a retry under the same id.
    std::vector<std::string> offered;
    bool staysQueued;
};

// Lets GoogleTest print the case by its name instead of dumping its bytes.
void PrintTo(const TriesCase& c, std::ostream* os) { *os << c.name; }

struct SendingTries : SendingFixture, ::testing::WithParamInterface<TriesCase> {};

// A failure that leaves open whether the hub took the message is tried once more under the same
// client id. A plain refusal is not, and the message goes back to the draft.
TEST_P(SendingTries, TwiceWithOneClientIdAndOneWaitBetween) {
    const TriesCase& c = GetParam();
    sending->answers.push_back(c.first);
    if (c.second) sending->answers.push_back(*c.second);
    type(chatA, "hello");
    engine->send(chatA, false);
    loop.runUntilIdle();
    ASSERT_EQ(sending->sent.size(), 1u);
    if (c.offered.size() > 1) {
        // 4.9 seconds is just short of the five second wait, and 0.2 more passes it.
        advance(4.9);
        EXPECT_EQ(sending->sent.size(), 1u);
        advance(0.2);
    }
    EXPECT_EQ(sentIds(), c.offered);
    advance(30);
    EXPECT_EQ(sentIds(), c.offered);  // no third try
    if (c.staysQueued) {
        ASSERT_EQ(engine->outbox().messages.size(), 1u);
        EXPECT_EQ(engine->outbox().messages[0].stage, OutgoingMessage::Stage::notSent);
        // The hub may have taken the message although no answer came, so it stays queued as
        // unconfirmed.
        EXPECT_TRUE(engine->outbox().messages[0].unconfirmed);
    } else {
        EXPECT_TRUE(engine->outbox().messages.empty());
    }
    // The draft returns only when there was a single offer, which is the refused case.
    EXPECT_EQ(engine->drafts().count(chatA) > 0, c.offered.size() == 1);
}

// The names become part of the test names, so they may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, SendingTries,
    ::testing::Values(
        TriesCase{"unreachableTwice", HubError::unreachable(), HubFailure(HubError::unreachable()), {"id-1", "id-1"}, true},
        TriesCase{"aFailingHubThenThrough", HubError::failing("Busy."), std::nullopt, {"id-1", "id-1"}, false},
        TriesCase{"aPageThatDoesntReadThenThrough",
                  platform::json::DecodeError{platform::json::DecodeError::Kind::syntax, "", "<html>"}, std::nullopt,
                  {"id-1", "id-1"}, false},
        TriesCase{"aRequestErrorGivesItBackAtOnce", HubError::server("No."), std::nullopt, {"id-1"}, false}),
    [](const ::testing::TestParamInfo<TriesCase>& info) { return std::string(info.param.name); });

// Messages queued behind a new chat's first one have no chat id yet. They wait, and once the chat
// exists they are sent to it, together with whatever is still being typed.
TEST_F(SendingFixture, ANewChatTakesItsFollowersAndTheDraftTypedForIt) {
    const Route fresh = Route::new_(BotID::codex());
    std::vector<std::pair<Route, std::string>> started;
    engine->onChatStarted = [&](const Route& r, const std::string& id) { started.emplace_back(r, id); };
    sending->answers.push_back(HubFailure(HubError::unreachable()));  // holds the first a moment
    type(fresh, "one");
    engine->send(fresh, false);
    type(fresh, "two");
    engine->send(fresh, false);
    type(fresh, "three");
    // The flag true asks for a chat of its own, so "three" does not follow "one" into its chat.
    engine->send(fresh, true);
    type(fresh, "still typing");
    loop.runUntilIdle();
    // Ends the wait after the failed offer. The second try is offer number two, which is why the
    // chat is called "made-2".
    advance(5);

    // "one" was offered twice, "two" and "three" once each.
    ASSERT_EQ(sending->sent.size(), 4u);
    EXPECT_EQ(sending->sent[1].call, "startChat");
    EXPECT_EQ(sending->sent[1].clientId, sending->sent[0].clientId);
    // Then, each on its own route and in either order: "two" in the chat the first made, "three" in a
    // chat of its own.
    std::map<std::string, SendingHub::Sent> later{{sending->sent[2].text, sending->sent[2]},
                                                  {sending->sent[3].text, sending->sent[3]}};
    EXPECT_EQ(later.at("two").call, "send");
    EXPECT_EQ(later.at("two").chat, "made-2");
    EXPECT_EQ(later.at("three").call, "startChat");
    // Reported once for each chat made: the one from "one" and the one from "three". "two" only
    // joins an existing chat.
    EXPECT_EQ(started.size(), 2u);
    EXPECT_TRUE(engine->outbox().messages.empty());
    // What was typed for the new chat went with the first chat made.
    EXPECT_EQ(engine->drafts().count(fresh), 0u);
    ASSERT_TRUE(engine->drafts().count(Route::chat("made-2")));
    EXPECT_EQ(engine->drafts().at(Route::chat("made-2")).text, "still typing");
}

// Blank text is ignored without a word, while a seventh photo gives a problem text and leaves the
// draft as it was, so nothing typed is lost.
TEST_F(SendingFixture, NothingQueuedWithoutWordsOrWithSevenPhotos) {
    type(chatA, "   ");
    engine->send(chatA, false);
    EXPECT_FALSE(engine->problem());

    std::vector<DraftPhoto> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(photo(std::to_string(i)));
    type(chatA, "many", seven);
    engine->send(chatA, false);
    loop.runUntilIdle();
    EXPECT_EQ(engine->problem(), "Send up to 6 photos at a time.");
    EXPECT_EQ(engine->drafts().at(chatA).photos.size(), 7u);
    EXPECT_TRUE(engine->outbox().messages.empty());
    EXPECT_TRUE(sending->sent.empty());
}

// Queues one message for each distinct bot, in order of first mention: codex, claude, codex gives
// two. Project, part, text and photos are the same for both, but settings are looked up by bot, so
// claude gets none.
TEST_F(SendingFixture, StartingChatsWithSeveralBotsMakesOneChatEach) {
    const BotID claude = BotID::claude(), codex = BotID::codex();
    engine->setNewChatProject("p1");
    engine->setNewChatPart("docs");
    engine->setNewChatSettings({{codex, {{"model", "fast"}}}});
    engine->startChats("  plan it \n", {photo("1")}, {codex, claude, codex});
    // Copied before the loop runs, because the messages leave the outbox once they are sent.
    const auto queued = engine->outbox().messages;
    ASSERT_EQ(queued.size(), 2u);
    for (const OutgoingMessage& m : queued) {
        EXPECT_EQ(m.text, "plan it");
        EXPECT_EQ(m.photos, (std::vector<DraftPhoto>{photo("1")}));
        EXPECT_EQ(m.project, "p1");
        EXPECT_EQ(m.part, "docs");
        EXPECT_EQ(m.startsOwnChat, true);
    }
    EXPECT_EQ(queued[0].route, Route::new_(codex));
    EXPECT_EQ(queued[0].settings, (std::map<std::string, std::string>{{"model", "fast"}}));
    EXPECT_EQ(queued[1].route, Route::new_(claude));
    EXPECT_TRUE(queued[1].settings.empty());
    // With a shared id the hub could not tell the two messages apart.
    EXPECT_NE(queued[0].clientId, queued[1].clientId);
    loop.runUntilIdle();
    ASSERT_EQ(sending->sent.size(), 2u);
    EXPECT_EQ(sending->sent[0].call, "startChat");
    EXPECT_EQ(sending->sent[1].call, "startChat");
    EXPECT_TRUE(engine->outbox().messages.empty());
}

// The same limits as for a single send, plus the need for at least one bot.
TEST_F(SendingFixture, StartingChatsQueuesNothingWithoutWordsOrBotsOrWithTooManyPhotos) {
    std::vector<DraftPhoto> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(photo(std::to_string(i)));
    struct Case {
        const char* name;
        std::string text;
        std::vector<DraftPhoto> photos;
        std::vector<BotID> bots;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {"blanks", " \n ", {}, {BotID::claude()}, std::nullopt},
        {"no bot", "hi", {}, {}, std::nullopt},
        {"seven photos", "hi", seven, {BotID::claude()}, "Send up to 6 photos at a time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the problem so that a text from one case can't satisfy the next.
        engine->setProblem(std::nullopt);
        engine->startChats(c.text, c.photos, c.bots);
        EXPECT_EQ(engine->problem(), c.problem);
        EXPECT_TRUE(engine->outbox().messages.empty());
    }
    // Photos alone are enough.
    engine->startChats("", {photo("1")}, {BotID::claude()});
    // The loop has not run since the call, so the message is still in the outbox.
    EXPECT_EQ(engine->outbox().messages.size(), 1u);

    // An engine without a client refuses at once with a problem text instead of queuing for later.
    auto offline = make(false, false);
    run(offline->start());
    offline->startChats("hi", {}, {BotID::claude()});
    EXPECT_EQ(offline->problem(), "Not connected to a Velto yet");
    EXPECT_TRUE(offline->outbox().messages.empty());
}

// Retrying takes the user's last message before the failed reply, here u2 with its attachment, and
// sends it again. It is possible only for a failed reply at the end of its chat, and only while no
// retry of it is queued.
TEST_F(SendingFixture, AFailedReplyThatEndsItsChatIsAskedAgainOnce) {
    Message first = message("u1", "a", "first");
    first.role = Message::Role::you;
    Message asked = message("u2", "a", "please");
    asked.role = Message::Role::you;
    Attachment shot;
    shot.id = "att-x";
    asked.attachments = {shot};
    const Message failedEarlier = message("b1", "a", "", MessageStatus::failed());
    const Message failed = message("b2", "a", "", MessageStatus::failed());
    installOne(chatAt("a", 100), {first, failedEarlier, asked, failed});
    Message alone = message("c1", "c", "", MessageStatus::failed());
    installOne(chatAt("c", 100), {alone});

    EXPECT_FALSE(engine->canRetry(failedEarlier));  // not the last
    EXPECT_FALSE(engine->canRetry(message("b2", "a", "", MessageStatus::done())));
    ASSERT_TRUE(engine->canRetry(failed));
    // The chat holds nothing but the failed reply, so there is nothing to ask again and the call
    // does nothing.
    engine->retry(alone);  // no words of the user before it
    EXPECT_TRUE(engine->outbox().messages.empty());

    // The failed first try keeps the message in the outbox for five seconds, which leaves time to
    // look at it and to try a second retry.
    sending->answers.push_back(HubFailure(HubError::unreachable()));  // held for the wait between tries
    engine->retry(failed);
    loop.runUntilIdle();
    ASSERT_EQ(engine->outbox().messages.size(), 1u);
    const OutgoingMessage& again = engine->outbox().messages[0];
    EXPECT_EQ(again.route, Route::chat("a"));
    EXPECT_EQ(again.text, "please");
    // Links the queued message to the failed reply, and so lets the engine turn down a second
    // retry of b2.
    EXPECT_EQ(again.retrying, "b2");
    EXPECT_FALSE(engine->canRetry(failed));  // already queued
    engine->retry(failed);
    EXPECT_EQ(engine->outbox().messages.size(), 1u);

    advance(5);
    ASSERT_EQ(sending->sent.size(), 2u);
    EXPECT_EQ(sending->sent[1].text, "please");
    // The attachment goes along by the id it already has on the message.
    EXPECT_EQ(sending->sent[1].attachments, (std::vector<std::string>{"att-x"}));
    EXPECT_TRUE(engine->outbox().messages.empty());
}

// A refused message that was typed returns to the draft, but the words of a retry still stand in
// the chat as u1. Putting them into the draft would show text the user did not type there.
TEST_F(SendingFixture, ARefusedRetryPutsNothingIntoADraft) {
    Message asked = message("u1", "a", "please");
    asked.role = Message::Role::you;
    const Message failed = message("b1", "a", "", MessageStatus::failed());
    installOne(chatAt("a", 100), {asked, failed});
    sending->answers.push_back(HubFailure(HubError::server("No.")));
    engine->retry(failed);
    loop.runUntilIdle();
    EXPECT_TRUE(engine->outbox().messages.empty());
    EXPECT_TRUE(engine->drafts().empty());
    EXPECT_EQ(engine->problem(), "No.");
}

// An offer waits until a save that includes the message has ended, whether or not it worked. A
// store that fails must not block sending, so the user is told and the message goes out anyway.
TEST_F(SendingFixture, EachMessageIsOfferedOnlyOnceAnEndedSaveHoldsItEvenAFailedOne) {
    store->failing = UnsentStore::SaveError::notRead();
    store->hold();
    type(chatA, "one");
    engine->send(chatA, false);
    loop.runUntilIdle();
    EXPECT_TRUE(sending->sent.empty());  // the sender's save hasn't ended
    store->letGo();
    loop.runUntilIdle();
    ASSERT_EQ(sending->sent.size(), 1u);
    EXPECT_EQ(engine->problem(), "Couldn't keep your unsent message on this device.");

    // A message queued behind the one being sent waits for a save of its own.
    store->failing.reset();
    // Keeps "two" waiting for its second try, so "three" is queued behind a message still being
    // sent.
    sending->answers.push_back(HubFailure(HubError::unreachable()));
    type(chatA, "two");
    engine->send(chatA, false);
    type(chatA, "three");
    engine->send(chatA, false);
    loop.runUntilIdle();
    // Starts at 1 because the first message went out after a save that failed.
    for (std::size_t i = 1; i < sending->sent.size(); ++i) {
        SCOPED_TRACE(sending->sent[i].text);
        const std::size_t before = sending->savesBefore.at(i);
        ASSERT_GE(before, 1u);
        bool held = false;
        // With `before` saves made by then, the newest is at before - 1. It must contain the
        // message now offered, found by its client id.
        for (const OutgoingMessage& m : store->saves.at(before - 1).outbox)
            if (m.clientId == sending->sent[i].clientId) held = true;
        EXPECT_TRUE(held);
    }
    advance(5);
    // "one" and "three" once, "two" twice.
    EXPECT_EQ(sending->sent.size(), 4u);
    EXPECT_TRUE(engine->outbox().messages.empty());
}

// The same fixture with a live connection, where the engine restarts a stopped route by itself.
struct LiveSending : SendingFixture {
    void SetUp() override {
        // The script has to be in place before the base SetUp, which starts the engine and
        // connects.
        sending->script(velto::test::RecordingHub::Script::open({HubEvent{HubEvent::Alive{}}}));
        SendingFixture::SetUp();
        ASSERT_EQ(engine->connection(), HubConnection::live);
    }
};

// A route that stops gets one automatic retry after two seconds, itself two tries five seconds
// apart. The allowance is then used up until a message gets through.
TEST_F(LiveSending, AStoppedRouteIsTriedOnceMoreUntilAMessageGoesThrough) {
    // Four failures cover both rounds of two tries, so the next offer after them succeeds.
    for (int i = 0; i < 4; ++i) sending->answers.push_back(HubFailure(HubError::unreachable()));
    type(chatA, "hello");
    engine->send(chatA, false);
    loop.runUntilIdle();
    advance(5);  // the wait between the two tries; then the route stops
    ASSERT_EQ(sentIds(), (std::vector<std::string>{"id-1", "id-1"}));
    EXPECT_EQ(engine->outbox().messages.at(0).stage, OutgoingMessage::Stage::notSent);
    // 1.9 seconds is just short of the retry, and 0.2 more passes it.
    advance(1.9);
    EXPECT_EQ(sending->sent.size(), 2u);
    advance(0.2);  // the automatic retry
    EXPECT_EQ(sending->sent.size(), 3u);
    advance(5);
    EXPECT_EQ(sentIds(), (std::vector<std::string>{"id-1", "id-1", "id-1", "id-1"}));
    advance(60);  // used up
    EXPECT_EQ(sending->sent.size(), 4u);
    EXPECT_EQ(engine->outbox().messages.at(0).stage, OutgoingMessage::Stage::notSent);

    // The user sends it again and it goes through: the route earns its retry back.
    engine->sendAgain(engine->outbox().messages.at(0));
    loop.runUntilIdle();
    EXPECT_EQ(sentIds().back(), "id-1");
    EXPECT_TRUE(engine->outbox().messages.empty());
    // Only the first two tries fail this time, so the automatic retry gets through and proves that
    // it was available again.
    for (int i = 0; i < 2; ++i) sending->answers.push_back(HubFailure(HubError::unreachable()));
    type(chatA, "again");
    engine->send(chatA, false);
    loop.runUntilIdle();
    advance(5);
    // Counted after both tries failed, so the one further offer can only be the automatic retry.
    const std::size_t stopped = sending->sent.size();
    advance(2.1);
    EXPECT_EQ(sending->sent.size(), stopped + 1);
    EXPECT_TRUE(engine->outbox().messages.empty());
}

}  // namespace
}  // namespace chat_engine_sending_test
}  // namespace velto::kit::test
