#pragma once
// What the routine models' tests share: a main loop and a manual clock, the recording hub, clientIds
// that count up ("id-1", "id-2", ...), and reading a list reader through the loop.

#include <cstddef>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/routines/ChangeKeys.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::test {

struct RoutineModelsFixture : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1000}};
    kit::ReadingPace pace;
    kit::HubSignals signals;
    kit::HubReaderContext context{loop, clock, pace, signals};
    std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>();
    int made = 0;

    kit::ChangeKeys::ClientIds countedIds() {
        return [this] { return "id-" + std::to_string(++made); };
    }
    template <class T>
    void read(kit::HubReader<T>& reader) {
        auto task = platform::spawn(loop, reader.refresh());
        loop.runUntilIdle();
    }
    std::string clientIdOf(const std::string& name, std::size_t i) const {
        return hub->callsOf(name).at(i).input["clientId"].get<std::string>();
    }
};

}  // namespace velto::test
