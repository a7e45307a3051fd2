/*
 * Pins down which sound a notification makes and which delivered alerts are taken back. A kind of
 * alert leads to a setting key, the saved word under that key to a sound, and the sound to the
 * file name or payload value that is sent. Withdrawal starts from the JSON of a push and of the
 * delivered alerts, and ends in a list of ids to remove. Most checks are tables of input and
 * expected value, because the rules lie in exact spellings and in the difference between absent
 * and empty.
 */
#include "VeltoKit/inbox/NotifySound.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VeltoKit/foundation/HubSettings.h"
#include "VeltoKit/inbox/InboxAlert.h"

namespace velto::kit {
namespace {

using nlohmann::json;

TEST(NotifySound, SavedChoicesFallBackToTheKindsDefault) {
    struct Case {
        std::optional<std::string> saved;
        SoundKind kind;
        NotifySound sound;
    };
    // A saved word must match a raw value exactly. "chimerun" is the raw value of chimes, while
    // "chimes" itself is unknown and gives the report default, bell; "Bell" fails on its capital.
    // "none" and "default" are real choices and don't fall back.
    const Case cases[] = {
        {"chimerun", SoundKind::report, NotifySound::chimes},
        {"chimes", SoundKind::report, NotifySound::bell},
        {"Bell", SoundKind::approval, NotifySound::kalimba},
        {"", SoundKind::failure, NotifySound::lowTone},
        {std::nullopt, SoundKind::question, NotifySound::question},
        {"none", SoundKind::question, NotifySound::none},
        {"default", SoundKind::question, NotifySound::system},
    };
    for (const Case& c : cases) EXPECT_EQ(NotifySound::saved(c.saved, c.kind), c.sound) << c.saved.value_or("-");

    HubSettings settings;
    HubSetting elsewhere;
    // The key is right but the scope is "chat", so this setting must not count and the report
    // keeps its default.
    elsewhere.scope = "chat";
    elsewhere.key = "sounds.report";
    elsewhere.value = "none";
    settings.settings.push_back(elsewhere);
    EXPECT_EQ(NotifySound::choice(SoundKind::report, &settings), NotifySound::bell);
    // The same key and value under the "hub" scope do count, even with the chat one still ahead of
    // it in the list.
    HubSetting hub = elsewhere;
    hub.scope = "hub";
    settings.settings.push_back(hub);
    EXPECT_EQ(NotifySound::choice(SoundKind::report, &settings), NotifySound::none);
    EXPECT_EQ(NotifySound(NotifySound::none).payloadValue(), std::nullopt);
    // Settings that haven't been loaded behave like settings with nothing saved.
    EXPECT_EQ(NotifySound::choice(SoundKind::approval, nullptr), NotifySound::kalimba);
}

TEST(NotifySound, NamesFilesPayloadsAndPickerOrder) {
    // The kind's own default comes first, then "default" and "none", then the remaining sounds in
    // a fixed order without the one already moved up. For an approval "kalimba" leads and
    // "question" drops to fourth place.
    std::vector<std::string> order;
    for (auto s : NotifySound::order(SoundKind::approval)) order.emplace_back(s.rawValue());
    EXPECT_EQ(order, (std::vector<std::string>{"kalimba", "default", "none", "question", "lowtone", "bell",
                                               "softding", "chimerun", "confirm"}));
    order.clear();
    for (auto s : NotifySound::order(SoundKind::question)) order.emplace_back(s.rawValue());
    EXPECT_EQ(order, (std::vector<std::string>{"question", "default", "none", "kalimba", "lowtone", "bell",
                                               "softding", "chimerun", "confirm"}));
    // File names are built from the raw value, so chimes gives "Velto-chimerun.caf".
    EXPECT_EQ(NotifySound(NotifySound::chimes).fileName(), "Velto-chimerun.caf");
    EXPECT_EQ(NotifySound(NotifySound::chimes).payloadValue(), "Velto-chimerun.caf");
    // The system sound has a payload value but no file of ours, so code that needs a file must
    // handle the empty name.
    EXPECT_EQ(NotifySound(NotifySound::system).payloadValue(), "default");
    EXPECT_EQ(NotifySound(NotifySound::system).fileName(), std::nullopt);
    for (auto s : NotifySound::allCases()) EXPECT_EQ(NotifySound::fromRaw(s.rawValue()), s);
    // The raw value of the system sound is "default"; its name in the code is not accepted.
    EXPECT_EQ(NotifySound::fromRaw("system"), std::nullopt);

    std::vector<std::string> keys;
    for (auto k : SoundKind::allCases()) keys.push_back(k.settingKey());
    // These keys are what saved choices are looked up by, so a changed spelling would lose them.
    EXPECT_EQ(keys, (std::vector<std::string>{"sounds.question", "sounds.approval", "sounds.failure", "sounds.report"}));
}

TEST(NotifySound, AlertWordsAndInboxKeysGiveTheirKind) {
    struct Case {
        std::optional<std::string> word;
        std::optional<SoundKind> kind;
    };
    // Alert words are a vocabulary of their own: "failed" is known but "failure" is not, although
    // the latter appears in a setting key. An unknown word gives no kind, not a default one.
    const Case cases[] = {
        {"failed", SoundKind::failure}, {"failure", std::nullopt}, {"result", std::nullopt},
        {"ask", SoundKind::question},   {"note", SoundKind::report}, {"Question", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundKind::ofAlertKind(c.word), c.kind) << c.word.value_or("-");
    // Here the kind comes from the part of the key before the colon, and "review" counts as a
    // report.
    EXPECT_EQ(soundKind(InboxAlert{"review:42", "", "", "", {}, {}}), SoundKind::report);
    EXPECT_EQ(soundKind(InboxAlert{"ask:42", "", "", "", {}, {}}), SoundKind::question);
    EXPECT_EQ(soundKind(InboxAlert{"approval:42", "", "", "", {}, {}}), SoundKind::approval);
}

TEST(NotifyWithdraw, PicksNamedReadAndNoLongerWaitingAlerts) {
    // An empty chatId and a key that isn't text both read as none, and the message is kept all the
    // same.
    EXPECT_EQ(DeliveredAlert::of("n1", json{{"chatId", ""}, {"key", 5}, {"message", "m"}}),
              (DeliveredAlert{"n1", std::nullopt, "m", std::nullopt}));
    EXPECT_TRUE(NotifyWithdraw::keys(json{{"withdraw", "k1"}}).empty());
    // One entry of the wrong type empties the whole list: "k1" isn't withdrawn on its own.
    EXPECT_TRUE(NotifyWithdraw::keys(json{{"withdraw", {"k1", 2}}}).empty());
    EXPECT_TRUE(NotifyWithdraw::keys(json::object()).empty());
    EXPECT_EQ(NotifyWithdraw::keys(json{{"withdraw", {"k1", "k2"}}}), (std::set<std::string>{"k1", "k2"}));

    // The two alerts called "gone" share an id on purpose, to show that the result isn't made
    // unique.
    const std::vector<DeliveredAlert> delivered{
        {"named", "k1", "m-waiting", std::nullopt},  // its key is named
        {"chatA", std::nullopt, "chat:b", "a"},      // chatID wins over the message
        {"chatB", std::nullopt, "chat:b", std::nullopt},
        {"bare", std::nullopt, std::nullopt, std::nullopt},
        {"waits", std::nullopt, "m-waiting", std::nullopt},
        {"gone", std::nullopt, "m-gone", std::nullopt},
        {"gone", std::nullopt, "m-gone2", std::nullopt},
    };
    using Ids = std::vector<std::string>;
    using Set = std::set<std::string>;
    struct Case {
        Set named;
        // Absent means it isn't known what still waits, so nothing is withdrawn on that ground. An
        // empty set means that nothing waits any more.
        std::optional<Set> waiting;
        std::optional<std::string> reading;
        Ids ids;
    };
    // Reading chat "b" picks "chatB" through its message "chat:b", but not "chatA", whose own chat
    // is "a". With an empty waiting set the alerts tied to a message go, while the two chat alerts
    // and the bare one stay. The last row shows that a named key is withdrawn even though its
    // message still waits.
    const Case cases[] = {
        {{"k1"}, std::nullopt, std::nullopt, {"named"}},
        {{}, std::nullopt, "a", {"chatA"}},
        {{}, std::nullopt, "b", {"chatB"}},
        {{}, Set{}, std::nullopt, {"named", "waits", "gone", "gone"}},
        {{}, Set{"m-waiting"}, std::nullopt, {"gone", "gone"}},
        {{"k1"}, Set{"m-waiting", "m-gone", "m-gone2"}, "zzz", {"named"}},
    };
    for (const Case& c : cases) EXPECT_EQ(NotifyWithdraw::ids(delivered, c.named, c.waiting, c.reading), c.ids);
}

}  // namespace
}  // namespace velto::kit
