#include "VeltoKit/library/HomeLibraryContract.h"

namespace velto::kit {

HomeLibraryContract& HomeLibraryContract::shared() {
    static HomeLibraryContract* one = new HomeLibraryContract(&platform::Date::now);
    return *one;
}

HomeLibraryContract::HomeLibraryContract(std::function<platform::Date()> now) : now_(std::move(now)) {}

bool HomeLibraryContract::hubHasHomeLibrary() const {
    std::lock_guard held(lock_);
    return newer_.value_or(true);
}

void HomeLibraryContract::learn(bool newer) {
    std::lock_guard held(lock_);
    newer_ = newer;
    checked_ = now_();
}

bool HomeLibraryContract::worthAsking() const {
    std::lock_guard held(lock_);
    return newer_.value_or(true) || now_() - checked_ > askAgainAfter;
}

}  // namespace velto::kit
