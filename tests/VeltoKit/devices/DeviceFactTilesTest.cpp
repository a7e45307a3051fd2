/*
 * Checks the tiles that describe a device: their order, words, bar and low mark. The first tests
 * go through DeviceFacts directly, with tables aimed at rounding and number limits. The last goes
 * through DeviceReading, which adds an address and picks the moment that uptime is measured to. A
 * fixed time stands in for the clock, so the words come out the same on each run.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/devices/DeviceFacts.h"
#include "VeltoKit/devices/DeviceReading.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using Battery = DeviceFacts::Battery;

const Date now = Date::fromUnix(1'800'000'000);

// The result refers into the given vector, so it must not outlive it. With a temporary vector,
// copy the tile or use it within the same expression. An unknown id throws, so a renamed tile
// fails the test at once.
const DeviceFactTile& tileOf(const std::vector<DeviceFactTile>& tiles, const std::string& id) {
    for (const auto& t : tiles)
        if (t.id == id) return t;
    throw std::runtime_error("no tile " + id);
}

TEST(DeviceFactTiles, NothingReportedGivesEightEmptyTiles) {
    auto tiles = DeviceFacts::nothing.tiles(std::nullopt, std::nullopt);
    std::vector<std::string> ids;
    for (const auto& t : tiles) {
        ids.push_back(t.id);
        EXPECT_FALSE(t.value) << t.id;
        EXPECT_FALSE(t.detail) << t.id;
        EXPECT_FALSE(t.bar) << t.id;
        EXPECT_FALSE(t.low) << t.id;
    }
    // The order is part of the check, since the tiles are shown in the order of this list. Even
    // with nothing reported, a tile keeps its title and symbol.
    EXPECT_EQ(ids, (std::vector<std::string>{"chip", "memory", "storage", "battery", "macos", "model", "uptime", "address"}));
    EXPECT_EQ(tileOf(tiles, "battery").symbol, "battery.100");
    EXPECT_EQ(tileOf(tiles, "macos").title, "macOS");
    EXPECT_EQ(tileOf(tiles, "address").symbol, "wifi");
}

TEST(DeviceFactTiles, StorageInDecimalWordsWithAWideSubtraction) {
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    constexpr auto bottom = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t total, free;
        std::optional<std::string> value, detail;
        std::optional<double> bar;
        bool low;
    };
    // The bar is the used share, (total - free) / total: 1000 with 50 free gives 0.95. Exactly a
    // tenth free is not low, a twentieth is. More free than total gives 0, and a total of zero or
    // less gives no words and no bar. With the largest total and the smallest free count the
    // difference does not fit in 64 bits, so it has to be taken in a wider type; it comes to about
    // twice the total, hence 2.0.
    std::vector<Case> cases{
        {494'384'795'648, 245'107'195'904, "245.11 GB free", "of 494.38 GB", 249'277'599'744.0 / 494'384'795'648.0, false},
        {1000, 50, "50 bytes free", "of 1 KB", 0.95, true},
        {1000, 100, "100 bytes free", "of 1 KB", 0.9, false},
        {1000, 2000, "2 KB free", "of 1 KB", 0.0, false},
        {1000, 999, "999 bytes free", "of 1 KB", 0.001, false},
        {1'000'000'000'000, 999'950'000, "1 GB free", "of 1 TB", 0.99900005, true},
        {1'099'511'627'776, 1, "1 byte free", "of 1.1 TB", 1.0, true},
        {1, 0, "Zero KB free", "of 1 byte", 1.0, true},
        {0, 0, std::nullopt, std::nullopt, std::nullopt, false},
        {-5, 0, std::nullopt, std::nullopt, std::nullopt, false},
        {bottom, top, std::nullopt, std::nullopt, std::nullopt, false},
        {top, bottom, "-9.22 EB free", "of 9.22 EB", 2.0, true},
        {top, top, "9.22 EB free", "of 9.22 EB", 0.0, false},
    };
    for (const auto& c : cases) {
        DeviceFacts facts;
        facts.disk = DeviceFacts::Disk{c.total, c.free};
        // Copied and not bound by reference, because the vector of tiles is gone at the end of
        // this line.
        const auto t = tileOf(facts.tiles(std::nullopt, std::nullopt), "storage");
        EXPECT_EQ(t.value, c.value) << c.total << " " << c.free;
        EXPECT_EQ(t.detail, c.detail) << c.total << " " << c.free;
        // Stops here when just one side has a bar, since the next line reads both.
        ASSERT_EQ(t.bar.has_value(), c.bar.has_value()) << c.total << " " << c.free;
        if (c.bar) EXPECT_NEAR(*t.bar, *c.bar, 1e-9) << c.total << " " << c.free;
        EXPECT_EQ(t.low, c.low) << c.total << " " << c.free;
    }
}

TEST(DeviceFactTiles, BatteryMemoryAndUptimeWords) {
    struct BatteryCase {
        Battery battery;
        std::string symbol;
        std::optional<std::string> value;
        std::optional<double> bar;
        bool low;
    };
    // Words round the percentage, with halves going up (12.5 becomes 13%), while the bar keeps the
    // exact value, 0.125. Low means 20 or less and not plugged in: 20 is low on battery but not on
    // power, and 12.5 is low although charging, because the plug decides and not the charging
    // flag.
    std::vector<BatteryCase> batteries{
        {Battery{}, "battery.100", std::nullopt, std::nullopt, false},
        {Battery{Battery::Case::none}, "powerplug", "None", std::nullopt, false},
        {Battery::present(83, false, false), "battery.100", "83% \u00B7 On battery", 0.83, false},
        {Battery::present(20, false, false), "battery.100", "20% \u00B7 On battery", 0.2, true},
        {Battery::present(20, false, true), "battery.100", "20% \u00B7 Plugged in", 0.2, false},
        {Battery::present(21, false, false), "battery.100", "21% \u00B7 On battery", 0.21, false},
        {Battery::present(19.6, true, true), "battery.100.bolt", "20% \u00B7 Charging", 0.196, false},
        {Battery::present(12.5, true, false), "battery.100.bolt", "13% \u00B7 Charging", 0.125, true},
        {Battery::present(1e300, false, true), "battery.100", std::nullopt, 1e298, false},
    };
    for (const auto& c : batteries) {
        DeviceFacts facts;
        facts.battery = c.battery;
        const auto t = tileOf(facts.tiles(std::nullopt, std::nullopt), "battery");
        EXPECT_EQ(t.symbol, c.symbol) << c.battery.percent;
        // A row without words leaves them unchecked. For 1e300 that means symbol, bar and low are
        // compared, but not how such a number is written.
        if (c.value) EXPECT_EQ(t.value, c.value) << c.battery.percent;
        ASSERT_EQ(t.bar.has_value(), c.bar.has_value());
        if (c.bar) EXPECT_DOUBLE_EQ(*t.bar, *c.bar);
        EXPECT_EQ(t.low, c.low) << c.battery.percent;
    }

    constexpr std::int64_t gib = 1LL << 30, mib = 1LL << 20;
    // Memory counts in binary units, unlike storage. The unit is chosen before rounding: one byte
    // under a GB stays in MB and rounds up to "1024 MB". Halves round up, so 1.5 GB reads "2 GB"
    // and half a MB "1 MB".
    for (auto [bytes, words] : std::vector<std::pair<std::int64_t, std::string>>{
             {gib, "1 GB"}, {gib - 1, "1024 MB"}, {gib + gib / 2, "2 GB"}, {512 * mib, "512 MB"}, {0, "0 MB"},
             {16 * gib, "16 GB"}, {mib / 2, "1 MB"}, {-mib, "-1 MB"}, {std::numeric_limits<std::int64_t>::max(), "8589934592 GB"}})
        EXPECT_EQ(DeviceFacts::memoryWords(bytes), words) << bytes;

    // Uptime is cut off, not rounded: 59 min 59 s gives "59 min". Minutes vanish once there are
    // hours, and zero hours vanish after days. The least is "1 min", also for a boot time in the
    // future.
    for (auto [seconds, words] : std::vector<std::pair<double, std::string>>{
             {59 * 60 + 59, "59 min"}, {3600, "1 h"}, {86400, "1 d"}, {47 * 3600 + 59 * 60, "1 d 23 h"},
             {26 * 3600 + 600, "1 d 2 h"}, {90, "1 min"}, {0, "1 min"}, {-3600, "1 min"}, {23 * 3600 + 3599, "23 h"}})
        EXPECT_EQ(DeviceFacts::uptimeWords(now - Duration(seconds), now), words) << seconds;
    // A boot time absurdly far back must still give words; just the first four characters are
    // compared.
    EXPECT_EQ(DeviceFacts::uptimeWords(Date{-1e300}, now).substr(0, 4), "6250");
}

TEST(DeviceFactTiles, AReadingsTilesUseItsAddressAndItsOwnTimeWhenStale) {
    DeviceReading reading;
    // The reading was taken two hours ago and the boot was three hours ago. A current reading
    // therefore counts up to now and gives "3 h", while a stale one stops at its own time and
    // gives "1 h".
    reading.at = now - Duration(7200);
    reading.facts.bootedAt = now - Duration(3 * 3600);
    reading.facts.chip = "Apple M3";
    reading.facts.model = DeviceFacts::Model{"Mac15,12", std::nullopt};
    reading.facts.macos = DeviceFacts::MacOS{"15.3", "24D60"};
    reading.facts.memoryBytes = 16LL << 30;
    struct Case {
        const char* what;
        std::vector<std::string> addresses;
        std::optional<std::string> address;
        bool current;
        std::optional<std::string> shownAddress;
        std::string uptime;
    };
    // The first address in the reading wins over the one passed in, which serves as the fallback
    // when the list is empty.
    std::vector<Case> cases{
        {"current, its own address", {"studio.example", "other"}, std::string("hub.example"), true, "studio.example", "3 h"},
        {"stale, the hub's address", {}, std::string("hub.example"), false, "hub.example", "1 h"},
        {"no address at all", {}, std::nullopt, true, std::nullopt, "3 h"},
    };
    for (const auto& c : cases) {
        reading.facts.addresses = c.addresses;
        auto tiles = reading.factTiles(c.address, c.current, now);
        EXPECT_EQ(tileOf(tiles, "address").value, c.shownAddress) << c.what;
        EXPECT_EQ(tileOf(tiles, "uptime").value, c.uptime) << c.what;
        EXPECT_EQ(tileOf(tiles, "chip").value, "Apple M3");
        EXPECT_EQ(tileOf(tiles, "model").value, "Mac15,12");
        EXPECT_EQ(tileOf(tiles, "macos").value, "15.3");
        EXPECT_EQ(tileOf(tiles, "memory").value, "16 GB");
    }
    // A stale reading without its own time has no uptime.
    reading.at.reset();
    EXPECT_EQ(tileOf(reading.factTiles(std::nullopt, false, now), "uptime").value, std::nullopt);
    // The model's name goes before its id; the loop above showed the id because no name was set.
    reading.facts.model->name = "Mac mini";
    EXPECT_EQ(tileOf(reading.factTiles(std::nullopt, true, now), "model").value, "Mac mini");
}

}  // namespace
}  // namespace velto::kit
