/*
 * Checks how approval policy replies decode, how a category turns a lock, a mode and a stored
 * setting into ask or allow, and how the results are put into sentences. Decoding fills gaps with
 * defaults and drops list entries it can't use, but a category or rule decoded on its own fails if
 * a required field is missing. The lock outranks settings and modes when a verdict is worked out.
 * The last test sends rule and policy calls to a fake hub and compares the recorded inputs as
 * exact JSON text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/approvals/ApprovalPolicy.h"
#include "VeltoKit/approvals/ApprovalRule.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using V = PolicyVerdict;

// Calling value() on a failed decode ends the test at once, so this is for JSON that must decode.
// Failure cases call decode directly.
PolicyCategory category(const std::string& json) { return platform::json::decode<PolicyCategory>(json).value(); }

TEST(ApprovalPolicy, CategoriesReadWithTheirDefaults) {
    struct Case {
        const char* json;
        bool locked;
        V usual;
        V effective;
        const char* settingKey;
    };
    // The id "money" is locked unless the JSON says otherwise, and a lock turns an effective
    // "allow" into ask while the usual verdict stays allow. The id match is case-sensitive, so
    // "Money" is not locked. A missing or unusable default becomes ask, a missing or unusable
    // effective verdict falls back to the usual one, and the setting key is built from the id
    // unless one is given.
    const Case cases[] = {
        {R"({"id":"money","name":"Money","effective":"allow","default":"allow"})", true, V::allow, V::ask,
         "approvals.policy.money"},
        {R"({"id":"money","name":"Money","effective":"allow","locked":false})", false, V::ask, V::allow,
         "approvals.policy.money"},
        {R"({"id":"git","name":"Git","default":"allow"})", false, V::allow, V::allow, "approvals.policy.git"},
        {R"({"id":"git","name":"Git","default":5,"settingKey":"x.y","effective":"maybe"})", false, V::ask, V::ask, "x.y"},
        {R"({"id":"Money","name":"Money","default":"allow"})", false, V::allow, V::allow, "approvals.policy.Money"},
    };
    for (const auto& c : cases) {
        auto cat = category(c.json);
        EXPECT_EQ(cat.locked, c.locked) << c.json;
        EXPECT_EQ(cat.usual, c.usual) << c.json;
        EXPECT_EQ(cat.effective, c.effective) << c.json;
        EXPECT_EQ(cat.settingKey, c.settingKey) << c.json;
    }
    // Here the name is missing, and it has no default to fall back on.
    EXPECT_FALSE(platform::json::decode<PolicyCategory>(R"({"id":"git"})"));
}

TEST(ApprovalPolicy, VerdictsAndSettingValuesFollowTheLockAndTheMode) {
    auto git = category(R"({"id":"git","name":"Git","default":"allow","byMode":{"careful":"ask"}})");
    auto lockedAllow = category(R"({"id":"money","name":"Money","default":"allow","byMode":{"careful":"allow"}})");
    // A mode listed in byMode gives its own verdict, and an unlisted one falls back to the usual
    // allow. For the locked category even a listed "allow" comes out as ask.
    EXPECT_EQ(git.verdict("careful"), V::ask);
    EXPECT_EQ(git.verdict("other"), V::allow);
    EXPECT_EQ(lockedAllow.verdict("careful"), V::ask);

    struct AsksCase {
        const PolicyCategory* cat;
        const char* setting;
        std::optional<const char*> mode;
        bool asks;
    };
    // A setting of "default" or an empty one follows the mode, or the category's own verdict when
    // no mode is given. An explicit "allow" or "ask" beats the mode, so git with "allow" doesn't
    // ask under careful. The locked category asks even when its setting says "allow".
    const AsksCase asks[] = {
        {&git, "default", "careful", true}, {&git, "default", "other", false}, {&git, "", "careful", true},
        {&git, "allow", "careful", false},  {&git, "ask", "other", true},      {&git, "default", std::nullopt, false},
        {&lockedAllow, "allow", "x", true}, {&lockedAllow, "allow", std::nullopt, true},
    };
    for (const auto& c : asks) {
        bool got = c.mode ? c.cat->asks(c.setting, *c.mode) : c.cat->asks(c.setting);
        EXPECT_EQ(got, c.asks) << c.cat->id << " " << c.setting << " " << c.mode.value_or("(none)");
    }

    // The value to store is "default" when the wanted answer is what the mode already gives, so
    // the category goes on following the mode. Git under careful asks, so wanting ask stores
    // "default" and wanting allow stores "allow".
    EXPECT_EQ(git.settingValue(true, "careful"), "default");
    EXPECT_EQ(git.settingValue(false, "careful"), "allow");
    EXPECT_EQ(git.settingValue(true, "other"), "ask");
    EXPECT_EQ(git.settingValue(false), "default");
    // With no mode, the comparison uses the usual verdict, which is allow here despite the lock,
    // so ask has to be stored explicitly. With careful, the verdict is already ask and "default"
    // is enough.
    EXPECT_EQ(lockedAllow.settingValue(true), "ask");
    EXPECT_EQ(lockedAllow.settingValue(true, "careful"), "default");
    EXPECT_EQ(lockedAllow.settingValue(false, "careful"), "allow");
}

TEST(ApprovalPolicy, TheReplyReadsLenientlyAndKeepsRulesNullApartFromMissing) {
    auto empty = platform::json::decode<ApprovalPolicy>("{}").value();
    EXPECT_TRUE(empty.categories.empty());
    EXPECT_FALSE(empty.mode);
    // A missing "rules" stays unset, but an explicit null reads as an empty list, so callers can
    // tell a reply that carries no rules field from one with no rules in it.
    EXPECT_FALSE(empty.rules);
    EXPECT_EQ(empty.hubMode(), "autonomous");
    EXPECT_EQ(platform::json::decode<ApprovalPolicy>(R"({"rules":null})")->rules, std::vector<ApprovalRule>{});

    // Each list holds an entry that can't be read: a category without an id, a mode without a
    // name, a bot entry without "bot", and a rule of unknown kind. They are dropped one by one and
    // the rest of the reply survives.
    auto p = platform::json::decode<ApprovalPolicy>(R"({
        "categories":[{"id":"git","name":"Git","default":"allow"},{"name":"no id"},{"id":"money","name":"Money"}],
        "mode":{"value":"careful"},
        "modes":[{"id":"careful","name":"Careful","help":"Asks a lot","categories":[{"id":"git","name":"Git","verdict":"ask"},{"id":"x"}]},{"id":"m2"}],
        "bots":[{"bot":"b1","effective":"careful"},{"bot":"b2","effective":"m","name":"Scout","setting":"m"},{"name":"x"}],
        "rules":[{"id":"r1","kind":"ask","text":"Ask before email","at":"t"},{"id":"r2","kind":"maybe","text":"x","at":"t"}]
    })").value();
    ASSERT_EQ(p.categories.size(), 2u);
    // The split follows the lock: money is locked by its id and counts as sensitive, git is
    // routine.
    EXPECT_EQ(p.sensitive().front().id, "money");
    EXPECT_EQ(p.routine().front().id, "git");
    EXPECT_EQ(p.hubMode(), "careful");
    EXPECT_EQ(p.mode->settingKey, "approvals.mode");
    EXPECT_EQ(p.mode->default_, "autonomous");
    ASSERT_EQ(p.modes.size(), 1u);
    // Dropping also works one level down: the mode keeps its git category and loses the one that
    // has just an id.
    EXPECT_EQ(p.modes[0].categories.size(), 1u);
    EXPECT_EQ(p.help("careful"), "Asks a lot");
    EXPECT_EQ(p.help("m9"), "");
    EXPECT_FALSE(p.modeNamed("m9"));
    ASSERT_EQ(p.bots.size(), 2u);
    // A bot without a name is shown by its id, and its scope is built from that id too.
    EXPECT_EQ(p.bots[0].name, "b1");
    EXPECT_EQ(p.bots[0].scope, "bot:b1");
    EXPECT_EQ(p.bots[0].settingKey, "approvals.mode");
    // Having no setting of its own is what makes b1 follow the hub. The second bot carries the
    // setting "m", so it doesn't.
    EXPECT_TRUE(p.bots[0].followsHub());
    EXPECT_FALSE(p.bots[1].followsHub());
    ASSERT_EQ(p.rules->size(), 1u);
    EXPECT_EQ(p.rules->front().kind, RuleKind::ask);
    // Leniency ends at the outer shape: the reply must be an object, and an array fails.
    EXPECT_FALSE(platform::json::decode<ApprovalPolicy>("[]"));
}

TEST(ApprovalPolicy, PublicReposNamesOnceInTheirFirstSpelling) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
        const char* line;
    };
    // Commas and white space both separate names, including a multi-byte space. That literal is
    // split before "e" because a hex escape would otherwise take the letter in as another digit.
    // Duplicates are found without regard to case, for accented letters as well, and the first
    // spelling is kept. The line has three forms, for no name, one name and several.
    const Case cases[] = {
        {"", {}, "None named. Name the ones the public can see, and a push to one asks first."},
        {" , \n", {}, "None named. Name the ones the public can see, and a push to one asks first."},
        {"Velto/Site,\nvelto/site", {"Velto/Site"}, "A push to Velto/Site asks first."},
        {"a b\tc,d\xE2\x80\x83" "e", {"a", "b", "c", "d", "e"}, "A push to any of these asks first."},
        {"\xC3\x89t\xC3\xA9 \xC3\xA9t\xC3\xA9", {"\xC3\x89t\xC3\xA9"}, "A push to \xC3\x89t\xC3\xA9 asks first."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PublicRepos::names(c.text), c.names) << c.text;
        EXPECT_EQ(PublicRepos::line(c.text), c.line) << c.text;
    }
    // Saving writes the same cleaned list with single blanks, so "A" disappears as a repeat of
    // "a".
    EXPECT_EQ(PublicRepos::saved("a,b  A\nc"), "a b c");
    EXPECT_EQ(PublicRepos::saved(""), "");
}

TEST(ApprovalRules, SentencesFollowThePhraseTable) {
    struct Case {
        std::string sentence;
        const char* expected;
    };
    // The third argument chooses between asking and going ahead, and the fourth adds "always" in
    // the money row. Known ids use a fixed phrase; others use the name with its first letter
    // lowered, or the id if there is no name. Ids match by case, so "Money" misses the phrase for
    // "money". Blanks and tabs are trimmed but a line feed is not, so it stays in front and the C
    // behind it keeps its capital.
    const Case cases[] = {
        {RuleWords::sentence("money", std::nullopt, true, true, std::nullopt, std::nullopt),
         "Bots always ask you before spending or sending money."},
        {RuleWords::sentence("git", "Git", false, true, "Scout", "Atlas"),
         "Scout can use Git to save changes and look at history in the Atlas project without asking."},
        {RuleWords::sentence("calendar", "Calendar changes", true, false, "Scout", std::nullopt),
         "Scout asks you before calendar changes."},
        {RuleWords::sentence("Money", "Money matters", true, false, std::nullopt, std::nullopt),
         "Bots ask you before money matters."},
        {RuleWords::sentence("cal", "  \tCalendar ", false, false, std::nullopt, "Atlas"),
         "Bots can go ahead with calendar in the Atlas project without asking."},
        {RuleWords::sentence("cal", "\nCalendar", true, false, std::nullopt, std::nullopt), "Bots ask you before \nCalendar."},
        {RuleWords::sentence("cal", "  ", true, false, std::nullopt, "Atlas"), "Bots ask you before  in the Atlas project."},
        {RuleWords::sentence("cal", std::nullopt, true, false, std::nullopt, std::nullopt), "Bots ask you before cal."},
        {RuleWords::sentence("cal", "\xC3\x89t\xC3\xA9", true, false, std::nullopt, std::nullopt),
         "Bots ask you before \xC3\xA9t\xC3\xA9."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sentence, c.expected);

    auto money = category(R"({"id":"money","name":"Money"})");
    // The lock wins over the argument: false asks for the go-ahead sentence, yet money still gets
    // the one that always asks.
    EXPECT_EQ(money.ruleSentence(false), "Bots always ask you before spending or sending money.");
    auto git = category(R"({"id":"git","name":"Git"})");
    EXPECT_EQ(git.ruleSentence(true, "Scout"), "Scout asks you before using Git on your repositories.");
    EXPECT_EQ(YourRuleWords::pausedBy(ApprovalRule{"r", RuleKind::ask, "No email", "t"}),
              "Paused by your Ask first rule: \xE2\x80\x9CNo email\xE2\x80\x9D");
    EXPECT_EQ(YourRuleWords::kind(RuleKind::allow), "Allow");
}

TEST(ApprovalRules, AddAndRemoveSendTheirInputsAndReadTheReplies) {
    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    // "changed" holds a string instead of a boolean and "already" is missing. Both read as false
    // and don't fail the call.
    hub.reply("approval.rule.add", R"({"rule":{"id":"r1","kind":"allow","text":"Look things up","at":"t"},"changed":"yes"})");
    auto added = test::runOnLoop(loop, addApprovalRule(hub, RuleKind::allow, "  Look things up "));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->rule.text, "Look things up");
    EXPECT_FALSE(added->changed);
    EXPECT_FALSE(added->already);
    // The text goes out exactly as typed, blanks included. The trimmed text seen above comes from
    // the canned reply.
    EXPECT_EQ(hub.calls.back().input.dump(), R"({"kind":"allow","text":"  Look things up "})");

    // No rule, an unknown kind and a missing "at" each make the whole call fail. In a policy reply
    // a bad rule is merely dropped, but here the rule is the answer itself.
    for (const char* bad : {R"({"changed":true})", R"({"rule":{"id":"r1","kind":"sometimes","text":"x","at":"t"}})",
                            R"({"rule":{"id":"r1","kind":"ask","text":"x"}})"}) {
        hub.reply("approval.rule.add", bad);
        EXPECT_FALSE(test::runOnLoop(loop, addApprovalRule(hub, RuleKind::ask, "x"))) << bad;
    }
    // The body of a removal reply doesn't matter: an object, a number, null and an array all count
    // as success. Failure comes from the call itself, as the refused one below shows.
    for (const char* reply : {"{}", "5", "null", R"(["x"])"}) {
        hub.reply("approval.rule.remove", reply);
        EXPECT_TRUE(test::runOnLoop(loop, removeApprovalRule(hub, "r1"))) << reply;
        EXPECT_EQ(hub.calls.back().input.dump(), R"({"id":"r1"})");
    }
    hub.fail("approval.rule.remove", HubError::refused());
    EXPECT_FALSE(test::runOnLoop(loop, removeApprovalRule(hub, "r1")));

    hub.reply("approval.policy", R"({"categories":[{"id":"git","name":"Git"}]})");
    auto policy = test::runOnLoop(loop, approvalPolicy(hub));
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->categories.size(), 1u);
    EXPECT_EQ(hub.calls.back().input.dump(), "{}");
}

}  // namespace
}  // namespace velto::kit
