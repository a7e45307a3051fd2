#pragma once
// What the central model decides from the files it finds when it starts: a set-up that an earlier run
// left half done, and which first-run screen to show.

#include <sys/types.h>

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/AppNotes.h"
#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/home/SetupProgress.h"
#include "VeltoConnect/providers/FirstRunStep.h"

namespace velto::connect {

// The "failed" record to put in place of a set-up still starting or installing whose process is gone (or
// never named); none when there is nothing to mend. A process that can't be signalled for another reason
// counts as alive.
std::optional<SetupProgress> cutOffSetup(const std::optional<SetupProgress>& last, pid_t self, platform::Date now);

struct FirstRunStart {
    std::optional<FirstRunStep> step;
    // The first run begins now and is noted so.
    bool begins = false;
    // This computer already works: the first run ends at once and the login item counts as taken.
    bool works = false;
};

// `testStep` is VELTO_TEST_FIRST_RUN on the test desktop ("none" or a step's name; anything else is ignored).
FirstRunStart firstRunAtStart(const std::optional<std::string>& testStep, const AppNotes& notes, const Reading& reading,
                              bool canSetUp, platform::Date now);

}  // namespace velto::connect
