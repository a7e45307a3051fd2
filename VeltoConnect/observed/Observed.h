#pragma once
// The registrar of a main-thread model's observers: they hear of a change only when a value differs.

#include <functional>
#include <utility>
#include <vector>

namespace velto::connect {

class Observed {
public:
    void onChange(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

protected:
    void changed() {
        for (auto& o : observers_) o();
    }
    // Stores the value and tells the observers, unless the field already holds it.
    template <class T, class U>
    bool assign(T& field, U&& value) {
        if (field == value) return false;
        field = std::forward<U>(value);
        changed();
        return true;
    }

private:
    std::vector<std::function<void()>> observers_;
};

}  // namespace velto::connect
