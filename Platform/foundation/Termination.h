#pragma once
// Stands in for the application's will-terminate notification: the program announces its end once its
// main loop has stopped, and every observer still registered runs then, on that thread, in the order
// the observers registered. Any thread may observe: the observers are guarded by a mutex.

#include <cstdint>
#include <functional>

namespace velto::platform {

class Termination {
public:
    // Registered while it lives.
    class [[nodiscard]] Observer {
    public:
        Observer() = default;
        ~Observer();
        Observer(Observer&& other) noexcept;
        Observer& operator=(Observer&& other) noexcept;
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;
        bool registered() const { return id_ != 0; }

    private:
        friend class Termination;
        explicit Observer(uint64_t id) : id_(id) {}
        uint64_t id_ = 0;
    };

    static Observer observe(std::function<void()> handler);
    // The application is about to end.
    static void announce();
};

}  // namespace velto::platform
