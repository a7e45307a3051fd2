#pragma once
// The application's did-become-active notice, process-wide: the application posts it when one of its
// windows gains the focus, and each observer is told on the posting thread. Any thread. No model: it
// belongs to no one loop, so its observers sit under a lock rather than behind a model's thread check.

#include <functional>
#include <vector>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

class AppActivation {
public:
    static AppActivation& shared();

    // The observer stays for the life of this notice; one that holds its subject weakly outlives it
    // harmlessly.
    void observe(std::function<void()> observer);
    void post();

private:
    Mutex lock_;
    std::vector<std::function<void()>> observers_ GUARDED_BY(lock_);
};

}  // namespace velto::platform
