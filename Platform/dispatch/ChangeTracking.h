#pragma once
// Change tracking of observable values: a build run under tracking records every value it reads, and the
// first later change of any of them calls back once. Main loop only.

#include <functional>
#include <memory>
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
