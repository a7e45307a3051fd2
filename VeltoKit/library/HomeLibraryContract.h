#pragma once
// What the kit last learned of the hub: whether it has the home library of skills and connectors, and
// when that was learned. The two list calls learn it; the other home library calls only read it.
//
// One record serves the whole process, whichever hub each caller talks to: a switch to another hub is
// learned again at the first list call made more than a minute after the last "lacks it".
// Any thread: guarded by its mutex.

#include <functional>
#include <optional>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::kit {

class HomeLibraryContract {
public:
    // How long a "lacks it" holds before a list call asks the home library again.
    static constexpr platform::Duration askAgainAfter{60};

    // The process's one record, on the system's wall clock; made on first use and never replaced.
    static HomeLibraryContract& shared();
    // On the wall time of an injected clock (tests hand in their manual clock's `now`).
    explicit HomeLibraryContract(std::function<platform::Date()> now);
    HomeLibraryContract(const HomeLibraryContract&) = delete;
    HomeLibraryContract& operator=(const HomeLibraryContract&) = delete;

    // True until the hub was learned to lack the home library.
    bool hubHasHomeLibrary() const;
    // Stamps the answer with the clock's wall time.
    void learn(bool newer);
    // The list calls' question: ask the home library, unless it was learned missing at most a minute ago.
    // A clock set back since then counts as within the minute.
    bool worthAsking() const;

private:
    // Held only for the few reads and writes of the two fields, never across a request.
    mutable platform::Mutex lock_;
    std::optional<bool> newer_ GUARDED_BY(lock_);
    platform::Date checked_ GUARDED_BY(lock_){-63114076800.0};  // the distant past: year 1
    std::function<platform::Date()> now_;
};

}  // namespace velto::kit
