#pragma once
// For work that can't be cut short (an unpack, a name lookup) and work that no loop owns: a few threads
// the process shares and never joins, so that quitting never waits for them. The work must hold only
// what it owns (copies, shared pointers), never its caller's loop or objects. Any thread.

#include <functional>

#include "Platform/foundation/DateValue.h"

namespace velto::platform {

void postUnjoined(std::function<void()> work);
// The same under a pass of the exit gate: exit waits for work handed over before it began, and work
// handed over later doesn't run at all.
void postUnjoinedUntilExit(std::function<void()> work);
// Runs `work` there once `delay` has passed on the steady clock, with no loop running meanwhile, under a
// pass of the exit gate: exit waits for it while it runs, and doesn't for one still waiting, which then
// never runs.
void postUnjoinedAfter(Duration delay, std::function<void()> work);

}  // namespace velto::platform
