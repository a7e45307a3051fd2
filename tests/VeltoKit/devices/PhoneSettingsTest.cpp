/*
 * Checks how the phone's saved choices are read back: the start tab, the number of rows, the lock
 * screen cards, the last place and plain flags. Stored values may be absent, unknown or of another
 * type, so the cases pair each good reading with bad ones and pin the fallback. The power actions
 * shown are covered at the end, since they hang on one such flag.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/defaults/MemoryDefaults.h"
#include "VeltoKit/devices/DeviceSettings.h"
#include "VeltoKit/devices/PhonePlace.h"
#include "VeltoKit/devices/PhoneStartTab.h"
#include "VeltoKit/devices/PowerAction.h"
#include "VeltoKit/devices/TodayRows.h"

namespace velto::kit {
namespace {

TEST(PhoneSettings, SavedReadingsFallBack) {
    EXPECT_EQ(phoneStartTabFromSaved(std::string_view("money")), PhoneStartTab::money);
    // Reading a saved tab falls back to `last`, while reading a raw value gives nothing, so a
    // caller can tell an unknown name from a real choice.
    EXPECT_EQ(phoneStartTabFromSaved(std::string_view("Chats")), PhoneStartTab::last);
    EXPECT_EQ(phoneStartTabFromSaved(std::nullopt), PhoneStartTab::last);
    EXPECT_EQ(phoneStartTabFromRaw("Chats"), std::nullopt);
    EXPECT_EQ(title(PhoneStartTab::last), "Where I left off");
    for (PhoneStartTab tab : allPhoneStartTabs) {
        EXPECT_EQ(phoneStartTabFromRaw(rawValue(tab)), tab);
        // Its title is a phrase and doesn't follow the rule below.
        if (tab == PhoneStartTab::last) continue;
        // Every other title is its raw value with a capital.
        std::string raw(rawValue(tab));
        // Works for a raw value that starts with a to z: 'm' - 'a' + 'A' is 'M'.
        raw[0] = static_cast<char>(raw[0] - 'a' + 'A');
        EXPECT_EQ(title(tab), raw);
    }

    struct Rows {
        std::int64_t saved;
        TodayRows rows;
        std::int64_t count;
        bool raw;
    };
    // 0 and 7 both show three rows, but only 0 is a known raw value; 7 and -5 get there by falling
    // back.
    for (auto c : std::vector<Rows>{{0, TodayRows::asNow, 3, true}, {5, TodayRows::five, 5, true},
                                    {10, TodayRows::ten, 10, true}, {7, TodayRows::asNow, 3, false},
                                    {-5, TodayRows::asNow, 3, false}}) {
        EXPECT_EQ(todayRowsFromSaved(c.saved), c.rows) << c.saved;
        EXPECT_EQ(count(todayRowsFromSaved(c.saved)), c.count) << c.saved;
        EXPECT_EQ(todayRowsFromRaw(c.saved).has_value(), c.raw) << c.saved;
    }
    EXPECT_EQ(title(TodayRows::asNow), "As now (3)");

    // When the first argument is true the second doesn't matter. When it is false, the second
    // decides between off and still turning off.
    EXPECT_EQ(cardsSwitch(true, true), CardsSwitch::on);
    EXPECT_EQ(cardsSwitch(true, false), CardsSwitch::on);
    EXPECT_EQ(cardsSwitch(false, true), CardsSwitch::off);
    EXPECT_EQ(cardsSwitch(false, false), CardsSwitch::turningOff);
    EXPECT_EQ(words(CardsSwitch::turningOff), "Turning off\u2026");
}

TEST(PhoneSettings, ThePlaceSavesAsFourBarredPieces) {
    PhonePlace bare{"computers", "list", std::nullopt, std::nullopt};
    EXPECT_EQ(bare.saved(), "computers|list||");
    EXPECT_EQ(PhonePlace::fromSaved(std::string_view("computers|list||")), bare);
    PhonePlace full{"chats", "c1/t2", "info", "new"};
    EXPECT_EQ(PhonePlace::fromSaved(full.saved()), full);

    struct Case {
        const char* saved;
        std::optional<PhonePlace> place;
    };
    // A place needs exactly three bars and a non-empty first and second piece. An empty third or
    // fourth piece reads as no value, so "a|b||d" has no third one.
    std::vector<Case> cases{
        {"a|b|c", std::nullopt},
        {"a|b|c|d|e", std::nullopt},
        {"|b|c|d", std::nullopt},
        {"a||c|d", std::nullopt},
        {"a|b||d", PhonePlace{"a", "b", std::nullopt, "d"}},
        {"", std::nullopt},
        {"||||", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PhonePlace::fromSaved(std::string_view(c.saved)), c.place) << c.saved;
    EXPECT_EQ(PhonePlace::fromSaved(std::nullopt), std::nullopt);

    // A bar inside the tab doesn't survive the stored form.
    PhonePlace barred{"a|b", "list", std::nullopt, std::nullopt};
    EXPECT_NE(PhonePlace::fromSaved(barred.saved()), barred);
    PhonePlace barredPages{"tab", "p|q", std::nullopt, std::nullopt};
    // Pieces are joined without escaping, so this is stored as "tab|p|q||", which has five pieces
    // and is refused.
    EXPECT_EQ(PhonePlace::fromSaved(barredPages.saved()), std::nullopt);

    // A megabyte of stored text reads to nothing, quickly, whatever it holds.
    EXPECT_EQ(PhonePlace::fromSaved(std::string(1 << 20, '|')), std::nullopt);
    // Only three bars, so this one does read, and its second piece comes back whole at 1,048,576
    // characters.
    std::string huge = "t|" + std::string(1 << 20, 'p') + "||";
    auto read = PhonePlace::fromSaved(huge);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pages.size(), std::size_t{1} << 20);
}

TEST(PhoneSettings, KeysFlagsAndTheShownPowerActions) {
    EXPECT_EQ(std::string(DeviceSettings::startTabKey), "phone.startTab");
    EXPECT_EQ(std::string(DeviceSettings::showRestartKey), "phone.showRestartAndShutDown");
    EXPECT_EQ(std::string(DeviceSettings::cardsOffConfirmedKey), "phone.lockScreenCardsOffConfirmed");
    EXPECT_EQ(DeviceSettings::foldedKey("Sounds"), "settings.folded.Sounds");

    platform::MemoryDefaults defaults;
    defaults.set(DeviceSettings::cardsKey, false);
    defaults.set(DeviceSettings::showRestartKey, "yes");
    defaults.set(DeviceSettings::cardsOffConfirmedKey, 1);
    struct Case {
        const char* key;
        bool fallback;
        bool read;
    };
    // A value of another type gives the fallback and isn't converted. "yes" is read with both
    // fallbacks to show this, and the stored 1 reads as false. A key that was never set gives its
    // fallback too.
    for (auto c : std::vector<Case>{{DeviceSettings::cardsKey, true, false},
                                    {DeviceSettings::showRestartKey, true, true},
                                    {DeviceSettings::showRestartKey, false, false},
                                    {DeviceSettings::cardsOffConfirmedKey, false, false},
                                    {DeviceSettings::todayRowsKey, true, true}})
        EXPECT_EQ(DeviceSettings::readBool(c.key, defaults, c.fallback), c.read) << c.key << c.fallback;

    const std::vector<PowerAction> all{PowerAction::restartMac, PowerAction::sleep, PowerAction::shutDown};
    EXPECT_EQ(shown(all, true), all);
    // Restart and shut down are hidden together by the one flag, and sleep stays.
    EXPECT_EQ(shown(all, false), std::vector<PowerAction>{PowerAction::sleep});
    EXPECT_EQ(shown({}, false), std::vector<PowerAction>{});
}

}  // namespace
}  // namespace velto::kit
