/*
 * Reads an opened chat with its messages, settings and page, and writes it back. The chat is read
 * first, and its failure ends the read; after that, single unreadable messages only raise a count
 * that is logged once at the end.
 */
#include "VeltoKit/foundation/ChatThread.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/log/Logger.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

ChatThread::Page ChatThread::Page::read(const Obj& o) { return Page{o.required<bool>("older"), o.required<bool>("newer")}; }

Ordered ChatThread::Page::toJson() const {
    Ordered out = Ordered::object();
    out["older"] = older;
    out["newer"] = newer;
    return out;
}

ChatThread ChatThread::read(const Obj& o) {
    ChatThread t{o.required<Chat>("chat"), {}, std::nullopt, std::nullopt};
    size_t leftOut = 0;
    // Missing or null messages leave the list empty without failing.
    if (auto list = o.find("messages"); list && !list->isNull()) {
        list->array();  // anything but a list fails the thread
        // With five messages of which two can't be read, three are kept and leftOut is 2.
        t.messages = o.lenientList<Message>("messages", &leftOut);
    }
    t.settings = o.lenient<std::map<std::string, std::string>>("settings");
    t.page = o.lenient<Page>("page");
    if (leftOut > 0) {
        // Counted, never shown: the messages themselves stay out of the log.
        static const platform::Logger log("VeltoKit", "ChatThread");
        log.error("Left out %{public}ld message(s) in chat %{public}s this build can't read",
                  static_cast<long>(leftOut), t.chat.id);
    }
    return t;
}

Ordered ChatThread::toJson() const {
    Ordered out = Ordered::object();
    out["chat"] = chat.toJson();
    Ordered list = Ordered::array();
    for (const auto& m : messages) list.push_back(m.toJson());
    out["messages"] = std::move(list);
    // No settings leaves the key out, while an empty map is written as an empty object, so the two
    // stay apart.
    if (settings) {
        Ordered s = Ordered::object();
        for (const auto& [k, v] : *settings) s[k] = v;
        out["settings"] = std::move(s);
    }
    if (page) out["page"] = page->toJson();
    return out;
}

}  // namespace velto::kit
