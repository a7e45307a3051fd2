/*
 * Renders UpdatesBlock to a tree of nodes, presses and types in it as a person would, and compares
 * the tree with the state of the updater behind it. UpdatesView puts a scene on top of the shared
 * updates fixture, and make() has to come before the first render, because the block is given the
 * objects that it leaves behind. A tree shows one moment, so the tests render again after a press,
 * a check or a change of address. The cases go from the status line through offers, refusals and
 * ready updates to where the block sits, and end with the settings.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/home/ConnectKept.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/updates/UpdatesBlock.h"
#include "tests/VeltoConnect/home/FakeSetupTool.h"
#include "tests/VeltoConnect/updates/UpdatesFixture.h"
#include "tests/support/RunOnLoop.h"

namespace velto::connect {
namespace {

using platform::Duration;
using ui::Node;

// The fixture is the base class and so is built before the members here, which take its loop,
// environment and clock.
struct UpdatesView : UpdatesFixture {
    ConnectKept kept{loop, environment};
    // Read at each render, like the version below, so a test changes it and renders again.
    bool backupsApply = false;
    std::optional<std::string> version = "2026.11.8.0";
    // The block is built anew for each render from the current pointers and the current clock. A
    // later make() therefore needs no new scene, and words such as "just now" follow the test's
    // clock.
    ui::Scene scene{[this] {
        return ui::view(UpdatesBlock{updates.get(), home.get(), &kept, backupsApply, [] {}, &loop, clock.now(), version});
    }};

    // Runs one check to its end. With automatic download on, the copy may not be ready yet when
    // this returns, so those tests go on turning the loop until readyOffer() is set.
    void check() {
        test::runOnLoop(loop, [](std::shared_ptr<kit::AppUpdater> u) -> asio::awaitable<bool> {
            co_await u->checkNow();
            co_return true;
        }(updater));
    }
    // A miss is reported with the whole tree but doesn't stop the test, so callers check for null
    // before they use the result. The pointer leads into the given tree and is no longer good once
    // that tree is replaced.
    const Node* text(const Node& tree, std::string_view words) {
        const Node* n = ui::findText(tree, words);
        EXPECT_NE(n, nullptr) << words << "\n" << ui::dump(tree);
        return n;
    }
};

TEST_F(UpdatesView, UpToDateShowsTheStatusLineAndTheSettingsOnlyWhenAsked) {
    make(std::nullopt);
    updates->start(*home, {});
    updater->setAutoDownload(false);
    // The same version as the one installed, so the check succeeds and has nothing to offer.
    publishManifest("2026.11.8.0");
    check();
    Node tree = scene.render();
    const Node* status = text(tree, "Up to date (2026.11.8.0)");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->look.colour, Ink::quiet);
    EXPECT_FALSE(ui::hasText(tree, "Update address"));
    EXPECT_FALSE(ui::findButton(tree, "Restart to Update"));

    ASSERT_TRUE(ui::press(tree, "Update settings"));
    // The press changes the state, not the tree it was made on; the opened settings appear only in
    // a new render.
    tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Update address"));
    EXPECT_TRUE(ui::findButton(tree, "Done with update settings"));
    EXPECT_TRUE(ui::hasText(tree, "Velto Connect version 2026.11.8.0"));
    ASSERT_TRUE(ui::press(tree, "Done with update settings"));
    EXPECT_FALSE(ui::hasText(scene.render(), "Update address"));
}

TEST_F(UpdatesView, AFailedCheckShowsInTheAttentionColour) {
    make(std::nullopt);
    // Nothing was published, so the check fails on the missing manifest.
    check();
    Node tree = scene.render();
    ASSERT_EQ(updater->outcome().kind, kit::UpdateOutcome::Kind::failed);
    // The words are taken from the updater, so this test is about the colour and holds whatever
    // the failure is called.
    const Node* status = text(tree, updater->statusLine());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->look.colour, Ink::attention);
}

TEST_F(UpdatesView, TheSettingsNeverSayNotCheckedUnderAFailedCheckNorTwice) {
    make(std::nullopt);
    updater->setUrl("");
    // Opens the settings only where they are closed. They stay open from one render to the next,
    // so the later calls find no button to press and just return the current tree.
    auto settingsOpen = [&] {
        Node tree = scene.render();
        if (ui::findButton(tree, "Update settings")) {
            EXPECT_TRUE(ui::press(tree, "Update settings"));
            tree = scene.render();
        }
        return tree;
    };
    // Counts the texts that equal the words exactly, because hasText() couldn't tell one showing
    // from two.
    auto count = [](const Node& tree, const std::string& words) {
        const auto shown = ui::texts(tree);
        return std::count(shown.begin(), shown.end(), words);
    };
    // Never checked: said once.
    updater->setUrl(std::string(base) + "manifest.json");
    Node tree = settingsOpen();
    EXPECT_EQ(count(tree, "Not checked yet"), 1) << ui::dump(tree);

    // A check that failed: its words, and nothing that says no check was made.
    check();
    tree = settingsOpen();
    EXPECT_TRUE(ui::hasText(tree, "The update address answered 404, not a release."));
    EXPECT_EQ(count(tree, "Not checked yet"), 0) << ui::dump(tree);
    EXPECT_TRUE(ui::hasText(tree, "No check has worked yet"));

    // Once one has worked, when that was.
    publishManifest("2026.11.8.0");
    check();
    // With the files gone the next check fails again. The line must then still give the time of
    // the check that worked, and not fall back to saying that none has.
    fetcher->files.clear();
    check();
    tree = settingsOpen();
    EXPECT_TRUE(ui::hasText(tree, "Checked just now")) << ui::dump(tree);
}

// A launch after a check of an earlier run (a relaunch after an update) says when that check was, once,
// and nothing of an address that didn't change.
TEST_F(UpdatesView, ALaunchAfterACheckSaysWhenItWasOnce) {
    // Stored before make(), so that the updater finds it as left by an earlier run. The date is
    // the test clock's own present, which makes its age zero and the words "Checked just now".
    defaults->set("updates.lastCheck", nlohmann::json{{"date", clock.now().sinceReference}});
    make(std::nullopt);
    Node tree = scene.render();
    ASSERT_TRUE(ui::press(tree, "Update settings"));
    tree = scene.render();
    const auto shown = ui::texts(tree);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Checked just now"), 1) << ui::dump(tree);
    EXPECT_FALSE(ui::hasText(tree, "Not checked since the address changed")) << ui::dump(tree);
}

TEST_F(UpdatesView, InstallAsksFirstAndCancelGoesBack) {
    make(std::nullopt);
    // Keeps the update on offer; with automatic download it would move on to ready and show
    // another button.
    updater->setAutoDownload(false);
    publishManifest("2026.11.9.0", "Faster sign-in");
    check();
    Node tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Update available: 2026.11.9.0"));
    EXPECT_TRUE(ui::hasText(tree, "Faster sign-in"));
    EXPECT_FALSE(ui::findButton(tree, "Install and restart Connect"));

    // The first press only asks. Nothing is installed before the second button, so Cancel can go
    // back with the offer unharmed.
    ASSERT_TRUE(ui::press(tree, "Install"));
    EXPECT_TRUE(updates->asking());
    tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, ConnectUpdates::restartWords(*home)));
    EXPECT_TRUE(ui::findButton(tree, "Cancel"));
    // The question takes the place of the first button, so the two steps are never on screen
    // together.
    EXPECT_FALSE(ui::findButton(tree, "Install"));
    ASSERT_TRUE(ui::press(tree, "Cancel"));
    tree = scene.render();
    EXPECT_FALSE(ui::findButton(tree, "Install and restart Connect"));
    EXPECT_TRUE(ui::findButton(tree, "Install"));
    EXPECT_TRUE(updater->offer());
}

TEST_F(UpdatesView, AnOfferWithoutNotesShowsNoNotesLine) {
    make(std::nullopt);
    updater->setAutoDownload(false);
    publishManifest("2026.11.9.0", "");
    check();
    Node tree = scene.render();
    auto shown = ui::texts(tree);
    // An empty text would still take up a line in the block, so the row has to be left out
    // altogether and not drawn with no words.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), ""), 0) << ui::dump(tree);
}

TEST_F(UpdatesView, InstallingWhileAReplyRunsKeepsTheOfferAndSaysWhy) {
    // The tool would succeed if it ran, so only the running reply can be what stops this install.
    make(test::fakeSetupTool(dir, {"{\"done\":true,\"relaunch\":true}\n"}));
    runningNow = {"Claude"};
    updates->start(*home, [this] { return runningNow; });
    updater->setAutoDownload(false);
    publishManifest("2026.11.9.0");
    check();
    ASSERT_TRUE(ui::press(scene.render(), "Install"));
    Node tree = scene.render();
    // Never disabled, even while the reason stands.
    ASSERT_TRUE(ui::press(tree, "Install and restart Connect"));
    // Pressing closes the question even though the install is refused.
    EXPECT_FALSE(updates->asking());
    loop.runUntilIdle();
    tree = scene.render();
    EXPECT_TRUE(ui::findButton(tree, "Install"));
    auto reasons = ui::findAll(tree, [](const Node& n) { return n.kind == ui::Kind::text && n.text == ConnectUpdates::replyRunning; });
    // The same words stand twice in the block, both in the attention colour, and the refusal
    // counts as a failed install while the offer stays.
    ASSERT_EQ(reasons.size(), 2u) << ui::dump(tree);
    for (auto* r : reasons) EXPECT_EQ(r->look.colour, Ink::attention);
    EXPECT_TRUE(updater->installFailed());
    // No recorded arguments: the refusal came before the tool was started.
    EXPECT_FALSE(std::filesystem::exists(dir / "tool/velto-setup.args"));
}

// The words say that the install failed; the detail under them says why, so that a person can act on it.
TEST_F(UpdatesView, AFailedInstallShowsItsDetailUnderTheMessage) {
    make(std::nullopt);
    updates->start(*home, [this] { return runningNow; });
    updater->setAutoDownload(false);
    // Only the manifest is there, without the archive it names. The check therefore finds an
    // update and the install then fails at the download with a 404.
    publishManifest("2026.11.9.0");
    check();
    ASSERT_TRUE(ui::press(scene.render(), "Install"));
    ASSERT_TRUE(ui::press(scene.render(), "Install and restart Connect"));
    ASSERT_TRUE(loop.runUntil([&] { return updater->installFailed(); }, std::chrono::seconds(10)));
    Node tree = scene.render();
    // The message is for anyone, in the attention colour; the detail is quieter and carries the
    // cause.
    const Node* message = text(tree, "The update couldn't be installed and nothing was changed, so try again.");
    const Node* detail = text(tree, "The download address answered 404. Nothing was changed.");
    ASSERT_TRUE(message && detail);
    EXPECT_EQ(message->look.colour, Ink::attention);
    EXPECT_EQ(detail->look.colour, Ink::quiet);
    auto shown = ui::texts(tree);
    // The texts are listed in the order of the tree, so the entry after the message is the line
    // under it. The end is checked first, as the message could be the last text.
    auto at = std::find(shown.begin(), shown.end(), message->text);
    ASSERT_NE(at, shown.end());
    ASSERT_NE(at + 1, shown.end());
    EXPECT_EQ(*(at + 1), detail->text) << "right under the message\n" << ui::dump(tree);

    // A refusal for a running reply has no detail, and the old one goes with the old message.
    runningNow = {"Claude"};
    ASSERT_TRUE(ui::press(scene.render(), "Install"));
    ASSERT_TRUE(ui::press(scene.render(), "Install and restart Connect"));
    loop.runUntilIdle();
    tree = scene.render();
    EXPECT_FALSE(ui::hasText(tree, "The download address answered 404. Nothing was changed.")) << ui::dump(tree);
}

TEST_F(UpdatesView, AReadyUpdateWaitsForTheReplyToFinish) {
    make(std::nullopt);
    runningNow = {"Claude"};
    updates->start(*home, [this] { return runningNow; });
    // Publishes the archive too, unlike publishManifest(), so that the download can finish and the
    // update become ready.
    publish("2026.11.9.0");
    check();
    ASSERT_TRUE(loop.runUntil([&] { return updater->readyOffer().has_value(); }, std::chrono::seconds(20)));
    Node tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Update ready: 2026.11.9.0"));
    EXPECT_TRUE(ui::hasText(tree, "Connect closes and opens again as the new version. Nothing else restarts."));
    const Node* restart = ui::findButton(tree, "Restart to Update");
    ASSERT_NE(restart, nullptr);
    // Disabled while the reply runs, unlike Install on an offer, which can be pressed and then
    // says why it refuses.
    EXPECT_TRUE(ui::isDisabled(tree, *restart));
    const Node* reason = text(tree, ConnectUpdates::replyRunning);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->look.colour, Ink::attention);

    runningNow.clear();
    // No check and no notice is needed in between: the render asks for the running replies again.
    tree = scene.render();
    EXPECT_FALSE(ui::hasText(tree, ConnectUpdates::replyRunning));
    EXPECT_FALSE(ui::isDisabled(tree, *ui::findButton(tree, "Restart to Update")));
}

// Where the block sits follows this: an update that has been found stays news through its download
// and while it waits, ready, for the restart; nothing to install is not.
TEST_F(UpdatesView, AnUpdateIsNewsFromFoundUntilItIsInstalled) {
    make(std::nullopt);
    updates->start(*home, {});
    updater->setAutoDownload(false);
    publishManifest("2026.11.8.0");
    check();
    EXPECT_FALSE(updates->hasNews()) << updater->statusLine();

    // With automatic download still off, the stage stops at found, which is news already.
    publish("2026.11.9.0");
    check();
    ASSERT_EQ(updater->stage().kind, kit::UpdateStage::Kind::found);
    EXPECT_TRUE(updates->hasNews()) << updater->statusLine();

    // Turning the download on and checking again takes the same release from found to ready.
    updater->setAutoDownload(true);
    check();
    ASSERT_TRUE(loop.runUntil([&] { return updater->readyOffer().has_value(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(ui::findButton(scene.render(), "Restart to Update"));
    EXPECT_TRUE(updates->hasNews()) << updater->statusLine();
    // A later check that finds nothing newer keeps the ready copy, and with it the news.
    check();
    ASSERT_TRUE(updater->readyOffer());
    EXPECT_TRUE(updates->hasNews()) << updater->statusLine();

    // A new address drops what was staged: nothing is waiting any more.
    updater->setUrl(std::string(base) + "other.json");
    EXPECT_FALSE(updates->hasNews()) << updater->statusLine();
}

// The update-check alert shows above the block in the same panel: while its conversation runs, what its
// check finds moves nothing and is asked about once, by the alert.
TEST_F(UpdatesView, WhileTheCheckAlertRunsTheBlockStaysPutAndLeavesTheOfferToIt) {
    // Once with the update only on offer and once with it downloaded, as the two show different
    // buttons and both must wait for the alert.
    for (const bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "downloaded" : "on offer");
        make(std::nullopt);
        updates->start(*home, {});
        updater->setAutoDownload(ready);
        const char* button = ready ? "Restart to Update" : "Install";
        int told = 0;
        updates->onChange([&told] { ++told; });
        // The conversation lasts as long as this object is held, and reset() ends it. The news
        // itself isn't held back: hasNews() is true meanwhile, and only the block's place and its
        // button wait.
        auto hold = updates->holdForAlert();
        publish("2026.11.9.0");
        check();
        if (ready) ASSERT_TRUE(loop.runUntil([&] { return updater->readyOffer().has_value(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(updates->hasNews());
        EXPECT_FALSE(updates->inMainBody()) << "the block jumped up under the alert";
        EXPECT_FALSE(ui::findButton(scene.render(), button)) << ui::dump(scene.render());
        // Set back to zero so that only the notice from the release is counted. Without that
        // notice the panel wouldn't know to draw the block in its new place.
        told = 0;
        hold.reset();
        EXPECT_GT(told, 0);
        EXPECT_TRUE(updates->inMainBody());
        EXPECT_TRUE(ui::findButton(scene.render(), button)) << ui::dump(scene.render());
        // News from before the conversation keeps the block where it is, in the main body.
        hold = updates->holdForAlert();
        EXPECT_TRUE(updates->inMainBody());
        hold.reset();
    }
}

// "Check now" pressed under "More": the block stays where the pointer is while its check runs and shows
// the answer there, the offer included, until the panel comes on screen again.
TEST_F(UpdatesView, CheckNowKeepsTheBlockWhereItWasPressedWithItsAnswer) {
    make(std::nullopt);
    updates->start(*home, {});
    updater->setAutoDownload(false);
    // Opened directly, because "Check now" is one of the settings. The block must begin outside
    // the main body, or there would be no jump to rule out.
    updates->setShowSettings(true);
    publish("2026.11.9.0");
    scene.render();
    ASSERT_FALSE(updates->inMainBody());
    ASSERT_TRUE(ui::press(scene.render(), "Check now"));
    EXPECT_FALSE(updates->inMainBody());
    // The press only starts the check, so the loop is turned until the offer is there.
    ASSERT_TRUE(loop.runUntil([&] { return updater->offer().has_value(); }, std::chrono::seconds(20)));
    loop.runUntilIdle();
    EXPECT_TRUE(updates->hasNews());
    EXPECT_FALSE(updates->inMainBody()) << "the block jumped away from the pointer";
    // Its own answer, not one left to an alert.
    EXPECT_FALSE(updates->heldForAlert());
    EXPECT_TRUE(ui::findButton(scene.render(), "Install")) << ui::dump(scene.render());
    int told = 0;
    updates->onChange([&told] { ++told; });
    // The panel coming on screen again is what frees the block to move up. It has to tell its
    // listeners as well, since nothing else about the update has changed.
    updates->panelAppeared();
    EXPECT_GT(told, 0);
    EXPECT_TRUE(updates->inMainBody());
}

TEST_F(UpdatesView, WhileInstallingOnlyTheProgressLineShows) {
    // Gives the tool its path; the script at that path is then replaced by one that pauses between
    // its two lines.
    make(test::fakeSetupTool(dir, {"{\"say\":\"Stopping Velto\"}\n", "{\"done\":true,\"text\":\"Velto is current.\"}\n"}, 0));
    // The tool pauses after its first line, long enough to look at the block.
    dir.write("tool/velto-setup", "#!/bin/sh\necho '{\"say\":\"Stopping Velto\"}'\nsleep 1\necho '{\"done\":true,\"text\":\"Velto is current.\"}'\n", true);
    updates->start(*home, {});
    updater->setAutoDownload(false);
    publishManifest("2026.11.9.0");
    check();
    ASSERT_TRUE(ui::press(scene.render(), "Install"));
    ASSERT_TRUE(ui::press(scene.render(), "Install and restart Connect"));
    // Waits for the tool's first line, then looks at the block within the second that the script
    // sleeps.
    ASSERT_TRUE(loop.runUntil([&] { return updater->phase().line == "Stopping Velto"; }, std::chrono::seconds(10)));
    Node tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Stopping Velto"));
    EXPECT_TRUE(ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::progress; }));
    // The offer is hidden while its install runs, so it can't be started a second time from here.
    EXPECT_FALSE(ui::hasText(tree, "Update available: 2026.11.9.0"));
    EXPECT_TRUE(updates->hasNews());

    // The done asks for no relaunch, so the updater goes back to idle and the tool's text stays as
    // a plain message, in the quiet colour.
    ASSERT_TRUE(loop.runUntil([&] { return updater->phase().kind == kit::UpdaterPhase::Kind::idle; }, std::chrono::seconds(10)));
    tree = scene.render();
    const Node* message = text(tree, "Velto is current.");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->look.colour, Ink::quiet);
}

TEST_F(UpdatesView, TheAddressIsTrimmedOnReturnAndEmptyTurnsChecksOff) {
    make(std::nullopt);
    updater->setAutoDownload(false);
    publishManifest("2026.11.8.0");
    check();
    updates->setShowSettings(true);
    Node tree = scene.render();
    const Node* field = ui::findControl(tree, "Update address");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, std::string(base) + "manifest.json");
    EXPECT_EQ(field->control.prompt, "https://…/manifest.json");

    // Spaces on both sides and a line feed, as a pasted address may bring. They are cut from what
    // is stored, not from what the field shows.
    ASSERT_TRUE(ui::type(tree, "Update address", "  https://elsewhere.example.com/m.json \n"));
    ASSERT_TRUE(ui::submit(scene.render(), "Update address"));
    EXPECT_EQ(updater->url(), "https://elsewhere.example.com/m.json");
    // The field keeps what was typed.
    EXPECT_EQ(ui::findControl(scene.render(), "Update address")->text, "  https://elsewhere.example.com/m.json \n");
    check();
    // Submitting the same address again must not count as a change, because a new address clears
    // the outcome of the last check. The field still holds the untrimmed text, so the comparison
    // has to be made after trimming.
    const auto outcome = updater->outcome();
    ASSERT_TRUE(ui::submit(scene.render(), "Update address"));
    EXPECT_EQ(updater->outcome(), outcome);

    // Empty is a valid address with a meaning of its own: checks are off, the button is disabled,
    // and a line says why.
    ASSERT_TRUE(ui::type(scene.render(), "Update address", ""));
    ASSERT_TRUE(ui::submit(scene.render(), "Update address"));
    EXPECT_EQ(updater->url(), "");
    EXPECT_TRUE(updater->isOff());
    tree = scene.render();
    EXPECT_TRUE(ui::isDisabled(tree, *ui::findButton(tree, "Check now")));
    EXPECT_TRUE(ui::hasText(tree, "No update address is set, so Velto won't check for updates."));
}

// Closing the settings without pressing Return must not lose what was typed, so Done stores it
// with the same trimming.
TEST_F(UpdatesView, DoneKeepsTheTypedAddressAsReturnDoes) {
    make(std::nullopt);
    updates->setShowSettings(true);
    ASSERT_TRUE(ui::type(scene.render(), "Update address", " https://elsewhere.example.com/m.json"));
    ASSERT_TRUE(ui::press(scene.render(), "Done"));
    EXPECT_FALSE(updates->showSettings());
    EXPECT_EQ(updater->url(), "https://elsewhere.example.com/m.json");
}

TEST_F(UpdatesView, CheckNowAppliesTheTypedAddressFirst) {
    make(std::nullopt);
    updater->setAutoDownload(false);
    // The only manifest in this test lies at the typed address, so an offer can come only from
    // there. Its archive entry just completes the manifest: automatic download is off, so nothing
    // fetches it.
    fetcher->files["https://elsewhere.example.com/m.json"] =
        kit::writeManifest({1, "2026.11.9.0", "", {}, {}, {{"Velto-2026.11.9.0.tar.xz", "connect", std::string(64, '0'), 10}}});
    updates->setShowSettings(true);
    ASSERT_TRUE(ui::type(scene.render(), "Update address", "https://elsewhere.example.com/m.json"));
    ASSERT_TRUE(ui::press(scene.render(), "Check now"));
    // Already stored when the press returns, before the loop turns, so the check that follows uses
    // the new address.
    EXPECT_EQ(updater->url(), "https://elsewhere.example.com/m.json");
    loop.runUntilIdle();
    EXPECT_TRUE(updater->offer());
}

// "Check now" takes the typed address first, so whether it can check is a matter of what is typed, not
// of what was stored before.
TEST_F(UpdatesView, CheckNowFollowsTheTypedAddress) {
    make(std::nullopt);
    updater->setAutoDownload(false);
    fetcher->files["https://elsewhere.example.com/m.json"] =
        kit::writeManifest({1, "2026.11.9.0", "", {}, {}, {{"Velto-2026.11.9.0.tar.xz", "connect", std::string(64, '0'), 10}}});
    updates->setShowSettings(true);
    // Starts with checks off, so an enabled button can only be due to the typed text.
    updater->setUrl("");
    ASSERT_TRUE(updater->isOff());
    struct Case {
        const char* typed;
        // Blanks and tabs count as empty because the text is judged after trimming, just as it
        // would be stored.
        bool enabled;
    } cases[] = {{"", false}, {"  \t", false}, {" https://elsewhere.example.com/m.json ", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ui::type(scene.render(), "Update address", c.typed));
        Node tree = scene.render();
        EXPECT_EQ(ui::isDisabled(tree, *ui::findButton(tree, "Check now")), !c.enabled) << '"' << c.typed << '"';
    }
    EXPECT_TRUE(updater->isOff());  // typing stores nothing
    ASSERT_TRUE(ui::press(scene.render(), "Check now"));
    loop.runUntilIdle();
    EXPECT_TRUE(updater->offer());

    // A stored address whose field was emptied: pressing would only turn checks off.
    ASSERT_TRUE(ui::type(scene.render(), "Update address", ""));
    Node tree = scene.render();
    EXPECT_TRUE(ui::isDisabled(tree, *ui::findButton(tree, "Check now")));
    // The stored address is untouched: emptying the field only disables the button, and it takes
    // Return or Done to turn checks off.
    EXPECT_EQ(updater->url(), "https://elsewhere.example.com/m.json");
}

TEST_F(UpdatesView, TheSchedulePickerListsTheChoicesInOrder) {
    make(std::nullopt);
    updates->setShowSettings(true);
    Node tree = scene.render();
    const Node* picker = ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::picker; });
    ASSERT_NE(picker, nullptr);
    std::vector<std::string> titles, tags;
    for (auto& o : picker->control.options) {
        titles.push_back(o.label);
        tags.push_back(o.tag);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Every 6 hours", "Every 12 hours", "Once a day", "Once a week",
                                                "Only when I press Check now"}));
    // Once a day is the choice before anyone picks. The tags are hours written as text, so a week
    // is 7 × 24 = 168, and 0 stands for checking only by hand.
    EXPECT_EQ(picker->control.selection, "24");
    // 24 is picked last because it is the value at the start; picked first, it would pass even if
    // the picker stored nothing.
    for (auto [tag, hours] : std::vector<std::pair<std::string, int64_t>>{{"6", 6}, {"12", 12}, {"168", 168}, {"0", 0}, {"24", 24}}) {
        ASSERT_TRUE(ui::pick(scene.render(), "Check", tag));
        EXPECT_EQ(updater->everyHours(), hours) << tag;
    }
}

TEST_F(UpdatesView, WithoutAVersionTheSettingsSayUnknown) {
    make(std::nullopt);
    // Clears only the version handed to the block, which has to be able to do without one.
    version.reset();
    updates->setShowSettings(true);
    EXPECT_TRUE(ui::hasText(scene.render(), "Velto Connect version unknown"));
}

TEST_F(UpdatesView, TheGoBackRowShowsOnlyWhereBackupsApply) {
    make(std::nullopt);
    // Looked up by the view that made the node and not by its words, so a change of wording
    // doesn't hide the row from this test.
    EXPECT_FALSE(ui::find(scene.render(), [](const Node& n) { return n.madeBy == "GoBackRow"; }));
    backupsApply = true;
    EXPECT_TRUE(ui::find(scene.render(), [](const Node& n) { return n.madeBy == "GoBackRow"; }));
}

}  // namespace
}  // namespace velto::connect
