/*
 * Checks the rules that place a single check or computer: its tile kind, its group id and title,
 * the sharing service behind a port, and whether a machine counts as a Mac. The input is built by
 * hand, without a fixture or a set locale, so a row shows the fields that decide its result. The
 * rules build on each other: a port's sharing name decides whether its group is sharing or ports.
 */
#include "VeltoKit/computers/DeviceGroups.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

using status::Check;
using status::Machine;

Check check(std::string kind, std::string name = "thing") {
    Check c;
    c.name = std::move(name);
    c.kind = std::move(kind);
    return c;
}

TEST(DeviceGroups, TheTileKindOfACheck) {
    struct Case {
        const char* what;
        Check check;
        const char* tile;
    };
    auto with = [](Check c, auto&& change) {
        change(c);
        return c;
    };
    // A job with a launchd label is background; without one the command line flag chooses between
    // command and tool. For a tool the path decides first: in a .app bundle it stays a tool even
    // with the flag set, and outside one it is a command even with an app id. An empty path counts
    // as no path, so the app id then keeps it a tool. Kinds match by exact case, so Tool passes
    // through unchanged.
    std::vector<Case> cases{
        {"a job from the command line", with(check("job"), [](Check& c) { c.commandLine = true; }), "command"},
        {"a job otherwise", check("job"), "tool"},
        {"a job with a label", with(check("job"), [](Check& c) { c.launchdLabel = "com.x"; }), "background"},
        {"a tool inside a bundle", with(check("tool"), [](Check& c) { c.path = "/Applications/X.app/Contents/MacOS/x"; c.commandLine = true; }), "tool"},
        {"a tool that is a bundle", with(check("tool"), [](Check& c) { c.path = "/Applications/X.app"; }), "tool"},
        {"a tool outside any bundle", with(check("tool"), [](Check& c) { c.path = "/opt/bin/rg"; c.appId = "com.x"; }), "command"},
        {"an empty path, an app id", with(check("tool"), [](Check& c) { c.path = ""; c.appId = "a"; c.commandLine = true; }), "tool"},
        {"another kind stays", check("Tool"), "Tool"},
        {"a port", check("port"), "port"},
    };
    for (const auto& c : cases) EXPECT_EQ(tile(c.check), c.tile) << c.what;
}

TEST(DeviceGroups, PortsSharingAndGroups) {
    auto port = [](std::int64_t n, std::string name) {
        Check c = check("port", std::move(name));
        c.port = n;
        return c;
    };
    // Number and process both have to fit. The process is what follows the word Port, the number
    // and a space, so Port 22 launchd gives launchd, which stands for the service of a known port
    // but for none on 8080. An empty process, or a prefix with another number, yields no name, and
    // the thing stays under ports.
    struct Case {
        const char* what;
        Check check;
        std::optional<std::string> sharing;
        const char* group;
    } cases[] = {
        {"screensharingd", port(5900, "Port 5900 screensharingd"), "Screen Sharing", "sharing"},
        {"launchd on a known port", port(5900, "Port 5900 launchd"), "Screen Sharing", "sharing"},
        {"launchd on 22", port(22, "Port 22 launchd"), "Remote Login", "sharing"},
        {"launchd elsewhere", port(8080, "Port 8080 launchd"), std::nullopt, "ports"},
        {"an unknown process", port(5900, "Port 5900 node"), std::nullopt, "ports"},
        {"the prefix alone", port(22, "Port 22 "), std::nullopt, "ports"},
        {"another port's prefix", port(22, "Port 23 sshd"), std::nullopt, "ports"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceGroups::sharingName(c.check), c.sharing) << c.what;
        EXPECT_EQ(DeviceGroups::id(c.check, true), c.group) << c.what;
    }
    EXPECT_EQ(DeviceGroups::process(22, "Port 22 sshd"), "sshd");
    EXPECT_EQ(DeviceGroups::process(std::nullopt, "Port 22 sshd"), std::nullopt);
    EXPECT_EQ(DeviceGroups::sharingName(22, std::nullopt), std::nullopt);

    EXPECT_EQ(DeviceGroups::id(check("service"), true), "backgroundActivity");
    EXPECT_EQ(DeviceGroups::id(check("service"), false), "services");
    EXPECT_EQ(DeviceGroups::id(check("printer"), true), "printer");
    EXPECT_EQ(DeviceGroups::title("login", false), "Open at Login");
    EXPECT_EQ(DeviceGroups::title("printer", false), "Printer");
}

TEST(DeviceGroups, InfoOfTheTableAndMadeUpRows) {
    EXPECT_EQ(DeviceGroups::table().size(), 11u);
    EXPECT_EQ(DeviceGroups::info("applications"), DeviceGroups::table().front());
    struct Case {
        const char* id;
        // None of these is a table id: Applications differs from applications by case alone, so it
        // gets the dashed symbol. Only the first letter is raised, and its accent stays as
        // written, composed or as a separate U+0301.
        const char* title;
    } madeUp[] = {{"Applications", "Applications"}, {"", ""}, {"écran", "Écran"}, {"e\u0301cran", "E\u0301cran"}};
    for (const auto& c : madeUp) {
        auto info = DeviceGroups::info(c.id);
        EXPECT_EQ(info, (DeviceGroupInfo{c.id, c.title, "square.dashed", DeviceGroupTint::gray, std::nullopt})) << c.id;
    }
    EXPECT_EQ(deviceGroupTintFromRaw("slate"), DeviceGroupTint::slate);
    EXPECT_EQ(deviceGroupTintFromRaw("Slate"), std::nullopt);
    EXPECT_EQ(rawValue(DeviceGroupTint::pink), "pink");
}

TEST(DeviceGroups, MachinesNamesAddressesAndMacs) {
    Machine m;
    m.id = "m1";
    m.label = "Studio";
    m.address = "studio.local";
    EXPECT_FALSE(isMac(m));
    EXPECT_EQ(displayName(m), "Studio");
    EXPECT_EQ(displayAddress(m), "studio.local");

    m.list = status::ListInfo{};
    m.list->counts["containers"] = 3;
    EXPECT_FALSE(isMac(m));
    // The presence of the apps key is what matters, so a count of 0 is enough, while the
    // containers count above is not.
    m.list->counts["apps"] = 0;
    EXPECT_TRUE(isMac(m));

    Machine reported = m;
    reported.list.reset();
    // An empty reading is enough for a Mac. It holds no computer name or addresses, so the label
    // and address of the machine still show.
    reported.device = DeviceReading{};
    EXPECT_TRUE(isMac(reported));
    EXPECT_EQ(displayName(reported), "Studio");
    EXPECT_EQ(displayAddress(reported), "studio.local");
    // A name that is set but empty still replaces the label, unlike one that isn't set.
    reported.device->facts.computerName = "";
    reported.device->facts.addresses = {"192.0.2.1", "192.0.2.2"};
    EXPECT_EQ(displayName(reported), "");
    EXPECT_EQ(displayAddress(reported), "192.0.2.1");
}

}  // namespace
}  // namespace velto::kit
