/*
 * Writes a small application tree into a temporary folder and builds an AgentsSetup whose paths,
 * environment and systemctl runner all point at it. The constructor lays down everything a healthy
 * installation has except unit files; a test then adds, moves or rewrites pieces and calls setup()
 * for the object under test. The free functions build property list text and the argument lines a
 * test can compare with what the fake systemctl was given. Paths in a setup lie inside the
 * temporary folder, so the fixture object must stay alive while a setup is in use.
 */
#pragma once
// A home folder with this application installed in its Applications folder (the bundle's real agent
// property lists), the agents' programs in place, a unit folder under a temporary XDG config folder and
// a fake systemctl: what registration and repair run against in tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/foundation/BundleFacts.h"
#include "VeltoConnect/agents/AgentRegistration.h"
#include "VeltoConnect/agents/LaunchJob.h"
#include "VeltoConnect/agents/Systemctl.h"
#include "tests/fakes/FakeSystemctl.h"
#include "tests/support/TempDir.h"

namespace velto::connect::fixture {

inline constexpr const char* helperLabel = "com.kestrelby.velto.connect.helper";
inline constexpr const char* runnerLabel = "com.kestrelby.velto.connect.runner";
inline constexpr const char* helperUnit = "com.kestrelby.velto.connect.helper.service";
inline constexpr const char* runnerUnit = "com.kestrelby.velto.connect.runner.service";
inline constexpr const char* team = "K7VELTO3CN";

// The dictionary text goes in unescaped, so callers pass well-formed key and value elements.
inline std::string plistOf(const std::string& dict) { return "<plist version=\"1.0\"><dict>" + dict + "</dict></plist>"; }

inline std::string infoOf(const std::string& id, const std::string& version, const std::string& teamID) {
    return plistOf("<key>CFBundleIdentifier</key><string>" + id + "</string><key>CFBundleVersion</key><string>" + version +
                   "</string><key>VeltoTeamIdentifier</key><string>" + teamID + "</string>");
}

// The "--" ends the options, so a unit name can't be read as one.
inline std::string isEnabled(const std::string& unit) { return "is-enabled -- " + unit; }
// Built from the same property list the production code names, so adding a property there needs no
// change here.
inline std::string show(const std::string& unit) { return std::string("show -p ") + LaunchJob::shownProperties + " -- " + unit; }

class AgentsHere {
public:
    // The fake systemctl is created from the temporary folder's path, so the folder has to exist
    // first.
    AgentsHere() : systemctl(dir.path()) {
        std::filesystem::create_directories(home());
        const auto source = velto::test::sourceDir() / "VeltoConnect/app/bundle";
        dir.write(rel(bundle()) + "/Contents/Info.plist", velto::test::readWholeFile(source / "Info.plist"));
        for (const char* label : {helperLabel, runnerLabel}) {
            const std::string name = std::string(label) + ".plist";
            dir.write(rel(bundle()) + "/Contents/Library/LaunchAgents/" + name,
                      velto::test::readWholeFile(source / "LaunchAgents" / name));
        }
        dir.write(rel(bundle()) + "/Contents/MacOS/Velto Connect Helper", "#!/bin/sh\n", true);
        installAgent("helper");
        installAgent("runner");
    }

    std::filesystem::path home() const { return dir / "home"; }
    std::filesystem::path bundle() const { return home() / "Applications/Velto Connect.app"; }
    std::filesystem::path unitFolder() const { return dir / "config/systemd/user"; }
    std::filesystem::path unitPath(const std::string& unit) const { return unitFolder() / unit; }
    // Just a section header: enough for a unit that has to be present, not for one whose contents
    // are compared.
    void writeUnit(const std::string& unit) { dir.write(rel(unitFolder() / unit), "[Unit]\n"); }
    void installAgent(const std::string& name) { dir.write(rel(home() / ".velto/agents" / name), "#!/bin/sh\n", true); }

    // XDG_CONFIG_HOME is the folder above systemd/user in unitFolder(); change one and the other
    // must follow.
    platform::Environment environment() const {
        return {{"HOME", home().string()}, {"PATH", "/usr/bin:/bin"}, {"XDG_CONFIG_HOME", (dir / "config").string()}};
    }

    // The setup as the application makes it, on the fake systemctl; `bundlePath` moves the application.
    AgentsSetup setup(std::filesystem::path bundlePath = {}) const {
        AgentsSetup s;
        s.bundle = bundlePath.empty() ? bundle() : bundlePath;
        s.home = home().string();
        s.environment = environment();
        s.debug = false;
        // The runner takes the environment from the setup, so this line must come after the one
        // that fills it.
        s.systemctl = systemctlRunner(systemctl.program().string(), s.environment);
        s.unitFolder = unitFolder();
        s.teamOfBundle = platform::teamIdentifierFromInfo;
        s.processPath = platform::executablePath;
        s.exists = [](const std::string& path) { return std::filesystem::exists(path); };
        return s;
    }

    // Members are built in declaration order, so this one stays above the fake that uses its path.
    velto::test::TempDir dir;
    velto::test::FakeSystemctl systemctl;

private:
    // Turns an absolute path into the root-relative one that dir.write is given:
    // home()/.velto/agents/helper becomes home/.velto/agents/helper.
    std::string rel(const std::filesystem::path& p) const { return std::filesystem::relative(p, dir.path()).string(); }
};

}  // namespace velto::connect::fixture
