// The inputs kept for the device readers, replayed through what the records fuzz target runs.

#include <gtest/gtest.h>

#include "fuzz/DevicesFuzzInput.h"
#include "tests/support/Fixtures.h"

TEST(DevicesFixtures, EveryInputKeepsItsPromises) { velto::test::replayFixtures("devices", velto::fuzz::runDevicesInput); }
