/*
 * Turns a bot, and the looks, controls, choices and commands inside it, from the hub's JSON into
 * values and back. Bot::read reads the bot's own fields and lets the nested types read theirs, and
 * Bot::toJson rebuilds the object the same way from their toJson. The two sides must agree on key
 * names and on what a missing key means, so a change to one usually needs the same change in the
 * other. BotControl::real stands apart: it settles which choice applies from values already read.
 */
#include "VeltoKit/foundation/Bot.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

// Values fill the struct in declaration order; both are strings, so a swapped pair would still
// compile.
BotLook BotLook::read(const Obj& o) { return BotLook{o.required<std::string>("symbol"), o.required<std::string>("color")}; }

Ordered BotLook::toJson() const {
    Ordered out = Ordered::object();
    out["symbol"] = symbol;
    out["color"] = color;
    return out;
}

ControlChoice ControlChoice::read(const Obj& o) {
    return ControlChoice{o.required<std::string>("value"), o.required<std::string>("name")};
}

Ordered ControlChoice::toJson() const {
    Ordered out = Ordered::object();
    out["value"] = value;
    out["name"] = name;
    return out;
}

std::optional<std::string> BotControl::real(const std::string& wanted) const {
    // An empty text never counts as a match, even if a choice has an empty value.
    auto among = [&](const std::string& v) {
        if (v.empty()) return false;
        for (const auto& c : choices)
            if (c.value == v) return true;
        return false;
    };
    // The order is the preference. With choices "low" and "high", wanted "max", usual "high" and
    // value "low", "max" is no choice, so "high" is returned before "low" is tried. A missing
    // usual becomes a null pointer and is skipped.
    for (const std::string* v : {&wanted, usual ? &*usual : nullptr, &value}) {
        if (v && among(*v)) return *v;
    }
    if (choices.empty()) return std::nullopt;
    // Reached when none of the three is on offer, for example when the choices changed after a
    // value was picked.
    return choices.front().value;
}

BotControl BotControl::read(const Obj& o) {
    // Positional again: this order must follow the fields in the header.
    return BotControl{o.required<std::string>("id"),       o.required<std::string>("name"),
                      o.required<std::string>("category"), o.required<std::string>("value"),
                      o.required<std::vector<ControlChoice>>("choices"), o.optional<std::string>("usual")};
}

Ordered BotControl::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["name"] = name;
    out["category"] = category;
    out["value"] = value;
    Ordered list = Ordered::array();
    for (const auto& c : choices) list.push_back(c.toJson());
    out["choices"] = std::move(list);
    platform::json::putOptional(out, "usual", usual);
    return out;
}

BotCommand BotCommand::read(const Obj& o) {
    return BotCommand{o.required<std::string>("name"), o.required<std::string>("description")};
}

Ordered BotCommand::toJson() const {
    Ordered out = Ordered::object();
    out["name"] = name;
    out["description"] = description;
    return out;
}

Bot Bot::read(const Obj& o) {
    // BotID has no default constructor, so hermes only holds the place until the required id is
    // read. The list is positional and must grow or move with the struct's fields.
    Bot b{BotID::hermes(), {}, {}, {}, false, false, {}, {}, {}, {}, {}, false, {}, false};
    b.id = o.required<BotID>("id");
    b.name = o.required<std::string>("name");
    b.look = o.lenient<BotLook>("look");
    b.machine = o.required<std::string>("machine");
    b.sleeps = o.optional<bool>("sleeps", false);
    b.online = o.required<bool>("online");
    // Absent means "as online"; null means not known.
    if (auto v = o.find("available")) {
        b.available = v->isNull() ? std::nullopt : std::optional<bool>(v->boolean());
    } else {
        // Relies on online having been read above: an online bot without the key counts as
        // available.
        b.available = b.online;
    }
    b.why = o.optional<std::string>("why");
    b.controls = o.lenientList<BotControl>("controls");
    b.commands = o.lenientList<BotCommand>("commands");
    b.computers = o.lenient<std::vector<std::string>>("computers", {});
    b.made = o.lenient<bool>("made", false);
    b.provider = o.lenient<std::string>("provider");
    b.draft = o.lenient<bool>("draft", false);
    return b;
}

Ordered Bot::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id.rawValue();
    out["name"] = name;
    if (look) out["look"] = look->toJson();
    out["machine"] = machine;
    out["sleeps"] = sleeps;
    out["online"] = online;
    // The null has to be written: if the key were left out, read would take the value from online,
    // and an online bot whose availability isn't known would come back as available.
    out["available"] = available ? Ordered(*available) : Ordered(nullptr);
    platform::json::putOptional(out, "why", why);
    Ordered cs = Ordered::array();
    for (const auto& c : controls) cs.push_back(c.toJson());
    out["controls"] = std::move(cs);
    Ordered cmds = Ordered::array();
    for (const auto& c : commands) cmds.push_back(c.toJson());
    out["commands"] = std::move(cmds);
    out["computers"] = computers;
    out["made"] = made;
    platform::json::putOptional(out, "provider", provider);
    // Leaving it out loses nothing, since read takes a missing draft as false.
    if (draft) out["draft"] = true;
    return out;
}

}  // namespace velto::kit
