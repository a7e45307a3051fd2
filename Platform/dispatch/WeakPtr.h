#pragma once
// Pointers to an owner that may go before what it started: a callback or an awaited body holds a `WeakPtr`
// and looks at it before it runs or after it resumes, and finds null once the owner went. The owner holds
// its `WeakPtrFactory` as its last member, so the pointers die before any other member does. Owner's thread
// only: in the debug build a look from another thread is reported.

#include <memory>
#include <utility>

#include "Platform/dispatch/SequenceCheck.h"

namespace velto::platform {

template <class T>
class WeakPtrFactory;

template <class T>
class WeakPtr {
public:
    WeakPtr() = default;

    // The owner, or null once it went.
    T* get() const {
        if (!cell_) return nullptr;
        cell_->sequence.check("a weak pointer");
        return cell_->owner;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    friend class WeakPtrFactory<T>;
    struct Cell {
        T* owner;
        SequenceChecker sequence;
    };
    explicit WeakPtr(std::shared_ptr<Cell> cell) : cell_(std::move(cell)) {}
    std::shared_ptr<Cell> cell_;
};

template <class T>
class WeakPtrFactory {
public:
    explicit WeakPtrFactory(T* owner) : cell_(std::make_shared<Cell>(Cell{owner, {}})) {}
    ~WeakPtrFactory() { invalidate(); }
    WeakPtrFactory(const WeakPtrFactory&) = delete;
    WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

    WeakPtr<T> weak() const { return WeakPtr<T>(cell_); }

    // Every pointer given, and any given later, reads null: for a destructor that must cut its callbacks
    // off before its own body goes on.
    void invalidate() { cell_->owner = nullptr; }

    // `run` with the owner and the call's arguments, or nothing once the owner went.
    template <class Run>
    auto bind(Run run) const {
        return [self = weak(), run = std::move(run)](auto&&... args) {
            if (T* owner = self.get()) run(*owner, std::forward<decltype(args)>(args)...);
        };
    }

private:
    using Cell = typename WeakPtr<T>::Cell;
    std::shared_ptr<Cell> cell_;
};

}  // namespace velto::platform
