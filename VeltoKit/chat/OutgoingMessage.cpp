/*
 * Writes outgoing messages and project draft keys as ordered JSON and reads them back. The two
 * directions share key names and must change together: a key read as required has to be written
 * even when its value is empty, while an optional one may be absent.
 */
#include "VeltoKit/chat/OutgoingMessage.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/chat/ProjectDraftKey.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::Val;

ProjectDraftKey ProjectDraftKey::read(const Obj& o) {
    return ProjectDraftKey{o.required<BotID>("bot"), o.required<std::string>("project"),
                           o.optional<std::string>("part")};
}

Ordered ProjectDraftKey::toJson() const {
    Ordered out = Ordered::object();
    out["bot"] = bot.rawValue();
    out["project"] = project;
    platform::json::putOptional(out, "part", part);
    return out;
}

OutgoingMessage OutgoingMessage::read(const Obj& o) {
    OutgoingMessage m{.clientId = o.required<std::string>("clientId"), .route = o.required<Route>("route")};
    m.text = o.required<std::string>("text");
    m.photos = o.required<std::vector<DraftPhoto>>("photos");
    m.attachments = o.required<std::vector<Attachment>>("attachments");
    m.project = o.optional<std::string>("project");
    m.part = o.optional<std::string>("part");
    m.settings = o.required<std::map<std::string, std::string>>("settings");
    m.retrying = o.optional<std::string>("retrying");
    m.startsOwnChat = o.optional<bool>("startsOwnChat");
    m.computer = o.optional<std::string>("computer");
    m.group = o.optional<GroupStart>("group");
    m.aboutRun = o.optional<std::string>("aboutRun");
    // Unknown text is reported as corrupted instead of falling back to a stage. The lambda has no
    // value to return after that, so it relies on fail not returning.
    m.stage = o.required<Stage>("stage", [&o](const Val& v) {
        const auto text = v.stringView();
        if (text == "sending") return Stage::sending;
        if (text == "notSent") return Stage::notSent;
        o.fail(platform::json::DecodeError::Kind::corrupted, "Not a stage: " + std::string(text));
    });
    m.landed = o.required<bool>("landed");
    // The offered flag is neither written nor read, so after a reload a message can land only if
    // it was unconfirmed or is offered again.
    m.unconfirmed = o.required<bool>("unconfirmed");
    return m;
}

Ordered OutgoingMessage::toJson() const {
    Ordered out = Ordered::object();
    out["clientId"] = clientId;
    out["route"] = route.toJson();
    out["text"] = text;
    // Written even with no photos, as an empty array, because read requires the key; attachments
    // and settings follow the same rule.
    Ordered photoList = Ordered::array();
    for (const auto& p : photos) photoList.push_back(p.toJson());
    out["photos"] = std::move(photoList);
    Ordered attached = Ordered::array();
    for (const auto& a : attachments) attached.push_back(a.toJson());
    out["attachments"] = std::move(attached);
    platform::json::putOptional(out, "project", project);
    platform::json::putOptional(out, "part", part);
    Ordered controls = Ordered::object();
    for (const auto& [key, value] : settings) controls[key] = value;
    out["settings"] = std::move(controls);
    platform::json::putOptional(out, "retrying", retrying);
    platform::json::putOptional(out, "startsOwnChat", startsOwnChat);
    platform::json::putOptional(out, "computer", computer);
    if (group) out["group"] = group->toJson();
    platform::json::putOptional(out, "aboutRun", aboutRun);
    // Whatever isn't sending is written as notSent, so a further stage would need a name both here
    // and in read.
    out["stage"] = stage == Stage::sending ? "sending" : "notSent";
    out["landed"] = landed;
    out["unconfirmed"] = unconfirmed;
    return out;
}

}  // namespace velto::kit
