/*
 * Reads and writes one recorded tool call as JSON and shortens its asker and tool for display.
 * Both short forms go through library::afterFirstPiece, with ':' for the asker and '/' for the
 * tool.
 */
#include "VeltoKit/library/ConnectorCall.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"
#include "VeltoKit/library/ConnectorTool.h"

namespace velto::kit {
namespace {
namespace json = platform::json;
}  // namespace

// "bot:quill" gives "quill"; an asker without a colon comes back whole.
std::string ConnectorCall::who() const { return library::afterFirstPiece(asker, ':'); }

std::string ConnectorCall::shortTool() const { return library::afterFirstPiece(tool, '/'); }

ConnectorCall ConnectorCall::read(const json::Obj& o) {
    // Positional initialisation: these values must stay in the order the fields are declared,
    // since several neighbours share a type and a swap would still compile.
    return ConnectorCall{o.required<std::string>("id"),
                         o.lenient<platform::Date>("at"),
                         o.optional<std::string>("asker", ""),
                         o.optional<std::string>("bot"),
                         o.optional<std::string>("tool", ""),
                         o.optional<std::string>("computer"),
                         o.optional<std::string>("result", "unknown"),
                         o.optional<std::string>("detail", ""),
                         o.optional<std::int64_t>("ms"),
                         o.optional<std::string>("project"),
                         o.optional<std::string>("chat")};
}

json::Ordered ConnectorCall::toJson() const {
    json::Ordered out;
    out["id"] = id;
    if (at) out["at"] = hubTimeText(*at);
    // Asker, tool, result and detail are written even when empty, so a call read without a result
    // is written with "unknown".
    out["asker"] = asker;
    json::putOptional(out, "bot", bot);
    out["tool"] = tool;
    json::putOptional(out, "computer", computer);
    out["result"] = result;
    out["detail"] = detail;
    json::putOptional(out, "ms", ms);
    json::putOptional(out, "project", project);
    json::putOptional(out, "chat", chat);
    return out;
}

}  // namespace velto::kit
