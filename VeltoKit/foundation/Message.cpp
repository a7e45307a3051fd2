/*
 * Turns chat messages into JSON and back, and works out when a message's work began, how long it
 * took and which bot wrote it. Reading makes one pass over the object's keys, in which a callback
 * takes the three bulky fields, and then picks the other fields from their slots in a fixed order.
 * Writing leaves out empty lists and absent extras, which reading turns back into the same
 * defaults. The timing and author answers combine the message's own fields with those of its run,
 * if it has one.
 */
#include "VeltoKit/foundation/Message.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/FieldSlots.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;

// Both ends are required here, while Message::read takes the whole object through its lenient
// path.
BotSwitch BotSwitch::read(const Obj& o) { return BotSwitch{o.required<BotID>("from"), o.required<BotID>("to")}; }

Ordered BotSwitch::toJson() const {
    Ordered out = Ordered::object();
    out["from"] = from.rawValue();
    out["to"] = to.rawValue();
    return out;
}

// Case matters: "You" gives nullopt.
std::optional<Message::Role> Message::roleFromRaw(std::string_view text) {
    if (text == "you") return Role::you;
    if (text == "bot") return Role::bot;
    return std::nullopt;
}

Date Message::workStart() const {
    // With no run, or one that hasn't started, the candidate is createdAt itself and the
    // comparison below ends in a tie.
    Date candidate = run && run->startedAt ? *run->startedAt : createdAt;
    return createdAt >= candidate ? createdAt : candidate;
}

double Message::workTime() const {
    Date candidate = run && run->endedAt ? *run->endedAt : updatedAt;
    Date end = updatedAt < candidate ? updatedAt : candidate;
    // Created at 100, started at 130, ended at 180 and updated at 200 gives 180 - 130 = 50.
    return (end - workStart()).count();
}

BotID Message::writer(const BotID& chatBot) const {
    if (bot) return *bot;
    // A run can be there without naming its bot, so both are tested before falling back to the
    // chat's.
    if (run && run->bot) return *run->bot;
    return chatBot;
}

namespace {
struct MessageKey {
    // Each value is the index of the same key in messageKeys(), so both lists must change together
    // and keep one order: kRun is 9 and "run" is the tenth string. The last entry isn't a key but
    // their count, which is passed to FieldSlots.
    enum : size_t {
        kId, kChatId, kRole, kText, kStatus, kDetail, kActivity, kUpdates, kAttachments, kRun, kSender, kSwitched,
        kBot, kCard, kInCard, kAboutRun, kCreatedAt, kUpdatedAt, kMessageKeyCount
    };
};
const detail::KeyTable& messageKeys() {
    // Built once, on the first call, and shared by every later read.
    static const detail::KeyTable table{"id",     "chatId", "role",     "text", "status", "detail",   "activity",
                                        "updates", "attachments", "run", "sender", "switched", "bot", "card",
                                        "inCard", "aboutRun", "createdAt", "updatedAt"};
    return table;
}
}  // namespace

Message Message::read(const Obj& o) {
    using Slots = detail::FieldSlots<MessageKey::kMessageKeyCount>;
    // Declared before the slots because the callback below writes into it.
    Message m;
    // The updates, attachments and run are most of a message: each is read as the pass over the keys
    // reaches it, so the parser's output is read in order. A failure is kept and raised below, where the
    // field's turn comes, so a message fails for the same field as when read one field after another.
    std::optional<platform::json::DecodeFailure> updatesFailed, attachmentsFailed;
    // The callback gets the table as a parameter because f is still being constructed while it
    // runs.
    const Slots f(o, messageKeys(), [&](const Slots& slots, size_t slot) {
        try {
            if (slot == MessageKey::kUpdates) {
                if (auto v = slots.optional<std::vector<AcpUpdate>>(slot)) m.updates = std::move(*v);
            } else if (slot == MessageKey::kAttachments) {
                if (auto v = slots.optional<std::vector<Attachment>>(slot)) m.attachments = std::move(*v);
            } else if (slot == MessageKey::kRun) {
                // The catch below files a failure from any slot but updates under attachments, so
                // it counts on this lenient read not raising one.
                m.run = slots.lenient<MessageRun>(slot);
            }
        } catch (const platform::json::DecodeFailure& failure) {
            (slot == MessageKey::kUpdates ? updatesFailed : attachmentsFailed).emplace(failure);
        }
    });
    m.id = f.required<std::string>(MessageKey::kId, "id");
    m.chatId = f.required<std::string>(MessageKey::kChatId, "chatId");
    // The next line dereferences the slot without a check, so an absent role has to fail here
    // first.
    if (!f[MessageKey::kRole] || f[MessageKey::kRole]->isNull()) o.need("role");
    m.role = f[MessageKey::kRole]->stringView() == "you" ? Role::you : Role::bot;
    m.text = f.required<std::string>(MessageKey::kText, "text");
    // The word must be present but may be any word: an unfamiliar one is kept as an unknown
    // status.
    m.status = MessageStatus::fromRaw(f.requiredText(MessageKey::kStatus, "status"));
    // Absent and empty are the same from here on, and toJson writes neither.
    m.detail = f.optional<std::string>(MessageKey::kDetail).value_or("");
    if (auto v = f.optional<std::vector<std::string>>(MessageKey::kActivity)) m.activity = std::move(*v);
    // If both fields failed, updates is the one reported, whichever came first in the object.
    if (updatesFailed) throw *updatesFailed;
    if (attachmentsFailed) throw *attachmentsFailed;
    m.sender = f.lenient<std::string>(MessageKey::kSender);
    m.switched = f.lenient<BotSwitch>(MessageKey::kSwitched);
    m.bot = f.lenient<BotID>(MessageKey::kBot);
    m.card = f.lenient<RunCard>(MessageKey::kCard);
    m.inCard = f.lenient<std::string>(MessageKey::kInCard);
    m.aboutRun = f.lenient<std::string>(MessageKey::kAboutRun);
    // The dates are checked last, so a message with broken updates and no createdAt fails for its
    // updates.
    m.createdAt = f.required<Date>(MessageKey::kCreatedAt, "createdAt");
    m.updatedAt = f.required<Date>(MessageKey::kUpdatedAt, "updatedAt");
    return m;
}

Ordered Message::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["chatId"] = chatId;
    out["role"] = rawValue(role);
    out["text"] = text.str();
    out["status"] = status.rawValue();
    // Empty detail, activity, updates and attachments are omitted; read fills in the same empty
    // values when the keys are missing.
    if (!detail.empty()) out["detail"] = detail;
    if (!activity.empty()) out["activity"] = activity;
    if (!updates.empty()) {
        Ordered list = Ordered::array();
        for (const auto& u : updates) list.push_back(u.toJson());
        out["updates"] = std::move(list);
    }
    if (!attachments.empty()) {
        Ordered list = Ordered::array();
        for (const auto& a : attachments) list.push_back(a.toJson());
        out["attachments"] = std::move(list);
    }
    if (run) out["run"] = run->toJson();
    platform::json::putOptional(out, "sender", sender);
    if (switched) out["switched"] = switched->toJson();
    if (bot) out["bot"] = bot->rawValue();
    if (card) out["card"] = card->toJson();
    platform::json::putOptional(out, "inCard", inCard);
    platform::json::putOptional(out, "aboutRun", aboutRun);
    out["createdAt"] = hubTimeText(createdAt);
    out["updatedAt"] = hubTimeText(updatedAt);
    return out;
}

}  // namespace velto::kit
