/*
 * Covers how a model tells of its changes, how weak pointers guard code that runs later, and how
 * use from a wrong thread is reported. A read inside `Tracking::run` arms a callback that fires on
 * the next change, while observers stay registered and hear every change. The thread tests swap in
 * a handler that collects reports in the shared `faults`, which each of them clears first, and put
 * the earlier handler back before checking.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"

using namespace velto::platform;
using namespace std::chrono_literals;

namespace {

class Counter : public Model {
public:
    const std::string& name() const { return name_.get(); }
    bool rename(std::string name) { return name_.set(std::move(name)); }
    // Goes through `assign` so that the observers are told; a plain write to `count_` would change
    // it silently.
    void bump() { assign(count_, count_ + 1); }
    int count() const {
        // `count_` is a plain field with no check of its own, so the getter asks the model.
        // `name_` needs no such call, as its property checks on each use.
        checkSequence();
        return count_;
    }

private:
    // Built on the model's own checker, so a first use of the name and a first use of the count
    // bind the same thread. The base class is constructed before this member, so `sequence()` is
    // ready here.
    Property<std::string> name_{sequence()};
    int count_ = 0;
};

TEST(ModelTest, APropertyTellsTheBuildsThatReadItOnlyWhenItChanges) {
    Counter counter;
    int calls = 0;
    auto tracking = Tracking::run([&] { (void)counter.name(); }, [&] { ++calls; });
    EXPECT_FALSE(counter.rename(""));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(tracking.armed());
    EXPECT_TRUE(counter.rename("a"));
    // A tracking fires once and is then disarmed; to hear the next change, the build has to run
    // under `Tracking::run` again.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tracking.armed());
}

TEST(ModelTest, APropertyTellsOnlyOfADifferentValue) {
    SequenceChecker sequence;
    Property<std::set<int>> held{sequence};
    int calls = 0;
    auto rearm = [&] { return Tracking::run([&] { (void)held.get(); }, [&] { ++calls; }); };
    auto tracking = rearm();
    EXPECT_FALSE(held.set({}));
    // The callable passed to `update` says whether it changed the set. Erasing 1 from an empty set
    // removes 0 elements, so it returns false and nobody is told.
    EXPECT_FALSE(held.update([](std::set<int>& s) { return s.erase(1) > 0; }));
    EXPECT_EQ(calls, 0) << "nothing differs";
    EXPECT_TRUE(held.update([](std::set<int>& s) { return s.insert(1).second; }));
    EXPECT_EQ(calls, 1);

    // The model's own look, through `held`, is no read: only the build that read through `get` hears.
    auto looked = Tracking::run([&] { (void)held.held(); }, [&] { calls += 10; });
    // The earlier tracking was spent by the insert, so a new one is needed to hear the next set.
    tracking = rearm();
    EXPECT_TRUE(held.set({2}));
    EXPECT_EQ(held.get(), std::set<int>{2});
    // One call from the insert and one from the last set. Had the look through `held()` counted as
    // a read, its 10 would make this 12.
    EXPECT_EQ(calls, 2);
}

TEST(ModelTest, ObserversHearEachChangeAndNotAnEqualValue) {
    Counter counter;
    std::vector<int> heard;
    // The observer reads the count itself, so this also shows that the new value is stored before
    // observers are told.
    counter.onChange([&] { heard.push_back(counter.count()); });
    counter.bump();
    counter.bump();
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

// An observer that adds another while it is told (a screen opening on a change) must not disturb the
// telling: the new one hears the next change, not this one.
TEST(ModelTest, AnObserverAddedWhileTheModelTellsHearsTheNextChange) {
    Counter counter;
    std::vector<std::string> heard;
    counter.onChange([&] {
        heard.push_back("first " + std::to_string(counter.count()));
        // Adds only on the first change; without the condition the second bump would register
        // eight more.
        if (counter.count() == 1)
            for (int i = 0; i < 8; ++i) counter.onChange([&, i] { heard.push_back("added " + std::to_string(i)); });
    });
    counter.bump();
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1"}));
    counter.bump();
    // One entry from the first bump, then nine from the second: "first 2" at index 1 and "added 0"
    // to "added 7" at indexes 2 to 9, in the order they were registered.
    EXPECT_EQ(heard.size(), 10u);
    EXPECT_EQ(heard[1], "first 2");
    EXPECT_EQ(heard[9], "added 7");
}

enum class Mark { first, second };

// The variables stay plain and belong to the caller; `set` takes the variable, its new value and
// the mark that names it. Trackings and observers know a field only by that mark.
TEST(ModelTest, AFieldTellsTheBuildsThatReadItThenTheObserversWhichFieldChanged) {
    FieldNotices<Mark> fields;
    int first = 0, second = 0;
    std::vector<Mark> heard;
    fields.observe([&](Mark m) { heard.push_back(m); });
    int calls = 0;
    // Only the second mark is read, so the change of `first` below leaves `calls` at 0 although
    // the observer hears it.
    auto tracking = Tracking::run([&] { fields.read(Mark::second); }, [&] { ++calls; });
    EXPECT_FALSE(fields.set(first, 0, Mark::first));
    EXPECT_TRUE(fields.set(first, 1, Mark::first));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fields.set(second, 2, Mark::second));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(heard, (std::vector<Mark>{Mark::first, Mark::second}));
}

struct Owner {
    int ran = 0;
    // The weak pointer is taken by value, so the coroutine's frame holds its own copy, which
    // outlives the owner.
    asio::awaitable<void> waitThenCount(WeakPtr<Owner> self, Clock& clock) {
        co_await clock.sleep(5s);
        // After the wait `this` may point at a destroyed object, so no member may be touched
        // before this check. `self` lies in the coroutine's frame and can still be asked.
        if (!self) co_return;
        ++self->ran;
    }
    // Declared last and so destroyed first: weak pointers are cut before the other members go.
    WeakPtrFactory<Owner> weak{this};
};

TEST(ModelTest, AnAwaitedBodyDoesNotResumeIntoAnOwnerThatWent) {
    MainLoop loop;
    ManualClock clock{loop, Date{0}};
    int* seen = nullptr;
    auto kept = std::make_unique<Owner>();
    auto gone = std::make_unique<Owner>();
    spawn(loop, kept->waitThenCount(kept->weak.weak(), clock)).detach();
    spawn(loop, gone->waitThenCount(gone->weak.weak(), clock)).detach();
    auto later = gone->weak.bind([&](Owner& o) { seen = &o.ran; });
    // Brings both bodies to their sleep, so that the owner below is destroyed in the middle of a
    // wait and not before the body started.
    loop.runUntilIdle();
    gone.reset();
    clock.advance(5s);
    // A callable made by `bind` checks the owner when it is called; with the owner gone the inner
    // lambda is skipped and `seen` stays null.
    later();
    EXPECT_EQ(kept->ran, 1);
    EXPECT_EQ(seen, nullptr);
}

TEST(ModelTest, InvalidatingCutsThePointersBeforeTheOwnerGoes) {
    Owner owner;
    auto pointer = owner.weak.weak();
    EXPECT_EQ(pointer.get(), &owner);
    owner.weak.invalidate();
    EXPECT_FALSE(pointer);
    // Invalidation is lasting: a pointer made from the same factory afterwards is null too, though
    // the owner still lives.
    EXPECT_FALSE(owner.weak.weak());
}

// Kept at namespace scope because the handler is a plain function and can capture nothing. Other
// threads append to it, so a test must join them before it reads.
std::vector<std::string> faults;
void noteFault(const char* what) { faults.emplace_back(what); }

TEST(ModelTest, ASetFromAnotherThreadIsReportedInTheDebugBuild) {
    faults.clear();
    // The earlier handler is kept for restoring; left in place, `noteFault` would swallow the
    // report that the death test below relies on.
    auto before = setSequenceFault(&noteFault);
    Counter counter;
    counter.rename("on its own thread");
    counter.bump();
    // Each thread is joined before the next starts, which fixes the order of the two reports and
    // keeps `faults` free of concurrent writes.
    std::thread([&] { counter.rename("from elsewhere"); }).join();
    std::thread([&] { counter.bump(); }).join();
    setSequenceFault(before);
    if (sequenceChecks) {
        // The rename is caught by the property and the bump by the model, hence the two different
        // texts.
        EXPECT_EQ(faults, (std::vector<std::string>{"a model property", "a model"}));
    } else {
        EXPECT_TRUE(faults.empty());
    }
}

// A model is bound to one thread as a whole: whichever of its uses comes first binds it, and every
// other use, of any of its properties or of its observers, is checked against that thread.
TEST(ModelTest, AUseOfAnyPartFromAnotherThreadIsReportedOnceTheModelIsBound) {
    struct Case {
        const char* name;
        std::function<void(Counter&)> here, elsewhere;
        std::vector<std::string> reported;
    } cases[] = {
        {"a bump binds, a rename elsewhere", [](Counter& c) { c.bump(); },
         [](Counter& c) { c.rename("elsewhere"); }, {"a model property"}},
        {"a rename binds, a bump elsewhere", [](Counter& c) { c.rename("here"); }, [](Counter& c) { c.bump(); },
         {"a model"}},
        {"a read binds, an observer added elsewhere", [](Counter& c) { (void)c.name(); },
         [](Counter& c) { c.onChange([] {}); }, {"a model"}},
    };
    for (const auto& c : cases) {
        faults.clear();
        auto before = setSequenceFault(&noteFault);
        // A fresh, unbound counter for each case; a reused one would already be bound by the case
        // before, and `here` would no longer be the first use.
        Counter counter;
        c.here(counter);
        std::thread([&] { c.elsewhere(counter); }).join();
        setSequenceFault(before);
        EXPECT_EQ(faults, sequenceChecks ? c.reported : std::vector<std::string>{}) << c.name;
    }
}

TEST(ModelDeathTest, ASetFromAnotherThreadStopsTheDebugBuild) {
    if (!sequenceChecks) GTEST_SKIP() << "the release build checks no threads";
    // Runs the death test by starting the test program anew instead of only forking it, which
    // suits a body that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Counter counter;
            counter.rename("here");
            std::thread([&] { counter.rename("there"); }).join();
        },
        "a model property used from a thread other than its own");
}

TEST(ModelTest, AWeakPointerLookedAtFromAnotherThreadIsReported) {
    faults.clear();
    auto before = setSequenceFault(&noteFault);
    Owner owner;
    auto pointer = owner.weak.weak();
    // The first look happens on this thread, so the single report expected below comes from the
    // look on the other thread.
    EXPECT_TRUE(pointer);
    std::thread([&] { (void)pointer.get(); }).join();
    setSequenceFault(before);
    EXPECT_EQ(faults.size(), sequenceChecks ? 1u : 0u);
}

}  // namespace
