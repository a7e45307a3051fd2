#pragma once
// Compares a fresh read of the hub's bots with a chat engine's list and, when they still differ after a
// short pause, has the engine reconnect at once; a watch loop repeats it once a minute while the
// application is in front and the caller's visibility test says yes. One check per engine, through
// `keep` and `drop`. Main loop only.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/bots/BotsEngine.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

class ReadingPace;

// Made shared: a check under way holds it, so a watch dropped mid-check still makes its second read and
// has the engine reconnect; the watch loop holds it weakly.
class BotsCheck : public std::enable_shared_from_this<BotsCheck> {
public:
    using Read = std::function<platform::Awaitable<platform::Result<std::vector<Bot>, HubFailure>>()>;
    using Visible = std::function<bool()>;

    // Waits run on `clock`; the loop pauses while `pace` is away.
    BotsCheck(std::shared_ptr<BotsEngine> engine, platform::Duration settle, Read read, platform::MainLoop& loop,
              platform::Clock& clock, ReadingPace& pace);

    // True when it had the engine reconnect. False at once while another check of this object runs or the
    // engine isn't live; false when either read fails or matches the engine's bots (order counts).
    platform::Awaitable<bool> check();
    // The watch loop: one period, then a check when visible, again and again; while away it first waits
    // for the come-back. Returns when the loop ends; a second call while it runs returns at once.
    // Cancelling the caller ends the loop.
    platform::Awaitable<void> watch(platform::Duration every, Visible visible);

    bool checking() const { return checking_; }
    bool watching() const { return watching_.valid(); }
    const BotsEngine& engine() const { return *engine_; }

    // The process's checks (set up by the application); see BotsChecks.
    static void keep(std::shared_ptr<BotsEngine> engine, Visible visible, Read read);
    static void drop(const BotsEngine& engine);

private:
    static platform::Awaitable<void> watchLoop(std::weak_ptr<BotsCheck> weak, platform::Duration every,
                                               Visible visible, platform::Clock& clock, ReadingPace& pace);

    std::shared_ptr<BotsEngine> engine_;
    Read read_;
    platform::Duration settle_;
    bool checking_ = false;
    platform::SharedTask<void> watching_;
    platform::MainLoop& loop_;
    platform::Clock& clock_;
    ReadingPace& pace_;
};

// The checks and their watch loops, keyed by the engine object's identity. Main loop only.
class BotsChecks {
public:
    static constexpr platform::Duration settle{2};
    static constexpr platform::Duration period{60};

    BotsChecks(platform::MainLoop& loop, platform::Clock& clock, ReadingPace& pace);
    ~BotsChecks();
    BotsChecks(const BotsChecks&) = delete;
    BotsChecks& operator=(const BotsChecks&) = delete;

    // Makes the engine's check and its watch loop the first time (a later keep replaces neither its read
    // nor its visibility test), and starts one check at once every time.
    void keep(std::shared_ptr<BotsEngine> engine, BotsCheck::Visible visible, BotsCheck::Read read);
    // Stops and forgets the engine's watch loop and forgets its check; nothing for an engine never kept.
    void drop(const BotsEngine& engine);
    std::shared_ptr<BotsCheck> check(const BotsEngine& engine) const;

    // The tables `BotsCheck::keep` and `drop` use: none until the application sets them.
    static BotsChecks* shared();
    static void setShared(BotsChecks* checks);

private:
    platform::MainLoop& loop_;
    platform::Clock& clock_;
    ReadingPace& pace_;
    std::map<const void*, std::shared_ptr<BotsCheck>> checks_;
    std::map<const void*, platform::Task> watchers_;
};

}  // namespace velto::kit
