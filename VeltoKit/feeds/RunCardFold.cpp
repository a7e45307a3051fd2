#include "VeltoKit/feeds/RunCardFold.h"

namespace velto::kit::RunCardFold {

Facts::Facts(const Message& m) : id(m.id), chatId(m.chatId), role(m.role), sender(m.sender), inCard(m.inCard) {
    if (!m.card) return;
    if (m.card->chatId && *m.card->chatId == m.chatId) cardReply = m.card->messageId;
    cardRoutine = m.card->routine;
}

}  // namespace velto::kit::RunCardFold
