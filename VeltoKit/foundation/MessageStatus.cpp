/*
 * Maps status words to cases and back, so that a word it doesn't know survives a read and a write
 * unchanged.
 */
#include "VeltoKit/foundation/MessageStatus.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

MessageStatus MessageStatus::read(const platform::json::Val& v) { return fromRaw(v.stringView()); }

MessageStatus MessageStatus::fromRaw(std::string_view text) {
    if (text == "waiting") return waiting();
    if (text == "running") return running();
    if (text == "done") return done();
    if (text == "failed") return failed();
    if (text == "stopped") return stopped();
    // "paused" becomes unknown with its text, and rawValue gives "paused" back.
    return unknown(std::string(text));
}

std::string MessageStatus::rawValue() const {
    switch (case_) {
    case Case::waiting: return "waiting";
    case Case::running: return "running";
    case Case::done: return "done";
    case Case::failed: return "failed";
    case Case::stopped: return "stopped";
    // Only unknown leaves the switch, as the known cases carry no text.
    case Case::unknown: break;
    }
    return text_;
}

}  // namespace velto::kit
