#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;

BotSwitch BotSwitch::read(const Obj& o) { return BotSwitch{o.required<BotID>("from"), o.required<BotID>("to")}; }

Ordered BotSwitch::toJson() const {
    Ordered out = Ordered::object();
    out["from"] = from.rawValue();
    out["to"] = to.rawValue();
    return out;
}

std::optional<Message::Role> Message::roleFromRaw(std::string_view text) {
    if (text == "you") return Role::you;
    if (text == "bot") return Role::bot;
    return std::nullopt;
}

Date Message::workStart() const {
    Date candidate = run && run->startedAt ? *run->startedAt : createdAt;
    return createdAt >= candidate ? createdAt : candidate;
}

double Message::workTime() const {
    Date candidate = run && run->endedAt ? *run->endedAt : updatedAt;
    Date end = updatedAt < candidate ? updatedAt : candidate;
    return (end - workStart()).count();
}

BotID Message::writer(const BotID& chatBot) const {
    if (bot) return *bot;
    if (run && run->bot) return *run->bot;
    return chatBot;
}

Message Message::read(const Obj& o) {
    Message m;
    m.id = o.required<std::string>("id");
    m.chatId = o.required<std::string>("chatId");
    m.role = o.need("role").stringView() == "you" ? Role::you : Role::bot;
    m.text = o.required<std::string>("text");
    m.status = o.required<MessageStatus>("status");
    m.detail = o.optional<std::string>("detail", "");
    m.activity = o.optional<std::vector<std::string>>("activity", {});
    m.updates = o.optional<std::vector<AcpUpdate>>("updates", {});
    m.attachments = o.optional<std::vector<Attachment>>("attachments", {});
    m.run = o.lenient<MessageRun>("run");
    m.sender = o.lenient<std::string>("sender");
    m.switched = o.lenient<BotSwitch>("switched");
    m.bot = o.lenient<BotID>("bot");
    m.card = o.lenient<RunCard>("card");
    m.inCard = o.lenient<std::string>("inCard");
    m.aboutRun = o.lenient<std::string>("aboutRun");
    m.createdAt = o.required<Date>("createdAt");
    m.updatedAt = o.required<Date>("updatedAt");
    return m;
}

Ordered Message::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["chatId"] = chatId;
    out["role"] = rawValue(role);
    out["text"] = text;
    out["status"] = status.rawValue();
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
    out["createdAt"] = platform::iso8601::writeMillis(createdAt);
    out["updatedAt"] = platform::iso8601::writeMillis(updatedAt);
    return out;
}

}  // namespace velto::kit
