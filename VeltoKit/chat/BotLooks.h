#pragma once
// The process-wide register of every bot's look and of the bots the user made, filled from the hub's
// list of bots; a view that has only a bot's id draws it from here and is redrawn when it changes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velto::platform {
class MainLoop;
}

namespace velto::kit {

struct Bot;
struct BotLook;

namespace BotLooks {

// Replaces the register with what the list says (a later bot with the same id wins); true when that
// changed anything, and only then the change count rises. Any thread.
bool take(const std::vector<Bot>& bots);
// The look stored under a bot id's raw value. Any thread; on the main loop the read is tracked.
std::optional<BotLook> look(std::string_view botID);
// Whether the user made that bot. Any thread; on the main loop the read is tracked.
bool isMade(std::string_view botID);

// How many times the register has changed. On the main loop the read is tracked, and every change,
// from whichever thread, reaches the trackers on that loop.
std::int64_t changes();

// The loop on which changes are told; without one they are told on the taking thread.
void tellOn(platform::MainLoop& loop);
// Empty register, count 0, no loop: for tests.
void reset();

}  // namespace BotLooks

}  // namespace velto::kit
