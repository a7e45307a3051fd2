// The application bundle the build lays out: its information list, programs and agents' property lists,
// and the units they make.

#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/foundation/BundleFacts.h"
#include "Platform/services/AgentUnit.h"
#include "VeltoConnect/agents/AgentRegistration.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

// Reads the built bundle from the binary directory and follows each agent from its property list
// to the unit text made from it. The bundle identifier ties them together: it prefixes each label,
// the label names the file, and the name after it becomes the launcher's one argument.
TEST(AppBundle, IsLaidOutAsItShips) {
    const auto app = velto::test::binaryDir() / "Velto Connect.app";
    const auto facts = platform::BundleFacts::at(app);
    EXPECT_EQ(facts.identifier(), AgentRegistration::defaultBundleID);
    EXPECT_TRUE(facts.version());
    EXPECT_TRUE(platform::teamIdentifierFromInfo(app.string()));
    EXPECT_TRUE(std::filesystem::is_directory(app / "Contents/Resources"));
    const auto launcher = app / "Contents/MacOS/Velto Connect Helper";
    // access asks whether the user running the tests may execute the launcher, not just whether it
    // exists.
    EXPECT_EQ(::access(launcher.c_str(), X_OK), 0) << launcher;

    for (const char* name : {"helper", "runner"}) {
        const std::string label = std::string(AgentRegistration::defaultBundleID) + "." + name;
        const auto job = platform::readAgentJob(app / "Contents/Library/LaunchAgents" / (label + ".plist"));
        ASSERT_TRUE(job) << name;
        EXPECT_EQ(job->text("Label"), label);
        EXPECT_EQ(AgentRegistration::agentNameInJob(*job), name);
        const auto unit = platform::unitText(*job, app);
        ASSERT_TRUE(unit) << unit.error().message;
        // The path has spaces in "Velto Connect.app" and in the launcher's name, so the unit must
        // quote it to keep it one word.
        EXPECT_NE(unit->find("ExecStart=\"" + launcher.string() + "\" \"" + name + "\"\n"), std::string::npos) << *unit;
        EXPECT_NE(unit->find("Restart=on-failure\nRestartSec=10\n"), std::string::npos) << *unit;
    }
}

}  // namespace
}  // namespace velto::connect
