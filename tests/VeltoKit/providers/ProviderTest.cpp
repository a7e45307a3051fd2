/*
 * Checks the provider records and the rules that turn them into what a person reads: logos and
 * monograms, the sign-in command, the row for one computer, the choice of copy, the age line and
 * the JSON form. Row and copy tests build their data through on() and provider(), so a case spells
 * out what it is about and the rest holds fixed filler. Wider rules are tables walked in one loop,
 * with the case name or input streamed after the expectation so that a failure says which entry
 * broke. The list tests at the end decode whole JSON texts, first to show what is refused, then to
 * show that nothing is lost on the way back.
 */
#include "VeltoKit/providers/Provider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/providers/ProviderLogoRules.h"
#include "VeltoKit/providers/ProviderSignInCommand.h"

namespace velto::kit {
namespace {

using Status = ProviderRow::Status;
using Mark = ProviderRow::Mark;

// Ids match by exact case, so "Codex" has no asset although "codex" has one. An id can be known
// and still have no brand colour, as codex and hermes show, so callers must look the colour up
// before using it.
TEST(ProviderLogoRules, AssetsAndMonograms) {
    EXPECT_EQ(ProviderLogoRules::asset("codex"), "provider-codex");
    EXPECT_EQ(ProviderLogoRules::asset("claude"), "provider-claude");
    for (const char* id : {"Codex", "", "gemini"}) EXPECT_FALSE(ProviderLogoRules::asset(id)) << id;
    EXPECT_EQ(ProviderLogoRules::known(), (std::vector<std::string>{"claude", "codex", "hermes"}));
    EXPECT_EQ(ProviderLogoRules::brandColor().at("claude"), 0xD97757u);
    EXPECT_FALSE(ProviderLogoRules::brandColor().count("codex"));
    EXPECT_FALSE(ProviderLogoRules::brandColor().count("hermes"));

    // The mark comes from the trimmed name, then from the trimmed id when the name is missing or
    // blank, then falls back to a bullet. So a name of " \t " with id "hermes" gives "H". The
    // first letter is a whole user-perceived character: e with a combining accent keeps its
    // accent, and the thumb keeps its skin tone. Upper-casing can lengthen it, as sharp s becoming
    // "SS" shows.
    struct Case {
        std::optional<std::string> name;
        const char* id;
        const char* mark;
    } cases[] = {
        {"  claude code \n", "x", "C"},
        {" \t ", "hermes", "H"},
        {std::nullopt, "  codex", "C"},
        {std::nullopt, "", "\u2022"},
        {"", " ", "\u2022"},
        {"\u00E9cole", "x", "\u00C9"},
        {"e\u0301cole", "x", "E\u0301"},
        {"\u00DFtudio", "x", "SS"},
        {"\U0001F44D\U0001F3FD thumbs", "x", "\U0001F44D\U0001F3FD"},
    };
    // A missing name prints as "none", which tells it apart from an empty one in a failure.
    for (const auto& c : cases) EXPECT_EQ(ProviderLogoRules::monogram(c.name, c.id), c.mark) << c.name.value_or("none");
}

// Wraps bot entries in the outer object of the state text. The argument is spliced in as it
// stands, so it must be JSON objects joined by commas.
std::string state(const std::string& bots) { return R"({"hub":"h","bots":[)" + bots + "]}"; }

// The agent's own entry decides first: mode "separate" takes the command from its setup, and
// "linked" takes the hub's command even when own is true. When the state gives no usable mode, the
// own flag decides: true gives folderUnknown, false gives the hub's command. A separate entry
// whose command is empty or missing gives folderUnknown and does not fall back to the hub's
// command, since that could sign in the wrong folder.
TEST(ProviderSignInCommand, ChoosesTheCommandByTheAgentsState) {
    using Choice = ProviderSignInCommand::Choice;
    // Differs from the "c2 login" in the table, so a result shows whether the command came from
    // the caller or from the state.
    const std::string hub = "claude login";
    const auto run = [](std::string c) { return Choice::runCommand(std::move(c)); };
    struct Case {
        const char* name;
        // None stands for having no state text at all, which is treated like text that can't be
        // parsed: the own flag decides.
        std::optional<std::string> state;
        bool own;
        Choice want;
    } cases[] = {
        {"no state", std::nullopt, false, run(hub)},
        {"no state, own copy", std::nullopt, true, Choice::folderUnknown()},
        {"separate with a command", state(R"({"id":"claude","home":{"mode":"separate"},"setup":{"signIn":{"command":"c2 login"}}})"), false, run("c2 login")},
        {"separate, empty command", state(R"({"id":"claude","home":{"mode":"separate"},"setup":{"signIn":{"command":""}}})"), false, Choice::folderUnknown()},
        {"separate, no setup", state(R"({"id":"claude","home":{"mode":"separate"},"setup":null})"), false, Choice::folderUnknown()},
        {"linked, own copy", state(R"({"id":"claude","home":{"mode":"linked"}})"), true, run(hub)},
        {"Separate with a capital", state(R"({"id":"claude","home":{"mode":"Separate"}})"), true, Choice::folderUnknown()},
        {"empty mode", state(R"({"id":"claude","home":{"mode":""}})"), false, run(hub)},
        {"another provider without id", state(R"({"home":{"mode":"x"}},{"id":"claude","home":{"mode":"linked"}})"), true, Choice::folderUnknown()},
        {"home without mode", state(R"({"id":"claude","home":{}})"), false, run(hub)},
        {"only the first entry", state(R"({"id":"claude"},{"id":"claude","home":{"mode":"linked"}})"), true, Choice::folderUnknown()},
        {"not JSON", std::string("{bots"), true, Choice::folderUnknown()},
        {"no bots", std::string("{}"), false, run(hub)},
        {"other case id", state(R"({"id":"Claude","home":{"mode":"linked"}})"), true, Choice::folderUnknown()},
    };
    // Two entries guard the reading of the list. A neighbour without an id spoils the whole state,
    // so the linked claude entry after it is not used; and of two claude entries the first counts,
    // even when it has no home and the second does.
    for (const auto& c : cases) EXPECT_EQ(ProviderSignInCommand::choose("claude", c.own, hub, c.state), c.want) << c.name;
    // An empty command from the hub is passed on as it is, unlike an empty command in a separate
    // entry, which becomes folderUnknown.
    EXPECT_EQ(ProviderSignInCommand::choose("claude", false, "", std::nullopt), run(""));
    // The file name is appended to connect with no separator added in between.
    EXPECT_EQ(ProviderSignInCommand::stateFile(VeltoPlaces::under("/v/")), VeltoPlaces::under("/v/").connect + "state.json");
}

// Builds one computer's record. The version and the time of the check stay at their defaults, so a
// test that needs them sets them afterwards, as the "mini" row does.
ProviderOnComputer on(std::string machine, bool online, std::string installed, std::string signedIn,
                      std::optional<std::string> words = std::nullopt, std::optional<std::string> action = std::nullopt) {
    ProviderOnComputer c;
    c.machine = std::move(machine);
    c.online = online;
    c.installed = std::move(installed);
    c.signedIn = std::move(signedIn);
    c.canRun = "unknown";
    c.words = std::move(words);
    // Set even on healthy computers: the cases that expect no problem thereby prove that a detail
    // without words does not make one, and the cases with a problem can expect the same "exit 1".
    c.detail = "exit 1";
    c.action = std::move(action);
    return c;
}

// Builds a provider with a fixed id, name and linked copy. Steps are filled in on request because
// their presence changes a row's status: "no" for installed gives install with the step and
// notHere without it.
Provider provider(std::vector<ProviderOnComputer> computers, bool installStep = false, bool signInStep = false,
                  std::optional<std::string> leftAlone = std::nullopt) {
    Provider p;
    p.id = "claude";
    p.name = "Claude Code";
    p.copy = "linked";
    p.leftAlone = std::move(leftAlone);
    p.computers = std::move(computers);
    if (installStep) p.steps.install = ProviderStep{"Install", "npm i", std::nullopt};
    if (signInStep) p.steps.signIn = ProviderStep{"Sign in", "claude login", std::nullopt};
    return p;
}

// The order of the rules is what these cases hold in place. A computer without the provider is
// settled first, by whether an install step exists. A provider left alone then gives useExisting,
// ahead of both signing in and the "Broken" words. Non-empty words give failed, unless the action
// is "sign-in", the step exists and the computer is not signed in, which gives signIn. Values
// outside the expected words, such as "Yes" or "maybe", end as notChecked and not as a guess.
TEST(ProviderRow, StatusAndProblemFollowTheComputersState) {
    struct Case {
        const char* name;
        ProviderOnComputer computer;
        bool install, signIn;
        std::optional<std::string> leftAlone;
        Status status;
        // Expected to be none wherever the status already offers a way on, such as install or
        // signIn, even if the computer sent words. Of the actions tried here, "try-again" is
        // carried into the problem, while "set-up" and "sign-in" leave its action empty.
        std::optional<PlainProblem> problem;
    } cases[] = {
        {"not installed, no step", on("m", true, "no", "no", "Missing", "set-up"), false, false, {}, Status::notHere,
         PlainProblem{"Missing", "exit 1", std::nullopt}},
        {"not installed, a step", on("m", true, "no", "no", "Missing"), true, false, {}, Status::install, std::nullopt},
        {"Yes with a capital", on("m", true, "Yes", "yes"), false, false, {}, Status::notChecked, std::nullopt},
        {"left alone", on("m", true, "yes", "no", "Broken"), false, true, "own", Status::useExisting, std::nullopt},
        {"not signed in", on("m", true, "yes", "no"), false, true, {}, Status::signIn, std::nullopt},
        {"failed, try again", on("m", true, "yes", "unknown", "Broken", "try-again"), false, false, {}, Status::failed,
         PlainProblem{"Broken", "exit 1", ProblemAction::tryAgain}},
        {"failed, set up", on("m", true, "yes", "unknown", "Broken", "set-up"), false, false, {}, Status::failed,
         PlainProblem{"Broken", "exit 1", std::nullopt}},
        {"sign-in action with the step", on("m", true, "yes", "no", "Sign in", "sign-in"), false, true, {}, Status::signIn, std::nullopt},
        {"sign-in action, signed in", on("m", true, "yes", "yes", "Sign in", "sign-in"), false, true, {}, Status::failed,
         PlainProblem{"Sign in", "exit 1", std::nullopt}},
        {"empty words", on("m", true, "yes", "yes", ""), false, false, {}, Status::ready, std::nullopt},
        {"unknown sign-in", on("m", true, "yes", "maybe"), false, false, {}, Status::notChecked, std::nullopt},
    };
    for (const auto& c : cases) {
        // The row takes the provider and the chosen computer as separate values, so the same
        // computer is passed both inside the list and beside it.
        ProviderRow row{provider({c.computer}, c.install, c.signIn, c.leftAlone), c.computer};
        EXPECT_EQ(row.status(), c.status) << c.name;
        EXPECT_EQ(row.problem(), c.problem) << c.name;
    }
    // Using the existing copy does not take the sign-in step away: the row offers both, although
    // its status names just useExisting.
    ProviderRow leftAlone{provider({on("m", true, "yes", "no")}, false, true, "own"), on("m", true, "yes", "no")};
    EXPECT_TRUE(leftAlone.signInStep());
    EXPECT_TRUE(leftAlone.canUseExisting());
}

TEST(ProviderRow, WordsMarksAndOtherComputers) {
    // A row may have no computer even though its provider lists two. It then reads as not checked
    // and can't be tested, while alsoOn still names both machines, including one that is offline
    // and one where the provider is not installed.
    ProviderRow none{provider({on("a", false, "yes", "yes"), on("b", true, "no", "no")}), std::nullopt};
    EXPECT_EQ(none.status(), Status::notChecked);
    EXPECT_EQ(none.status().mark(), Mark::quiet);
    // No computer asks for attention, whereas a plain "not installed" further down is quiet.
    EXPECT_EQ(none.installedMark(), Mark::attention);
    EXPECT_EQ(none.installedWords(), "Not checked yet");
    EXPECT_EQ(none.signedInWords(), "Not checked yet");
    EXPECT_FALSE(none.signedInMark());
    EXPECT_EQ(none.version(), "\u2014");
    EXPECT_FALSE(none.canTest());
    EXPECT_FALSE(none.problem());
    EXPECT_EQ(none.alsoOn(), "Also on a, b");

    // A sign-in state of "unknown" reads "Couldn't tell", which is kept apart from "Not checked
    // yet" for a row with no computer. It does not block testing: being installed and online is
    // enough here.
    auto mini = on("mini", true, "yes", "unknown");
    mini.version = "2.1";
    ProviderRow row{provider({on("a", false, "no", "no"), mini}), mini};
    EXPECT_EQ(row.installedWords(), "Installed");
    EXPECT_EQ(row.installedMark(), Mark::good);
    EXPECT_EQ(row.signedInWords(), "Couldn't tell");
    EXPECT_EQ(row.signedInMark(), Mark::attention);
    EXPECT_EQ(row.version(), "2.1");
    EXPECT_TRUE(row.canTest());
    EXPECT_EQ(row.alsoOn(), "Also on a");
    // The row's own machine is left out of alsoOn. With no other machine the result is none, so no
    // "Also on" without names can appear.
    ProviderRow notInstalled{provider({on("a", true, "no", "no")}), on("a", true, "no", "no")};
    EXPECT_EQ(notInstalled.signedInWords(), "Sign in after install");
    EXPECT_EQ(notInstalled.installedMark(), Mark::quiet);
    EXPECT_FALSE(notInstalled.canTest());
    EXPECT_FALSE(notInstalled.alsoOn());

    // Raw names are matched by exact case, so "Ready" is refused. The next line wraps the
    // enumerator in Status because a bare enumerator has no word() to call.
    EXPECT_EQ(Status::fromRaw("useExisting"), Status::useExisting);
    EXPECT_EQ(Status(Status::useExisting).word(), "Use Existing");
    EXPECT_FALSE(Status::fromRaw("Ready"));
}

// forThisComputer tries the named machine first, even when it is offline, then the first one
// online, then the first in the list. With a and b offline and c online, "b" gives b and the
// unknown "zz" gives c; with c gone, "zz" gives a. on() has no such fallback: an unknown or
// missing name gives a row without a computer.
TEST(ProviderRow, PicksTheComputer) {
    Provider p = provider({on("a", false, "yes", "yes"), on("b", false, "yes", "yes"), on("c", true, "yes", "yes")});
    EXPECT_EQ(ProviderRow::forThisComputer(p, "b").computer->machine, "b");
    EXPECT_EQ(ProviderRow::forThisComputer(p, "zz").computer->machine, "c");
    EXPECT_EQ(ProviderRow::forThisComputer(p, std::nullopt).computer->machine, "c");
    Provider offline = provider({on("a", false, "yes", "yes"), on("b", false, "yes", "yes")});
    EXPECT_EQ(ProviderRow::forThisComputer(offline, "zz").computer->machine, "a");
    EXPECT_FALSE(ProviderRow::forThisComputer(provider({}), "a").computer);
    EXPECT_EQ(ProviderRow::on(p, "a").computer->machine, "a");
    EXPECT_FALSE(ProviderRow::on(p, "zz").computer);
    EXPECT_FALSE(ProviderRow::on(p, std::nullopt).computer);
}

// "own" counts just when the provider may keep its own copy, so the same record reads linked until
// canKeepOwn is set. An unknown word also falls back to linked.
TEST(ProviderCopy, ChoiceAndWords) {
    Provider p = provider({});
    p.copy = "own";
    EXPECT_EQ(p.copyChoice(), ProviderCopy::linked);
    p.canKeepOwn = true;
    EXPECT_EQ(p.copyChoice(), ProviderCopy::own);
    p.copy = "odd";
    EXPECT_EQ(p.copyChoice(), ProviderCopy::linked);
    EXPECT_EQ(ProviderCopy(ProviderCopy::own).label(), "Clean");
    // Compares the first 40 characters, which are enough to show the name at the front and the
    // start of the sentence, and leaves the rest free to change.
    EXPECT_EQ(ProviderCopy(ProviderCopy::linked).switchWords("Codex").substr(0, 40), "Codex will use the one already on this c");
    EXPECT_FALSE(ProviderCopy::fromRaw("Own"));
}

// The oldest check speaks for the whole list: checks 5 and 120 minutes old give "2 hr ago". One
// computer without a check removes the line, since no age would be true of them all. After a
// failed refresh, the time of Velto's last answer is told instead, if there is one; otherwise the
// usual line stays.
TEST(ProviderAge, TellsTheAgeOfTheEarliestCheck) {
    // A fixed moment, 10:00 UTC on 4 March 2025, is passed in as the present, so the ages don't
    // depend on the clock.
    platform::Date now = platform::Date::fromUnix(1741082400);
    auto ago = [&](double minutes) { return std::optional<platform::Date>(now - platform::Duration(minutes * 60)); };
    EXPECT_EQ(ProviderAge::line({ago(5), ago(120)}, std::nullopt, false, now), "Checked 2 hr ago");
    EXPECT_EQ(ProviderAge::line({ago(5), std::nullopt}, std::nullopt, false, now), std::nullopt);
    EXPECT_EQ(ProviderAge::line({}, std::nullopt, false, now), std::nullopt);
    EXPECT_EQ(ProviderAge::line({ago(5)}, std::nullopt, true, now), "Checked 5 min ago");
    EXPECT_EQ(ProviderAge::line({std::nullopt}, ago(3), true, now), "Couldn't refresh. Showing what Velto said 3 min ago.");
}

// One wrong value anywhere fails the whole list, but optional keys may be absent or null: this
// text has a null action, no version and no install step.
TEST(ProviderList, ReadsStrictly) {
    const std::string computer = R"({"machine":"m","online":true,"installed":"yes","signedIn":"no","canRun":"yes",)"
                                 R"("checkedAt":"2025-03-04T10:00:00Z","action":null})";
    const std::string good = R"({"providers":[{"id":"claude","name":"Claude Code","about":"a","copy":"own",)"
                             R"("canKeepOwn":true,"bots":["b1"],"computers":[)" + computer +
                             R"(],"steps":{"signIn":{"title":"Sign in","command":"claude login"}},)"
                             R"("look":{"symbol":"sparkle","color":"orange"}}],"ran":{"computer":"m","state":"done","detail":""}})";
    auto r = platform::json::decode<ProviderList>(good);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->providers.at(0).computers.at(0).checkedAt, platform::json::parseHubTime("2025-03-04T10:00:00Z"));
    EXPECT_EQ(r->providers[0].steps.signIn->command, "claude login");
    EXPECT_TRUE(r->ran->isDone());
    // Each pair makes one change to the good text: an unreadable time, a number in place of text,
    // a missing key, and a misspelt key that leaves the required one missing. The text to replace
    // must occur in the good text, because replace throws when find comes back with npos.
    for (auto [from, to] : {std::pair<std::string, std::string>{"2025-03-04T10:00:00Z", "yesterday"},
                            {R"("canRun":"yes")", R"("canRun":1)"},
                            {R"("state":"done",)", ""},
                            {R"("color":"orange")", R"("colour":"orange")"}}) {
        std::string bad = good;
        bad.replace(bad.find(from), from.size(), to);
        EXPECT_FALSE(platform::json::decode<ProviderList>(bad)) << to;
    }
}

// Every record goes back to JSON under the keys it was read by: what is written reads back the same, and
// writing that again gives the same text; fields that hold none are left out.
TEST(ProviderList, WritesBackWhatItReads) {
    // The first provider and its first computer fill the optional keys, while the second computer
    // and codex leave them out, so both sides of each optional field are written. The quarter
    // second in checkedAt must survive, and odd values such as "Yes" and the empty installed must
    // come back unchanged and not be tidied.
    const std::string full = R"({"providers":[{"id":"claude","name":"Claude Code","about":"a","copy":"own",)"
                             R"("canKeepOwn":true,"leftAlone":"x","bots":["b1","b2"],"computers":[)"
                             R"({"machine":"m","online":true,"installed":"yes","signedIn":"no","canRun":"yes",)"
                             R"("version":"1.2","engine":"e","status":"s","checkedAt":"2025-03-04T10:00:00.250Z",)"
                             R"("words":"w","detail":"d","action":"sign-in"},)"
                             R"({"machine":"n","online":false,"installed":"","signedIn":"Yes","canRun":"no"}],)"
                             R"("steps":{"install":{"title":"Install","command":"npm i","note":"n"},)"
                             R"("signIn":{"title":"Sign in","command":"claude login"}},)"
                             R"("look":{"symbol":"sparkle","color":"orange"}},)"
                             R"({"id":"codex","name":"Codex","about":"b","copy":"linked","canKeepOwn":false,)"
                             R"("bots":[],"computers":[],"steps":{}}],"ran":{"computer":"m","state":"done","detail":""}})";
    // The short text covers a list without "ran", which must not come back as a null.
    for (const std::string& text : {full, std::string(R"({"providers":[]})")}) {
        auto read = platform::json::decode<ProviderList>(text);
        ASSERT_TRUE(read) << read.error().message();
        const std::string written = platform::json::text(read->toJson());
        // Compared as parsed values, so key order and spacing don't matter, but an absent field
        // written as null would still fail.
        EXPECT_EQ(nlohmann::json::parse(written), nlohmann::json::parse(text));
        auto again = platform::json::decode<ProviderList>(written);
        ASSERT_TRUE(again) << again.error().message();
        EXPECT_EQ(*again, *read);
        EXPECT_EQ(platform::json::text(again->toJson()), written);
    }
}

}  // namespace
}  // namespace velto::kit
