#include "Platform/dispatch/LoopReturn.h"

namespace velto::platform {

namespace {

// Lives in the loop's context: its shutdown comes as the context is destroyed, before the context's
// own queue shuts down, so what it drops can still post its unwinding there.
class LoopLifeService final : public asio::execution_context::service {
public:
    static asio::execution_context::id id;
    explicit LoopLifeService(asio::execution_context& context)
        : asio::execution_context::service(context), life(std::make_shared<LoopLife>()) {}
    void shutdown() override { life->end(); }
    std::shared_ptr<LoopLife> life;
};

asio::execution_context::id LoopLifeService::id;

}  // namespace

std::shared_ptr<LoopLife> LoopLife::of(asio::execution_context& context) {
    return asio::use_service<LoopLifeService>(context).life;
}

void LoopLife::end() {
    MutexLock g(lock_);
    alive_ = false;
    auto owed = std::move(owed_);
    owed_.clear();
    for (auto* o : owed) o->handler.reset();
}

}  // namespace velto::platform
