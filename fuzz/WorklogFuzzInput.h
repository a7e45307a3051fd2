#pragma once
// How a fuzz input drives the work log, shared by the fuzz target and the test that replays the inputs it
// found: the bytes are JSON lines of session updates; those that read are folded one at a time, and
// every step is worded as a line. The log must count every update fed, give items their positions as
// ids, hold one step per call, be the same when a copy made halfway is fed the rest, keep outputs within
// their bound, list as changed files exactly the calls' changed paths, and hold only valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/worklog/StepView.h"
#include "VeltoKit/worklog/WorkLog.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runWorklogInput(const std::uint8_t* data, std::size_t size) {
    using namespace kit;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<AcpUpdate> updates;
    for (std::size_t from = 0; from < bytes.size();) {
        std::size_t nl = bytes.find('\n', from);
        if (nl == std::string_view::npos) nl = bytes.size();
        auto u = platform::json::decodeWith<AcpUpdate>(bytes.substr(from, nl - from),
                                                       [](const platform::json::Obj& o) { return AcpUpdate::read(o); });
        if (u) updates.push_back(std::move(u.value()));
        from = nl + 1;
    }

    WorkLogBuilder whole;
    WorkLogBuilder half;
    const std::size_t middle = updates.size() / 2;
    // The changed paths of every call, worked out beside the builder from the same facts.
    std::map<std::string, ToolFacts> calls;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const AcpUpdate& u = updates[i];
        whole.add(u);
        if (i < middle) half.add(u);
        if ((u.sessionUpdate() == "tool_call" || u.sessionUpdate() == "tool_call_update") && u.toolCallId()) {
            auto it = calls.find(*u.toolCallId());
            if (it == calls.end() && !u.title() && !u.kind()) continue;
            if (it == calls.end()) it = calls.emplace(*u.toolCallId(), ToolFacts(*u.toolCallId(), static_cast<int64_t>(i) + 1)).first;
            it->second.merge(u);
        }
    }
    WorkLogBuilder copy = half;
    for (std::size_t i = middle; i < updates.size(); ++i) copy.add(updates[i]);

    const WorkLog& log = whole.log();
    if (whole.count() != static_cast<int64_t>(updates.size())) return "a count that isn't the updates fed";
    if (!(copy == whole)) return "a copy fed the rest that differs";
    std::set<std::string> changed;
    for (const auto& [id, facts] : calls)
        for (auto& p : facts.changedPaths()) changed.insert(std::move(p));
    if (changed != log.changedFiles) return "changed files that aren't the calls' changed paths";

    std::set<std::string> stepIds;
    StepViewCache cache;
    const StepContext context{.botName = [](const std::string& b) { return b; }};
    auto valid = [](const std::optional<std::string>& t) { return !t || platform::isValidUtf8(*t); };
    for (std::size_t i = 0; i < log.items.size(); ++i) {
        const WorkItem& item = log.items[i];
        if (item.id() != static_cast<int64_t>(i)) return "an item whose id isn't its position";
        if (const auto* n = item.as<WorkItem::Note>(); n && !platform::isValidUtf8(n->text)) return "a note that isn't UTF-8";
        const auto* tools = item.as<WorkItem::Tools>();
        if (!tools) continue;
        for (const ToolStep& s : tools->steps) {
            if (!stepIds.insert(s.id).second) return "two steps of one call";
            if (s.output && s.output->size() > ToolFacts::outputBound) return "an output past its bound";
            if (!valid(s.output) || !platform::isValidUtf8(s.running) || !platform::isValidUtf8(s.finished))
                return "a step text that isn't UTF-8";
            const StepView& v = cache.view(s, context);
            if (!platform::isValidUtf8(v.line()) || !platform::isValidUtf8(v.lockWords) || !valid(v.note) || !valid(v.href))
                return "a step line that isn't UTF-8";
            for (const auto& c : v.chips)
                if (!platform::isValidUtf8(c.text)) return "a chip that isn't UTF-8";
            if (!(cache.view(s, context) == Steps::view(s, context))) return "a cached line that differs from a fresh one";
        }
    }
    if (stepIds.size() != calls.size()) return "a call without its one step";
    return {};
}

}  // namespace velto::fuzz
