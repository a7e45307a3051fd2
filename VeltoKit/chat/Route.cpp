#include "VeltoKit/chat/Route.h"

namespace velto::kit {

std::optional<std::string> Route::chatID() const {
    if (case_ != Case::chat) return std::nullopt;
    return chat_;
}

std::optional<BotID> Route::bot() const {
    if (case_ != Case::new_) return std::nullopt;
    return bot_;
}

}  // namespace velto::kit
