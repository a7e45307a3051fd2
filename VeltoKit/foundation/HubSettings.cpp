#include "VeltoKit/foundation/HubSettings.h"

namespace velto::kit {

using platform::json::Obj;

HubSettingChoice HubSettingChoice::read(const Obj& o) {
    return {o.required<std::string>("value"), o.required<std::string>("label")};
}

HubSettingGroup HubSettingGroup::read(const Obj& o) {
    return {o.required<std::string>("id"), o.required<std::string>("title"), o.required<std::string>("footer")};
}

HubSetting::Owner HubSetting::Owner::read(const Obj& o) {
    return {o.required<std::string>("id"), o.required<std::string>("name"), o.optional<std::string>("chatId")};
}

HubSetting::Condition HubSetting::Condition::read(const Obj& o) {
    return {o.required<std::string>("key"), o.required<std::string>("is")};
}

HubSetting HubSetting::read(const Obj& o) {
    HubSetting s;
    s.scope = o.required<std::string>("scope");
    s.key = o.required<std::string>("key");
    s.group = o.lenient<std::string>("group", "");
    s.kind = HubSettingKind::fromRaw(o.lenient<std::string>("type", ""));
    s.title = o.lenient<std::string>("title", s.key);
    s.help = o.lenient<std::string>("help", "");
    s.symbol = o.lenient<std::string>("symbol", "gearshape");
    s.choices = o.lenientList<HubSettingChoice>("choices");
    s.defaultValue = o.lenient<std::string>("default", "");
    if (auto v = o.lenient<std::string>("value")) {
        s.value = *v;
        s.valueKnown = true;
        s.label = o.lenient<std::string>("label", s.value);
    } else {
        s.label = "Unknown";
    }
    s.defaultLabel = o.lenient<std::string>("defaultLabel", s.defaultValue);
    s.changed = o.lenient<bool>("changed", false);
    s.stored = o.lenient<std::string>("stored");
    s.unknown = o.lenient<bool>("unknown", false);
    s.seq = o.lenient<int64_t>("seq", 0);
    s.owner = o.lenient<Owner>("owner");
    s.when = o.lenient<Condition>("when");
    s.min = o.lenient<int64_t>("min");
    s.max = o.lenient<int64_t>("max");
    s.step = std::max<int64_t>(1, o.lenient<int64_t>("step", 1));
    s.unit = o.lenient<std::string>("unit");
    s.advanced = o.lenient<bool>("advanced", false);
    s.prose = o.lenient<bool>("prose", false);
    s.textMax = o.lenient<int64_t>("textMax");
    return s;
}

HubSettings HubSettings::read(const Obj& o) {
    return {o.lenientList<HubSettingGroup>("groups"), o.lenientList<HubSetting>("settings"), o.lenient<int64_t>("seq", 0)};
}

}  // namespace velto::kit
