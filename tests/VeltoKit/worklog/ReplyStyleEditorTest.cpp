/*
 * Checks how a bot's reply style is shown, drafted and sent to the hub, without a network or a UI.
 * The first tests build options and faces straight from a fixed view and a draft, so they need no
 * event loop. The fixture tests drive a model against a recording hub: a reply is set, and
 * sometimes held, before the coroutine starts, then the loop is polled by hand until it has
 * nothing ready. That lets a test look at the model while a call is still waiting, release or
 * cancel the call, and poll again to see the outcome.
 */
#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/worklog/ReplyStyleEditor.h"
#include "tests/fakes/RecordingHub.h"

namespace {

using namespace velto::kit;
namespace json = velto::platform::json;

// Builds a view whose four bots each have a different kind of saved style: none of their own,
// custom words, a built-in style with edited words, and a style that is no longer among the
// presets.
ReplyStyleView view(std::optional<std::string> defaultName = "Friendly") {
    ReplyStyleView v;
    v.presets = {{"brief", "Brief", "Short answers", "Be brief."}, {"warm", "Warm", "Kind answers", "Be warm."}};
    v.defaultName = std::move(defaultName);
    v.bots = {{"claude", "Claude", "", "", {"", "Default", "", "default", false}},
              {"codex", "Codex", "custom", "My own words", {"custom", "Custom", "My own words", "bot", false}},
              {"hermes", "Hermes", "warm", "Be warm, edited.", {"warm", "Warm", "Be warm, edited.", "bot", true}},
              {"old", "Old", "retired", "", {"retired", "Retired", "Old words", "bot", false}}};
    return v;
}

// The id must be one of the view's bots, since the result is dereferenced without a check. Keep
// the view in a named variable for as long as the reference is used.
const BotReplyStyle& bot(const ReplyStyleView& v, const char* id) { return *v.bot(id); }

TEST(ReplyStyleOption, SameAsDefaultThenPresetsThenCustom) {
    const auto options = ReplyStyleOption::all(view());
    // Two presets plus the entry before them and the one after them make four, so custom sits at
    // index 3.
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0], (ReplyStyleOption{"", "Same as the default", "Follows the default (now Friendly)"}));
    EXPECT_EQ(options[0].id(), "same");
    EXPECT_EQ(options[1].id(), "brief");
    EXPECT_EQ(options[3], (ReplyStyleOption{"custom", "Custom", "Your own words"}));
    // With no default name there is nothing to put in the brackets, so the whole "(now ...)" part
    // goes.
    EXPECT_EQ(ReplyStyleOption::all(view(std::nullopt))[0].sub, "Follows the default");
}

TEST(ReplyStyleFace, WhatTheEditorShows) {
    const ReplyStyleView v = view();
    // The saved preset "retired" matches no entry in the view's presets, so the face falls back to
    // following the default, even though the bot's effective words are still "Old words".
    const ReplyStyleFace gone(v, bot(v, "old"), {});
    EXPECT_EQ(gone.picked, "");
    EXPECT_EQ(gone.saved, "");
    EXPECT_TRUE(gone.followsDefault());
    EXPECT_EQ(gone.kind, ReplyWordsKind::follows);

    // Custom picked on a draft while a built-in style is saved.
    ReplyStyleDraft draft;
    // Custom has no words yet, so choosing it asks for writing instead of sending anything. The
    // draft then holds an empty text, which differs from no text: typing is on, but saving stays
    // off until there are words.
    EXPECT_EQ(draft.choose("custom", "warm"), ReplyStyleDraft::Next(ReplyStyleDraft::Write{}));
    EXPECT_EQ(draft, (ReplyStyleDraft{true, false, std::string()}));
    ReplyStyleFace adding(v, bot(v, "hermes"), draft);
    EXPECT_EQ(adding.picked, "custom");
    EXPECT_EQ(adding.kind, ReplyWordsKind::custom);
    EXPECT_TRUE(adding.typing);
    EXPECT_FALSE(adding.canSave);
    EXPECT_EQ(adding.title(), "Your own words");
    draft.text = "New words";
    EXPECT_TRUE(ReplyStyleFace(v, bot(v, "hermes"), draft).canSave);

    // The saved pick clears the draft; another style is sent as it is.
    EXPECT_EQ(draft.choose("warm", "warm"), ReplyStyleDraft::Next(ReplyStyleDraft::Stay{}));
    EXPECT_EQ(draft, ReplyStyleDraft{});
    draft.edit("typed");
    // Choosing a style to send leaves the draft untouched, so the typed words are still there
    // while the outcome of the save is unknown.
    EXPECT_EQ(draft.choose("brief", "warm"), ReplyStyleDraft::Next(ReplyStyleDraft::Save{"brief"}));
    EXPECT_EQ(draft, (ReplyStyleDraft{false, true, std::string("typed")}));

    // Editing a built-in style's words, then cancelling.
    ReplyStyleDraft editing;
    const ReplyStyleFace before(v, bot(v, "hermes"), editing);
    EXPECT_FALSE(before.typing);
    EXPECT_TRUE(before.canEdit);
    EXPECT_TRUE(before.edited);
    EXPECT_TRUE(before.leavesWithCancel());
    editing.edit("Be warm, edited.");
    const ReplyStyleFace during(v, bot(v, "hermes"), editing);
    EXPECT_TRUE(during.typing);
    EXPECT_FALSE(during.canEdit);
    editing.cancel();
    EXPECT_EQ(ReplyStyleFace(v, bot(v, "hermes"), editing), before);

    // Extra spaces are no change.
    const ReplyStyleFace spaces(v, bot(v, "codex"), ReplyStyleDraft{false, false, std::string("  My   own words ")});
    // Runs of spaces collapse and the ends are trimmed before comparing, giving "My own words",
    // the same as the saved text. The letter count uses the tidied words too: 2 + 3 + 5 letters
    // and 2 single spaces make 12.
    EXPECT_FALSE(spaces.changed);
    EXPECT_FALSE(spaces.canSave);
    EXPECT_EQ(spaces.letters, 12);
    EXPECT_EQ(spaces.savedOption()->name, "Custom");

    const ReplyStyleFace nothing(v, bot(v, "claude"), {});
    EXPECT_EQ(nothing.nothingSays(), "The default adds nothing, so this bot writes the way it normally does.");
    EXPECT_EQ(nothing.title(), std::nullopt);
}

// A model on a hub whose replies the test holds; the coroutines run on the test's own loop.
struct ModelFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the model goes before the hub it points to and
    // before the counter its id maker reaches through this. Keep the model last.
    asio::io_context io;
    velto::test::RecordingHub hub;
    int ids = 0;
    ReplyStyleModel model{"codex", &hub, view(), [this] { return "ID-" + std::to_string(++ids); }};

    // Starts the work and runs it as far as it can go; the result stays empty while a hub call is
    // held. The awaitable and the result pointer are passed as parameters, not captured, because
    // the lambda is gone once the statement ends while the coroutine may still be suspended. The
    // restart matters because a poll that runs out of work leaves the context stopped, and later
    // polls would then do nothing.
    template <class T>
    std::shared_ptr<std::optional<T>> start(asio::awaitable<T> work) {
        auto out = std::make_shared<std::optional<T>>();
        asio::co_spawn(io, [](asio::awaitable<T> w, std::shared_ptr<std::optional<T>> o) -> asio::awaitable<void> {
            o->emplace(co_await std::move(w));
        }(std::move(work), out), asio::detached);
        io.poll();
        io.restart();
        return out;
    }
    // The same for work that gives nothing: whether it has ended.
    std::shared_ptr<bool> begin(asio::awaitable<void> work) {
        auto ended = std::make_shared<bool>(false);
        asio::co_spawn(io, [](asio::awaitable<void> w, std::shared_ptr<bool> e) -> asio::awaitable<void> {
            co_await std::move(w);
            *e = true;
        }(std::move(work), ended), asio::detached);
        io.poll();
        io.restart();
        return ended;
    }
    // For work that must end within one poll. If it is still waiting, the expectation fails and
    // false is returned, so don't use it on a held call.
    bool finish(asio::awaitable<bool> work) {
        auto out = start(std::move(work));
        EXPECT_TRUE(out->has_value());
        return out->value_or(false);
    }
    // Needed after a release or a cancel, which only make the coroutine ready; it resumes here.
    void turn() {
        io.poll();
        io.restart();
    }
    std::string sentId(std::size_t i) { return hub.calls.at(i).input.at("clientId"); }
    // The hub's answer for the one bot the model edits. The arguments are pasted into the JSON
    // unescaped, so they must hold no quotes or backslashes.
    std::string answer(const std::string& preset, const std::string& text) {
        return "{\"presets\":[],\"bots\":[{\"bot\":\"codex\",\"preset\":\"" + preset + "\",\"text\":\"" + text +
               "\",\"effective\":{\"name\":\"x\",\"text\":\"" + text + "\"}}]}";
    }
};

TEST_F(ModelFixture, TheEmptyPickResetsAndDroppedWordsComeBack) {
    std::vector<ReplyStyleField> told;
    model.observe([&](ReplyStyleField f) { told.push_back(f); });
    hub.reply("bot.replystyle.reset", answer("", ""));
    EXPECT_EQ(finish(model.choose("")), true);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "bot.replystyle.reset");
    EXPECT_EQ(model.dropped(), (ReplyStyleDropped{"custom", "My own words", "Your own words were dropped."}));
    // Busy is told twice, when the change starts and when it ends. The new view comes in between,
    // and the dropped words are told last, once the model is free for an undo.
    EXPECT_EQ(told, (std::vector<ReplyStyleField>{ReplyStyleField::busy, ReplyStyleField::view, ReplyStyleField::busy,
                                                  ReplyStyleField::dropped}));

    // The undo goes out as an ordinary set of the old custom words. Its id is ID-2 because the
    // reset used up ID-1, and its success clears the dropped words, so a second undo has nothing
    // to do and gives false.
    hub.reply("bot.replystyle.set", answer("custom", "My own words"));
    EXPECT_EQ(finish(model.undo()), true);
    EXPECT_EQ(json::text(hub.calls[1].input),
              R"({"bot":"codex","preset":"custom","text":"My own words","clientId":"ID-2"})");
    EXPECT_EQ(model.dropped(), std::nullopt);
    EXPECT_EQ(finish(model.undo()), false);
}

TEST_F(ModelFixture, OneChangeAtATime) {
    hub.hold("bot.replystyle.set");
    hub.reply("bot.replystyle.set", answer("custom", "a"));
    auto first = start(model.save("custom", " a "));
    EXPECT_TRUE(model.busy());
    // The second save is turned away while the first waits: it gives false at once and the hub
    // still has one call. It is not queued for later.
    EXPECT_EQ(finish(model.save("custom", "b")), false);
    EXPECT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(json::text(hub.calls[0].input), R"({"bot":"codex","preset":"custom","text":"a","clientId":"ID-1"})");
    EXPECT_TRUE(hub.release("bot.replystyle.set"));
    turn();
    EXPECT_EQ(*first, std::optional<bool>(true));
    EXPECT_FALSE(model.busy());
}

TEST_F(ModelFixture, ClientIdsAreKeptOnlyWhileTheOutcomeIsUnclear) {
    struct Step {
        velto::platform::Result<std::string, HubFailure> reply;
        std::string id;
    };
    // Each step names the id sent in that step, so an id shows what the step before it left
    // behind. The two "boom" failures leave the outcome open, so ID-1 is sent three times until
    // the success settles it. The server's error and the refusal settle theirs as well, giving
    // ID-2, ID-3 and ID-4. The last "boom" keeps ID-4 for the final step.
    for (const Step& s : {
             Step{HubFailure(HubError::failing("boom")), "ID-1"},
             Step{HubFailure(HubError::failing("boom")), "ID-1"},
             Step{answer("brief", ""), "ID-1"},
             Step{HubFailure(HubError::server("No such style.")), "ID-2"},
             Step{HubFailure(HubError::refused()), "ID-3"},
             Step{HubFailure(HubError::failing("boom")), "ID-4"},
             Step{HubFailure(HubError::unreachable()), "ID-4"},
         }) {
        // The same call is answered differently in each round, so the earlier reply has to be
        // replaced, not just inserted.
        hub.replies.insert_or_assign("bot.replystyle.set", s.reply);
        const bool ok = finish(model.choose("brief"));
        EXPECT_EQ(ok, static_cast<bool>(s.reply));
        EXPECT_EQ(sentId(hub.calls.size() - 1), s.id);
        if (!ok) {
            ASSERT_TRUE(model.problem());
            const bool never = hubNeverGotIt(s.reply.error());
            EXPECT_EQ(model.problem()->starts_with("Couldn't tell whether it changed. "), !never) << *model.problem();
        }
    }
    model.clearProblem();
    EXPECT_EQ(model.problem(), std::nullopt);
}

// The hub client throws when its caller is cancelled: the change is worded as a failure and the model
// is free for the next one, which repeats the same client id since the hub may have got it.
TEST_F(ModelFixture, AChangeCancelledWhileItWaitsFailsInWordsAndFreesTheModel) {
    hub.hold("bot.replystyle.set");
    hub.reply("bot.replystyle.set", answer("custom", "a"));
    asio::cancellation_signal cancel;
    std::optional<bool> ok;
    // The slot is bound to the completion handler, which is how the signal reaches the spawned
    // coroutine. A null exception pointer shows that the cancellation was turned into a plain
    // false inside the model and did not escape from save.
    asio::co_spawn(io, model.save("custom", "a"),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr failure, bool done) {
                       EXPECT_FALSE(failure);
                       ok = done;
                   }));
    turn();
    ASSERT_TRUE(model.busy());
    cancel.emit(asio::cancellation_type::terminal);
    turn();
    EXPECT_EQ(ok, std::optional<bool>(false));
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.problem(), std::optional<std::string>("Couldn't tell whether it changed. Cancelled."));

    auto again = start(model.save("custom", "a"));
    EXPECT_TRUE(hub.release("bot.replystyle.set"));
    turn();
    EXPECT_EQ(*again, std::optional<bool>(true));
    EXPECT_EQ(sentId(1), sentId(0));
}

TEST_F(ModelFixture, ALateReadIsDroppedAndACancelledOneIsSilent) {
    hub.hold("bot.replystyle.read");
    hub.reply("bot.replystyle.read", answer("warm", "stale"));
    // This read is held while a change is sent and answered. When its older answer arrives at
    // last, it must not overwrite the newer style, so the preset stays "brief" and not "warm"; the
    // load itself still ends normally.
    auto read = begin(model.load());
    hub.reply("bot.replystyle.set", answer("brief", ""));
    EXPECT_EQ(finish(model.choose("brief")), true);
    hub.release("bot.replystyle.read");
    turn();
    EXPECT_TRUE(*read);
    EXPECT_EQ(model.mine()->preset, "brief");

    // A read that fails while its task is cancelled says nothing.
    hub.fail("bot.replystyle.read", HubError::unreachable());
    asio::cancellation_signal cancel;
    bool finished = false;
    asio::co_spawn(io, model.load(), asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr failure) {
                       EXPECT_FALSE(failure) << "a cancelled read throws nothing";
                       finished = true;
                   }));
    turn();
    cancel.emit(asio::cancellation_type::terminal);
    turn();
    EXPECT_TRUE(finished);
    EXPECT_EQ(model.readProblem(), std::nullopt);

    hub.hold("bot.replystyle.read");
    // The same failing reply is still set, but nothing cancels this read, so its problem is kept
    // and also becomes the model's message.
    auto failing = begin(model.load());
    hub.release("bot.replystyle.read");
    turn();
    EXPECT_TRUE(model.readProblem());
    EXPECT_EQ(model.message(), model.readProblem());
}

TEST(ReplyStyleModel, WithoutAClient) {
    asio::io_context io;
    ReplyStyleModel model("codex", nullptr, view());
    // Starts as true so that the false below can only come from save.
    bool ok = true;
    // The captures are references to locals, which is fine because the loop runs to its end before
    // they go out of scope.
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        ok = co_await model.save("custom", "words");
        co_await model.load();
    }, asio::detached);
    io.run();
    EXPECT_FALSE(ok);
    ASSERT_TRUE(model.problem());
    EXPECT_FALSE(model.problem()->starts_with("Couldn't tell"));  // no hub: surely never sent
    EXPECT_EQ(model.readProblem(), model.problem());
    ReplyStyleModel blank("nobody", nullptr, std::nullopt);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { ok = co_await blank.choose("brief"); }, asio::detached);
    // The first run ended for lack of work and left the context stopped; without a restart the
    // next run would return at once and the new coroutine would not start.
    io.restart();
    io.run();
    EXPECT_FALSE(ok);
    // With no view there is no bot to change, and choosing then ends without any problem text,
    // unlike the missing client above.
    EXPECT_EQ(blank.problem(), std::nullopt);
}

}  // namespace
