#include "Platform/dispatch/BackgroundPool.h"

namespace velto::platform {

BackgroundPool::BackgroundPool(MainLoop& loop, std::size_t threads) : loop_(loop), pool_(threads) {}

BackgroundPool::~BackgroundPool() { pool_.join(); }

void BackgroundPool::post(std::function<void()> work) { asio::post(pool_, std::move(work)); }

}  // namespace velto::platform
