/*
 * Checks that starting at login is held in one desktop entry file, with no other record of it. The
 * entry's path comes from the environment, registering writes the file, unregistering removes it,
 * and the status is read from what is on disk at that moment. The steps of the first test
 * therefore build on each other.
 */
#include <gtest/gtest.h>

#include "Platform/services/LoginItem.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

namespace fs = std::filesystem;

TEST(LoginItem, TheAutostartEntryIsTheLoginItem) {
    test::TempDir dir;
    EXPECT_EQ(LoginItem::entryIn({{"HOME", "/home/ana"}}, "com.kestrelby.velto.connect"),
              fs::path("/home/ana/.config/autostart/com.kestrelby.velto.connect.desktop"));
    const auto entry = LoginItem::entryIn({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", (dir / "config").string()}},
                                          "com.kestrelby.velto.connect");
    EXPECT_EQ(entry, dir / "config/autostart/com.kestrelby.velto.connect.desktop");

    LoginItem item(entry, "/home/ana/Applications/Velto Connect.app/Contents/MacOS/Velto Connect");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    // The leading line break proves that Exec starts a line. The flag stands outside the quotes,
    // as an argument of its own.
    EXPECT_NE(dir.read("config/autostart/com.kestrelby.velto.connect.desktop")
                  .find("\nExec=\"/home/ana/Applications/Velto Connect.app/Contents/MacOS/Velto Connect\" --at-login\n"),
              std::string::npos);
    ASSERT_TRUE(item.unregister());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_TRUE(item.unregister()) << "already gone";

    dir.write("config/autostart/com.kestrelby.velto.connect.desktop", "[Desktop Entry]\nHidden=true\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered) << "hidden by the user";
    fs::remove(entry);
    fs::create_directories(entry);
    EXPECT_EQ(item.status(), LoginItem::Status::notFound);
}

TEST(LoginItem, AProgramPathIsQuotedAsOneArgument) {
    // Escaped twice, once for Exec's quoting and once for the entry's string values: a quote gains
    // two backslashes, one backslash becomes four, and "%" is doubled.
    EXPECT_EQ(execArgument("/opt/V C/a\"b$c`d\\e%f"), R"("/opt/V C/a\\"b\\$c\\`d\\\\e%%f")");
    LoginItem broken(fs::path("/nonexistent/x.desktop"), "/opt/V\nExec=rm");
    EXPECT_FALSE(broken.registerItem());
}

}  // namespace
}  // namespace velto::platform
