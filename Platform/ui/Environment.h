#pragma once
// Values that flow from a node down to every view inside it (a view's surroundings):
// typed keys with a default, overridden per subtree by `Node::environment`.

#include <any>
#include <map>
#include <memory>
#include <string>

namespace velto::ui {

template <class T>
struct EnvKey {
    const char* name;
    T defaultValue;
};

class Environment {
public:
    template <class T>
    T get(const EnvKey<T>& key) const {
        auto it = values_.find(key.name);
        if (it == values_.end()) return key.defaultValue;
        if (const T* v = std::any_cast<T>(&it->second)) return *v;
        return key.defaultValue;
    }
    template <class T>
    void set(const EnvKey<T>& key, T value) { values_[key.name] = std::move(value); }
    void setRaw(const std::string& name, std::any value) { values_[name] = std::move(value); }
    bool has(const std::string& name) const { return values_.count(name) != 0; }

private:
    std::map<std::string, std::any> values_;
};

// Set by `disabled(true)` for everything inside.
inline const EnvKey<bool> isEnabled{"isEnabled", true};

}  // namespace velto::ui
