#pragma once
// Which sound an alert of the chat rules plays.

#include "VeltoKit/chat/AlertRules.h"
#include "VeltoKit/inbox/NotifySound.h"

namespace velto::kit {

SoundKind soundKind(const AlertRules::Kind& kind);
SoundKind soundKind(const ChatAlert& alert);

}  // namespace velto::kit
