#pragma once
// A hub installed under a temporary root (install.json with its port, keys/app) and a fake secret-tool
// that answers from files and records its calls, for the widget extension's readers.

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/widgetkit/WidgetHost.h"
#include "VeltoKit/status/WidgetKind.h"
#include "VeltoMacWidgets/BuiltInHub.h"
#include "VeltoMacWidgets/ProjectRows.h"
#include "VeltoMacWidgets/WidgetReads.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::test {

inline constexpr const char* goodKey = "vk_widget_key_123";
inline constexpr const char* otherKey = "vk_other_key_456";

struct WidgetRig {
    TempDir dir;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    std::shared_ptr<platform::MemoryDefaults> standard = std::make_shared<platform::MemoryDefaults>();
    widgets::BuiltInHubFacts facts;

    WidgetRig() {
        facts.bundlePath = (dir / "VeltoMacWidgets.appex").string();
        facts.realUserHome = (dir / "home").string();
        facts.processHome = (dir / "sandbox").string();
        facts.environment = {{"VELTO_ROOT", root()}, {"HOME", facts.processHome}};
        facts.secretTool = dir.write("bin/secret-tool", R"(#!/bin/sh
echo "$*" >> "$(dirname "$0")/calls"
[ -f "$(dirname "$0")/slow" ] && sleep 2
service="$3"
[ -f "$(dirname "$0")/$service" ] || exit 1
cat "$(dirname "$0")/$service"
)",
                                   true)
                               .string();
        // Real seconds: a loaded machine can take a good part of one to start the tool. The test of a
        // slow tool shortens them.
        facts.waitSecond = platform::Duration(1);
    }

    std::string root() const { return (dir / "root").string(); }
    void install(const std::string& json) { dir.write("root/install.json", json); }
    void key(const std::string& text) { dir.write("root/keys/app", text + "\n"); }
    // The secret kept for a service.
    void secret(const std::string& service, const std::string& text) { dir.write("bin/" + service, text); }
    std::string toolCalls() const { return readWholeFile(dir / "bin/calls"); }
    // Sets install.json's change time, so a rewrite can keep or change it.
    void touchInstall(long seconds) {
        timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, (dir / "root/install.json").c_str(), times, 0);
    }
    void outside() { facts.bundlePath = (dir / "Velto.app").string(); }

    // The application's activation notice of this test, and a local-network browse that finds nothing.
    platform::AppActivation activation;
    std::shared_ptr<kit::HubDiscovery> discovery =
        kit::HubDiscovery::make([](const std::string&) { return std::shared_ptr<kit::ServiceBrowser>(); }, clock);

    std::unique_ptr<widgets::BuiltInHub> hub() {
        return std::make_unique<widgets::BuiltInHub>(facts, standard, loop, clock, activation, discovery);
    }
};

// A widget's view as the host draws it for the family.
inline ui::Node drawWidget(ui::Node view, platform::WidgetFamily family,
                           platform::WidgetRenderingMode mode = platform::WidgetRenderingMode::fullColor) {
    return platform::WidgetHost::draw(platform::HostEntry{platform::Date{0}, std::move(view)}, family, mode);
}

// The rig with a fake hub installed under it, and the widgets' reads of it.
struct ReadRig : WidgetRig {
    FakeHub fake;
    std::unique_ptr<widgets::BuiltInHub> builtIn;
    widgets::WidgetReadContext context() {
        return widgets::WidgetReadContext{*builtIn, *standard, "com.kestrelby.velto.mac.widgets", clock};
    }

    ReadRig() {
        install(R"({"port":)" + std::to_string(fake.port()) + "}");
        key(goodKey);
        builtIn = hub();
    }
    widgets::Read<std::vector<widgets::BotLimits>> limits() { return runOnLoop(loop, widgets::readLimits(context(), "limits")); }
    widgets::Read<std::vector<widgets::ProjectRow>> projects() { return runOnLoop(loop, widgets::readProjects(context(), "projects")); }
    std::string name(const char* word, const char* key) { return kit::WidgetKind::cacheName(word, key); }
    void usage(std::string body) { fake.reply("POST", "/api/v1/actions/usage.read", 200, std::move(body)); }
};

}  // namespace velto::test
