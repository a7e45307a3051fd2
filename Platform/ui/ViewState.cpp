/*
 * Keeps values by identity path and name, and sweeps out the paths that a pass of building did not
 * mark live.
 */
#include "Platform/ui/ViewState.h"

namespace velto::ui {

const std::any* StateStore::find(const std::string& path, std::string_view name) const {
    auto p = byPath_.find(path);
    if (p == byPath_.end()) return nullptr;
    auto v = p->second.find(name);
    return v == p->second.end() ? nullptr : &v->second;
}

void StateStore::put(const std::string& path, std::string_view name, std::any value) {
    byPath_[path].insert_or_assign(std::string(name), std::move(value));
    ++changes_;
}

void StateStore::beginPass() {
    live_.clear();
    inPass_ = true;
}

void StateStore::markLive(const std::string& path) { live_.insert(path); }

void StateStore::endPass() {
    // Outside a pass the live set is empty or old, and sweeping by it would drop state still in
    // use.
    if (!inPass_) return;
    for (auto it = byPath_.begin(); it != byPath_.end();) {
        if (live_.count(it->first) == 0) {
            // Erasing gives back the next entry, so only a kept one is stepped over.
            it = byPath_.erase(it);
        } else {
            ++it;
        }
    }
    inPass_ = false;
}

ViewState::ViewState(StateStore& store, std::string path, std::shared_ptr<const Environment> environment)
    : store_(&store), path_(std::move(path)), environment_(std::move(environment)) {
    // environment() dereferences this pointer, so it must not stay null.
    if (!environment_) environment_ = std::make_shared<Environment>();
}

}  // namespace velto::ui
