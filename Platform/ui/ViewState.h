#pragma once
// View-local state (a fold's choice, a field's text, a measured height), kept under the
// identity path of the view's place in the tree, so it survives rebuilds and goes away when
// the view leaves its place. Main loop only.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/ui/Environment.h"

namespace velto::ui {

// Every view's state for one window (or one test). Outlives the trees built with it.
class StateStore {
public:
    const std::any* find(const std::string& path, std::string_view name) const;
    void put(const std::string& path, std::string_view name, std::any value);

    // One pass of building a tree: views met are live; the state of the others is dropped at the end.
    void beginPass();
    void markLive(const std::string& path);
    void endPass();

    // Counts the changes made through `ViewState::set`, so a host can tell that a rebuild is due.
    std::uint64_t changes() const { return changes_; }
    bool holds(const std::string& path) const { return byPath_.count(path) != 0; }

private:
    std::map<std::string, std::map<std::string, std::any, std::less<>>> byPath_;
    std::set<std::string> live_;
    bool inPass_ = false;
    std::uint64_t changes_ = 0;
};

// A view's handle on its own state; a small value that actions may keep.
class ViewState {
public:
    ViewState(StateStore& store, std::string path, std::shared_ptr<const Environment> environment);

    template <class T>
    std::optional<T> get(std::string_view name) const {
        const std::any* v = store_->find(path_, name);
        if (!v) return std::nullopt;
        if (const T* t = std::any_cast<T>(v)) return *t;
        return std::nullopt;
    }

    template <class T>
    void set(std::string_view name, T value) const {
        store_->put(path_, name, std::any(std::move(value)));
    }

    const std::string& path() const { return path_; }
    // The surroundings the view was placed in.
    const Environment& environment() const { return *environment_; }

private:
    StateStore* store_;
    std::string path_;
    std::shared_ptr<const Environment> environment_;
};

}  // namespace velto::ui
