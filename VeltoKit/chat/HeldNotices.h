#pragma once
// The observed fields of one owner of the chat engine, named by `Field`: a read registers with change
// tracking, and a change is told when the notice hold in place ends (at once without one), so an observer
// of the engine hears only once every open chat's model holds the change. A notice still held when its
// owner goes is dropped. Main loop only, checked by the model base in the debug build.

#include <functional>
#include <utility>

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"

namespace velto::kit {

template <class Field>
class HeldNotices {
public:
    HeldNotices() = default;
    HeldNotices(const HeldNotices&) = delete;
    HeldNotices& operator=(const HeldNotices&) = delete;

    void observe(std::function<void(Field)> observer) { fields_.observe(std::move(observer)); }
    void read(Field field) const { fields_.read(field); }
    void tell(Field field) {
        platform::NoticeHold::give([self = weak_.weak(), field] {
            if (HeldNotices* notices = self.get()) notices->fields_.changed(field);
        });
    }
    // Stores the value and tells, unless `stored` already holds it.
    template <class T, class U>
    bool set(T& stored, U&& value, Field field) {
        if (stored == value) return false;
        stored = std::forward<U>(value);
        tell(field);
        return true;
    }

private:
    platform::FieldNotices<Field> fields_;
    platform::WeakPtrFactory<HeldNotices> weak_{this};
};

}  // namespace velto::kit
