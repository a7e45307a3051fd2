/*
 * Builds inbox rows from parts or from JSON. Both ways end in setPlain, which keeps the shown text
 * and the hubPlain flag in step, so why must be filled in before it runs.
 */
#include "VeltoKit/inbox/InboxRow.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

InboxRow::InboxRow(std::string key_, InboxKind kind_, std::string why_, std::optional<std::string> detail_,
                   std::optional<platform::Date> at_, std::optional<std::string> chatId_,
                   std::optional<std::string> taskId_, std::optional<std::string> project_,
                   std::vector<InboxButton> buttons_, std::string exit_, std::optional<std::string> plain_,
                   std::string details_)
    : key(std::move(key_)),
      kind(kind_),
      why(std::move(why_)),
      detail(std::move(detail_)),
      at(at_),
      chatId(std::move(chatId_)),
      taskId(std::move(taskId_)),
      project(std::move(project_)),
      buttons(std::move(buttons_)),
      exit(std::move(exit_)),
      details(std::move(details_)) {
    // Called from the body because it reads the why member, which the initialisers have set by
    // now.
    setPlain(std::move(plain_));
}

void InboxRow::setPlain(std::optional<std::string> given) {
    // Given none, a row whose why is "Ada asks: Ship it?" shows that text with the flag false.
    // plain is a copy, so a later change to why needs another call here.
    hubPlain = given.has_value();
    plain = given ? std::move(*given) : why;
}

InboxRow InboxRow::read(const platform::json::Obj& o) {
    InboxRow row;
    row.key = o.required<std::string>("key");
    // Must be read before setPlain below, which falls back on it.
    row.why = o.required<std::string>("why");
    row.kind = o.lenient<InboxKind>("kind", InboxKind::other);
    row.detail = o.lenient<std::string>("detail");
    row.at = o.lenientTime("at");
    row.chatId = o.lenient<std::string>("chatId");
    row.taskId = o.lenient<std::string>("taskId");
    row.project = o.lenient<std::string>("project");
    row.buttons = o.lenientList<InboxButton>("buttons");
    row.exit = o.lenient<std::string>("exit", "");
    auto plain = o.lenient<std::string>("plain");
    // On the wire an empty plain text is no plain text.
    row.setPlain(plain && !plain->empty() ? std::move(plain) : std::nullopt);
    row.details = o.lenient<std::string>("details", "");
    return row;
}

}  // namespace velto::kit
