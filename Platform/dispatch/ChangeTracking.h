#pragma once
// Change tracking of observable values: a build run under tracking records every value it reads, and the
// first later change of any of them calls back once. Main loop only.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velto::platform {

class Tracking;

// The link of one observable property to the builds that read it; a model holds one per property.
class Observed {
public:
    Observed();
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    // Records the property in the build being tracked, if any.
    void read() const;
    // Calls back each tracking that read the property since its last change, once; they then forget it.
    void changed();

private:
    struct Readers;
    std::shared_ptr<Readers> readers_;
};

// Holds the change notices given on this thread while one lives: they run, in order, when the outermost
// hold ends, so an observer told of one model finds every model the same pass changes already changed.
class [[nodiscard]] NoticeHold {
public:
    NoticeHold();
    // A hold left without `end` (an exception on its way out) still tells the held observers; what they
    // throw is dropped, since the exception leaving already goes to the caller.
    ~NoticeHold();
    NoticeHold(const NoticeHold&) = delete;
    NoticeHold& operator=(const NoticeHold&) = delete;

    // Ends the hold. The outermost one tells every held observer, also after one of them threw, and then
    // hands the first exception to the caller, as an observer told without a hold would.
    void end();

    // Runs `notice` now, or under a hold when the outermost one ends.
    static void give(std::function<void()> notice);

private:
    bool ended_ = false;
};

// One armed tracking. Dropping it (or calling `cancel`) means no call back will come.
class [[nodiscard]] Tracking {
public:
    Tracking() = default;

    // Runs `build`, recording what it reads; `onChange` comes once, at the first change of any of it.
    static Tracking run(const std::function<void()>& build, std::function<void()> onChange);

    void cancel();
    // Armed, not yet called back.
    bool armed() const;

    struct State;

private:
    explicit Tracking(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace velto::platform
