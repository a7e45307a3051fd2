/*
 * Checks the way from the hub's setup checklist to what the first-run screens show. The reply is
 * decoded first, then requiringBot and knowingAlerts correct steps from facts known on this
 * computer. Counts, badge, next step, button titles and links are worked out from the list
 * afterwards, so a correction changes them too. Both corrections return a list and leave one they
 * have no reason to change equal to the original.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/setup/FirstRun.h"
#include "VeltoKit/setup/SetupCalls.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::kit::setup;
using velto::kit::PermissionStatus;
namespace json = velto::platform::json;

namespace {

// By default a step is available, needed and opens nothing. The fixed words Label, Detail and Next
// make it plain when a correction has replaced them.
SetupStep step(std::string id, SetupState state, std::optional<SetupPlace> open = std::nullopt, bool available = true,
               bool optional = false) {
    // id is copied, not moved, because the next initialiser reads it again and braces are
    // evaluated from left to right.
    return SetupStep{id, id + " title", state, "Label", "Detail", "Next", std::move(open), available, optional};
}

SetupPlace place(std::string screen, std::optional<std::string> section = std::nullopt) {
    return SetupPlace{std::move(screen), std::move(section)};
}

std::vector<std::string> ids(const std::vector<SetupStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.id);
    return out;
}

}  // namespace

TEST(SetupChecklist, ReadsTheHubReply) {
    // The first step has a null open, the second an open without a section, and nextStep is
    // absent; all three are accepted.
    auto read = json::decode<SetupChecklist>(
        R"({"steps":[{"id":"bot","title":"A bot","state":"done","label":"Done","detail":"d","next":"","open":null,)"
        R"("available":true,"optional":false},{"id":"away","title":"Away","state":"someday","label":"?","detail":"",)"
        R"("next":"n","open":{"screen":"connect"},"available":false,"optional":true}]})");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_FALSE(read->nextStep);
    ASSERT_EQ(read->steps.size(), 2u);
    // A state word this code doesn't know must not cost the whole checklist, so it decodes as
    // unknown.
    EXPECT_EQ(read->steps[1].state, SetupState::unknown);
    EXPECT_EQ(read->steps[1].open, place("connect"));
    // Unlike an odd state, a step lacking its other fields, or a reply without steps, is refused
    // as a whole.
    EXPECT_FALSE(json::decode<SetupChecklist>(R"({"steps":[{"id":"bot"}]})"));
    EXPECT_FALSE(json::decode<SetupChecklist>(R"({"nextStep":"bot"})"));
    EXPECT_EQ(SetupState::fromRaw("not-yet"), SetupState::notYet);
    // fromRaw itself gives nothing for a strange word; turning that into unknown happens in
    // decoding.
    EXPECT_FALSE(SetupState::fromRaw("someday"));

    velto::platform::MainLoop loop;
    velto::test::RecordingHub hub;
    hub.reply("setup.checklist", R"({"steps":[],"nextStep":"bot"})");
    // setupChecklist is asynchronous, so the loop runs until it finishes. The fake hub answers
    // with the reply set above and records the call for the checks that follow.
    auto got = velto::test::runOnLoop(loop, setupChecklist(hub));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->nextStep, "bot");
    EXPECT_EQ(hub.calls[0].name, "setup.checklist");
    // The call sends an empty object as its input and sets no timeout.
    EXPECT_EQ(hub.calls[0].input.dump(), "{}");
    EXPECT_FALSE(hub.calls[0].timeout);
}

TEST(FirstRun, Counting) {
    struct Case {
        SetupChecklist checklist;
        // Optional steps are left out of both numbers, while unknown and unavailable ones count in
        // the total. The five-step case therefore gives 1 of 5.
        FirstRun::Progress progress;
        std::string summary;
        // Empty when nothing needed is left, which covers an empty checklist as well as a finished
        // one.
        std::optional<std::string> badge;
        // The hub's nextStep is followed if that step is still to do: e is chosen although d comes
        // first. If it is done or optional, the first needed step that is not yet done and
        // available is taken; with a done, u unknown and c unavailable, that is d.
        std::optional<std::string> next;
    } cases[] = {
        {{}, {0, 0}, "0 of 0 done", std::nullopt, std::nullopt},
        {{{step("a", SetupState::done), step("b", SetupState::done), step("o", SetupState::notYet, {}, true, true)}, "o"},
         {2, 2}, "2 of 2 done", std::nullopt, std::nullopt},
        {{{step("a", SetupState::done), step("u", SetupState::unknown), step("c", SetupState::notYet, {}, false),
           step("d", SetupState::notYet), step("e", SetupState::notYet)},
          "a"},
         {1, 5}, "1 of 5 done", "1/5", "d"},
        {{{step("d", SetupState::notYet), step("e", SetupState::notYet)}, "e"}, {0, 2}, "0 of 2 done", "0/2", "e"},
        {{{step("d", SetupState::notYet), step("o", SetupState::notYet, {}, true, true)}, "o"},
         {0, 1}, "0 of 1 done", "0/1", "d"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(FirstRun::progress(c.checklist), c.progress) << i;
        EXPECT_EQ(FirstRun::summary(c.checklist), c.summary) << i;
        EXPECT_EQ(FirstRun::badge(c.checklist), c.badge) << i;
        auto next = FirstRun::next(c.checklist);
        EXPECT_EQ(next ? std::optional(next->id) : std::nullopt, c.next) << i;
        // The sidebar row and the card appear exactly when there is a badge. Passing true as the
        // card's second argument hides it whatever is left.
        EXPECT_EQ(FirstRun::showsSidebarRow(c.checklist), c.badge.has_value()) << i;
        EXPECT_EQ(FirstRun::showsCard(c.checklist, false), c.badge.has_value()) << i;
        EXPECT_FALSE(FirstRun::showsCard(c.checklist, true)) << i;
    }
    EXPECT_FALSE(FirstRun::badge(std::nullopt));
    EXPECT_FALSE(FirstRun::showsCard(std::nullopt, false));
    SetupChecklist mixed{{step("a", SetupState::done), step("b", SetupState::notYet), step("c", SetupState::unknown)}, {}};
    // left holds only steps known to be undone, so c with its unknown state is missing here,
    // though needed includes it.
    EXPECT_EQ(ids(FirstRun::left(mixed)), std::vector<std::string>{"b"});
    EXPECT_EQ(ids(FirstRun::needed(mixed)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FirstRun, CorrectingForAMissingBot) {
    SetupChecklist list{{step("alerts", SetupState::unknown), step("bot", SetupState::done)}, {}};
    // The second argument says whether a bot exists. Not knowing must change nothing, just like
    // knowing that there is one.
    EXPECT_EQ(FirstRun::requiringBot(list, std::nullopt), list);
    EXPECT_EQ(FirstRun::requiringBot(list, true), list);
    // The hub says done, but there is no bot, so state and words are rewritten. The title stays,
    // and an empty open and nextStep are filled in.
    auto fixed = FirstRun::requiringBot(list, false);
    const auto& bot = fixed.steps[1];
    EXPECT_EQ(bot.state, SetupState::notYet);
    EXPECT_EQ(bot.label, "Not yet");
    EXPECT_EQ(bot.detail, "No bot has been made yet.");
    EXPECT_EQ(bot.next, "Make a bot to start chatting.");
    EXPECT_EQ(bot.open, place("bots"));
    EXPECT_EQ(bot.title, "bot title");
    EXPECT_EQ(fixed.nextStep, "bot");
    EXPECT_EQ(FirstRun::link(bot), "velto://page/bots");
    EXPECT_EQ(FirstRun::buttonTitle(bot, std::nullopt), "Open Bots");

    // A nextStep and an open place that are already set survive the correction; it only fills
    // gaps.
    list.nextStep = "alerts";
    list.steps[1].open = place("projects");
    fixed = FirstRun::requiringBot(list, false);
    EXPECT_EQ(fixed.nextStep, "alerts");
    EXPECT_EQ(fixed.steps[1].open, place("projects"));

    // The step is already undone, so the list comes back untouched, and even the empty nextStep
    // stays empty.
    SetupChecklist notDone{{step("bot", SetupState::notYet)}, {}};
    EXPECT_EQ(FirstRun::requiringBot(notDone, false), notDone);
}

TEST(FirstRun, CorrectingFromTheAlertPermission) {
    SetupChecklist list{{step("alerts", SetupState::unknown, place("settings", "notifications")), step("bot", SetupState::notYet)},
                        "bot"};
    // Without a permission status the alerts step stays unknown; it isn't guessed.
    EXPECT_EQ(FirstRun::knowingAlerts(list, std::nullopt), list);
    struct Case {
        PermissionStatus status;
        SetupState state;
        std::string label, detail, next;
        // False where pressing would achieve nothing: alerts are already allowed, or a restriction
        // on the Mac holds them off.
        bool button;
    } cases[] = {
        {PermissionStatus::notAsked, SetupState::notYet, "Not yet", "Velto hasn't asked this Mac to show alerts yet.",
         "Press Allow to hear when a bot answers or needs you.", true},
        {PermissionStatus::allowed, SetupState::done, "Done", "This Mac shows Velto alerts.", "", false},
        {PermissionStatus::refused, SetupState::notYet, "Not yet", "Alerts are off for Velto on this Mac.",
         "Press Open Settings, then switch Velto on.", true},
        {PermissionStatus::restricted, SetupState::notYet, "Not yet", "This Mac doesn't let Velto show alerts.",
         "A profile or Screen Time on this Mac is holding them off.", false},
    };
    for (const auto& c : cases) {
        // Every pass starts again from the same list, so no case builds on the one before.
        auto fixed = FirstRun::knowingAlerts(list, c.status);
        const auto& alerts = fixed.steps[0];
        EXPECT_EQ(alerts.state, c.state);
        EXPECT_EQ(alerts.label, c.label);
        EXPECT_EQ(alerts.detail, c.detail);
        EXPECT_EQ(alerts.next, c.next);
        // step() made alerts a needed step; the correction turns it optional. That is why progress
        // below is 0 of 1 for every status: only the bot counts, even when alerts are done.
        EXPECT_TRUE(alerts.optional);
        EXPECT_EQ(alerts.open, place("settings", "notifications"));
        EXPECT_EQ(fixed.nextStep, "bot");
        EXPECT_EQ(FirstRun::hasButton(alerts, c.status), c.button) << c.label;
        EXPECT_EQ(FirstRun::progress(fixed), (FirstRun::Progress{0, 1}));
    }
    // Only an unknown state is corrected. A definite one from the hub stays, even when the
    // permission says otherwise.
    SetupChecklist known{{step("alerts", SetupState::notYet)}, {}};
    EXPECT_EQ(FirstRun::knowingAlerts(known, PermissionStatus::allowed), known);
}

TEST(FirstRun, WordsButtonsAndLinks) {
    struct Case {
        SetupStep step;
        std::optional<PermissionStatus> status;
        // The title is worked out even where no button is shown. For alerts leading to settings it
        // is Allow until a status is known and Open Settings once refused; other places go by
        // their screen.
        std::string title;
        // A button needs a place to open and a step that is available and not done. Alerts also
        // lose theirs when allowed or restricted.
        bool button;
        // For the connect screen the step's id picks the link: away and pair lead to different
        // targets, but away with the bots screen gets the ordinary page. Of the sections tried,
        // velto and bot-tools are carried over as a group and voice is dropped. Screen names are
        // case-sensitive, so Chats has no link although its button still shows.
        std::optional<std::string> link;
    } cases[] = {
        {step("alerts", SetupState::notYet, place("settings")), std::nullopt, "Allow", true, "velto://page/settings"},
        {step("alerts", SetupState::notYet, place("settings")), PermissionStatus::refused, "Open Settings", true,
         "velto://page/settings"},
        {step("alerts", SetupState::notYet, place("settings")), PermissionStatus::restricted, "Open Settings", false,
         "velto://page/settings"},
        {step("alerts", SetupState::notYet, place("bots")), PermissionStatus::allowed, "Open Bots", false, "velto://page/bots"},
        {step("x", SetupState::notYet), std::nullopt, "Open", false, std::nullopt},
        {step("away", SetupState::notYet, place("connect")), std::nullopt, "Open Connect", true, "velto-connect://away"},
        {step("away", SetupState::notYet, place("bots")), std::nullopt, "Open Bots", true, "velto://page/bots"},
        {step("pair", SetupState::notYet, place("connect")), std::nullopt, "Add a device", true,
         "velto://page/settings?sheet=add-computer"},
        {step("m", SetupState::notYet, place("machines")), std::nullopt, "Open Devices", true, "velto://page/machines"},
        {step("s", SetupState::notYet, place("settings", "velto")), std::nullopt, "Open Settings", true,
         "velto://page/settings?group=velto"},
        {step("s", SetupState::notYet, place("settings", "bot-tools")), std::nullopt, "Open Settings", true,
         "velto://page/settings?group=bot-tools"},
        {step("s", SetupState::notYet, place("settings", "voice")), std::nullopt, "Open Settings", true,
         "velto://page/settings"},
        {step("p", SetupState::notYet, place("projects")), std::nullopt, "Open Projects", true, "velto://page/projects"},
        {step("c", SetupState::notYet, place("chats")), std::nullopt, "Start a chat", true, "velto://page/chat"},
        {step("c", SetupState::notYet, place("Chats")), std::nullopt, "Open", true, std::nullopt},
        {step("d", SetupState::done, place("bots")), std::nullopt, "Open Bots", false, "velto://page/bots"},
        {step("u", SetupState::notYet, place("bots"), false), std::nullopt, "Open Bots", false, "velto://page/bots"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstRun::buttonTitle(c.step, c.status), c.title) << c.step.id;
        EXPECT_EQ(FirstRun::hasButton(c.step, c.status), c.button) << c.step.id << " " << c.title;
        EXPECT_EQ(FirstRun::link(c.step), c.link) << c.step.id << " " << c.title;
    }
    auto unavailable = step("u", SetupState::notYet, {}, false);
    // An unavailable step shows this word in place of the label the hub sent.
    EXPECT_EQ(FirstRun::word(unavailable), "Coming");
    EXPECT_EQ(FirstRun::word(step("u", SetupState::notYet)), "Label");
    // Ties the alerts step to the notifications permission even when it is done; the bot step has
    // no permission to ask for.
    EXPECT_EQ(FirstRun::permission(step("alerts", SetupState::done)), velto::kit::PermissionKind::notifications);
    EXPECT_FALSE(FirstRun::permission(step("bot", SetupState::done)));
}
