/*
 * Builds the request that adds a connector and reads the hub's reply when a sign-in starts. The
 * constructor fixes the client id, and toJson only copies it out, so writing the same object twice
 * gives the same id.
 */
#include "VeltoKit/library/NewConnector.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"

namespace velto::kit {
namespace {
namespace json = platform::json;
}  // namespace

NewConnector::NewConnector(ConnectorKind kind, std::string name, std::optional<std::string> description,
                           std::optional<std::string> holder, std::optional<std::string> address,
                           std::optional<std::string> key, std::optional<std::string> command,
                           std::optional<std::vector<std::string>> args)
    : kind(kind),
      name(std::move(name)),
      description(std::move(description)),
      holder(std::move(holder)),
      address(std::move(address)),
      key(std::move(key)),
      command(std::move(command)),
      args(std::move(args)),
      clientId(platform::Uuid::random().text()) {}

json::Ordered NewConnector::toJson() const {
    json::Ordered out;
    out["kind"] = rawValue(kind);
    out["name"] = name;
    json::putOptional(out, "description", description);
    json::putOptional(out, "holder", holder);
    json::putOptional(out, "address", address);
    // The key is written out in full, so the returned JSON needs the same care as the key itself.
    json::putOptional(out, "key", key);
    json::putOptional(out, "command", command);
    // A missing list leaves "args" out, while a present but empty one is written as [].
    if (args) {
        json::Ordered list = json::Ordered::array();
        for (const auto& a : *args) list.push_back(a);
        out["args"] = std::move(list);
    }
    out["clientId"] = clientId;
    return out;
}

SignInStart SignInStart::read(const json::Obj& o) {
    return SignInStart{o.optional<std::string>("url"), o.optional<std::string>("detail")};
}

}  // namespace velto::kit
