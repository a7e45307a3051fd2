#pragma once
// The one base of a model: properties that the build reading them tracks and that tell only when a set
// changes them, observers told of every change, and, in the debug build, a check that every get, set and
// tell happens on the model's own thread (the one that used it first: the main loop). A model has one such
// check, which its properties share: a `Model` its `sequence()`, `FieldNotices` its own, any other model
// a `SequenceChecker` member declared before its properties. A model that starts awaited work keeps a
// `WeakPtrFactory` (WeakPtr.h) as its last member. Main loop only.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/SequenceCheck.h"

namespace velto::platform {

// A change signal with no value of its own, for a property whose value the model keeps elsewhere: read it
// in the getter, tell it in the setter when the value changed.
class Notice {
public:
    // `sequence` is the owning model's check.
    explicit Notice(const SequenceChecker& sequence) : sequence_(&sequence) {}
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

    void read() const {
        sequence_->check("a model property");
        seen_.read();
    }
    void changed() {
        sequence_->check("a model property");
        seen_.changed();
    }

private:
    Observed seen_;
    const SequenceChecker* sequence_;
};

// One observable property: a build reads it through `get`, and a new value tells them only when it
// differs.
template <class T>
class Property {
public:
    // `sequence` is the owning model's check.
    explicit Property(const SequenceChecker& sequence) : sequence_(&sequence) {}
    Property(const SequenceChecker& sequence, T value) : value_(std::move(value)), sequence_(&sequence) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    const T& get() const {
        sequence_->check("a model property");
        seen_.read();
        return value_;
    }
    // The value as the model itself sees it, recording no read.
    const T& held() const {
        sequence_->check("a model property");
        return value_;
    }
    // False, telling nobody, when the value already stands.
    bool set(T value) {
        sequence_->check("a model property");
        if (value_ == value) return false;
        value_ = std::move(value);
        seen_.changed();
        return true;
    }
    // Changes the value in place; `change` returns whether it changed anything, and only then are the
    // readers told.
    template <class Change>
    bool update(Change&& change) {
        sequence_->check("a model property");
        if (!std::forward<Change>(change)(value_)) return false;
        seen_.changed();
        return true;
    }

private:
    T value_{};
    Observed seen_;
    const SequenceChecker* sequence_;
};

// The fields of a model that tells its observers which field changed: each field, named by `Field` (an
// enum), links the builds that read it, and the observers hear the field after them. A field nobody read
// yet costs nothing, so no list of fields is kept by hand.
template <class Field>
class FieldNotices {
public:
    void observe(std::function<void(Field)> observer) {
        sequence_.check("a model");
        observers_.push_back(std::move(observer));
    }
    void read(Field field) const {
        sequence_.check("a model property");
        seen(field).read();
    }
    // `stored` read as `field`, for a getter: `return fields_.get(shown_, Field::shown);`.
    template <class T>
    const T& get(const T& stored, Field field) const {
        read(field);
        return stored;
    }
    // Tells the builds that read `field`, then every observer (an observer added meanwhile hears the next).
    void changed(Field field) {
        sequence_.check("a model property");
        seen(field).changed();
        auto observers = observers_;
        for (const auto& o : observers) o(field);
    }
    // Stores the value and tells, unless `stored` already holds it.
    template <class T, class U>
    bool set(T& stored, U&& value, Field field) {
        if (stored == value) return false;
        stored = std::forward<U>(value);
        changed(field);
        return true;
    }

private:
    Observed& seen(Field field) const {
        const auto at = static_cast<std::size_t>(field);
        if (at >= seen_.size()) seen_.resize(at + 1);
        if (!seen_[at]) seen_[at] = std::make_unique<Observed>();
        return *seen_[at];
    }

    mutable std::vector<std::unique_ptr<Observed>> seen_;
    std::vector<std::function<void(Field)>> observers_;
    SequenceChecker sequence_;
};

// The observers of a whole model, told after any change it makes.
class Model {
public:
    void onChange(std::function<void()> observer) {
        sequence_.check("a model");
        observers_.push_back(std::move(observer));
    }

protected:
    Model() = default;
    ~Model() = default;

    // An observer added meanwhile hears the next change.
    void changed() {
        sequence_.check("a model");
        auto observers = observers_;
        for (const auto& o : observers) o();
    }
    // Stores the value and tells the observers, unless the field already holds it.
    template <class T, class U>
    bool assign(T& field, U&& value) {
        if (field == value) return false;
        field = std::forward<U>(value);
        changed();
        return true;
    }
    // Reports a use from another thread than the model's own (debug build only).
    void checkSequence() const { sequence_.check("a model"); }
    // The model's one check, for its properties: `Property<T> name_{sequence()};`.
    const SequenceChecker& sequence() const { return sequence_; }

private:
    std::vector<std::function<void()>> observers_;
    SequenceChecker sequence_;
};

}  // namespace velto::platform
