#pragma once
// The bots check's view of a chat engine, held strongly.

#include <memory>

#include "VeltoKit/bots/BotsEngine.h"

namespace velto::kit {

class ChatEngine;

class ChatEngineBots final : public BotsEngine {
public:
    explicit ChatEngineBots(std::shared_ptr<ChatEngine> engine) : engine_(std::move(engine)) {}

    const void* identity() const override { return engine_.get(); }
    const std::vector<Bot>& bots() const override;
    HubConnection connection() const override;
    void retryNow() override;

private:
    std::shared_ptr<ChatEngine> engine_;
};

}  // namespace velto::kit
