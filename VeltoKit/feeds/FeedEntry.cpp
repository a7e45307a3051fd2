#include "VeltoKit/feeds/FeedEntry.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

FeedKind feedKind(std::string_view raw) {
    if (raw == "question") return FeedKind::question;
    if (raw == "approval") return FeedKind::approval;
    if (raw == "review") return FeedKind::review;
    if (raw == "blocked") return FeedKind::blocked;
    if (raw == "failed") return FeedKind::failed;
    if (raw == "problem") return FeedKind::problem;
    return FeedKind::other;
}

FeedFrom FeedFrom::read(const platform::json::Obj& o) {
    return FeedFrom{o.lenient<std::string>("bot"),    o.lenient<std::string>("botName"),
                    o.lenient<std::string>("project"), o.lenient<std::string>("projectName"),
                    o.lenient<std::string>("chatId"),  o.lenient<std::string>("taskId"),
                    o.lenient<std::string>("stepId"),  o.lenient<std::string>("approvalId"),
                    o.lenient<std::string>("requestId")};
}

FeedEntry FeedEntry::read(const platform::json::Obj& o) {
    FeedEntry e;
    e.key = o.required<std::string>("key");
    e.why = o.required<std::string>("why");
    e.kind = feedKind(o.lenient<std::string>("kind", std::string()));
    e.chatId = o.lenient<std::string>("chatId");
    e.taskId = o.lenient<std::string>("taskId");
    e.project = o.lenient<std::string>("project");
    // An object, even an empty one, is taken as it is; otherwise the entry's own fields stand in.
    if (auto from = o.lenient<FeedFrom>("from")) {
        e.from = std::move(*from);
    } else {
        e.from.project = e.project;
        e.from.chatId = e.chatId;
        e.from.taskId = e.taskId;
    }
    e.items = o.lenientList<FeedEntry>("items");
    e.bulk = o.lenient<bool>("bulk", false);
    return e;
}

bool FeedEntry::asks() const {
    return kind == FeedKind::question || kind == FeedKind::approval ||
           (kind == FeedKind::review && key.starts_with("draft:"));
}

}  // namespace velto::kit
