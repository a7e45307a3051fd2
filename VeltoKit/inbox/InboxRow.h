#pragma once
// One row of the hub's inbox: a thing that needs the user, what it is about, and why.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/inbox/InboxButton.h"
#include "VeltoKit/inbox/InboxKind.h"

namespace velto::kit {

struct InboxRow {
    std::string key;
    InboxKind kind = InboxKind::other;
    std::string why;
    std::optional<std::string> detail;
    std::optional<platform::Date> at;
    std::optional<std::string> chatId;
    std::optional<std::string> taskId;
    std::optional<std::string> project;
    std::vector<InboxButton> buttons;  // in the hub's order
    std::string exit;
    std::string plain;     // the hub's plain words, else `why`
    std::string details;
    bool hubPlain = false;  // `plain` came from the hub; never on the wire

    InboxRow() = default;
    // A given plain text, even empty, is the hub's; none gives `why`.
    InboxRow(std::string key, InboxKind kind, std::string why, std::optional<std::string> detail,
             std::optional<platform::Date> at, std::optional<std::string> chatId, std::optional<std::string> taskId,
             std::optional<std::string> project, std::vector<InboxButton> buttons, std::string exit,
             std::optional<std::string> plain, std::string details);

    // A given plain text, even empty, is the hub's; none gives `why`.
    void setPlain(std::optional<std::string> given);

    const std::string& id() const { return key; }
    // The buttons that aren't "open", in order.
    std::vector<InboxButton> actions() const;
    // The first "open" button.
    std::optional<InboxButton> opening() const;

    // Only "key" and "why" must read; every other key falls back on its own.
    static InboxRow read(const platform::json::Obj& o);
    bool operator==(const InboxRow&) const = default;
};

}  // namespace velto::kit
