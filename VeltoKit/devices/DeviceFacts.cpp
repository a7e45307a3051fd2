#include "VeltoKit/devices/DeviceFacts.h"

namespace velto::kit {

using platform::json::Obj;

DeviceFacts::Model DeviceFacts::Model::read(const Obj& o) {
    return Model{o.required<std::string>("id"), o.lenient<std::string>("name")};
}

DeviceFacts::MacOS DeviceFacts::MacOS::read(const Obj& o) {
    return MacOS{o.required<std::string>("version"), o.lenient<std::string>("build")};
}

DeviceFacts::Disk DeviceFacts::Disk::read(const Obj& o) {
    return Disk{o.required<std::int64_t>("totalBytes"), o.required<std::int64_t>("freeBytes")};
}

// A value of another type spoils the whole sleep settings, not just its own field.
DeviceFacts::Sleep DeviceFacts::Sleep::read(const Obj& o) {
    return Sleep{o.optional<std::int64_t>("onPower"), o.optional<std::int64_t>("onBattery")};
}

namespace {

// Absent: not checked; null: no battery; a whole row: its state; anything else: not checked.
DeviceFacts::Battery readBattery(const Obj& o) {
    using Battery = DeviceFacts::Battery;
    auto v = o.find("battery");
    if (!v) return {};
    if (v->isNull()) return Battery{Battery::Case::none};
    auto row = o.lenientWith<Battery>("battery", [](const Obj& b) {
        return Battery::present(b.required<double>("percent"), b.required<bool>("charging"),
                                b.required<bool>("pluggedIn"));
    });
    return row.value_or(Battery{});
}

}  // namespace

DeviceFacts DeviceFacts::read(const Obj& o) {
    DeviceFacts f;
    f.computerName = o.lenient<std::string>("computerName");
    f.model = o.lenient<Model>("model");
    f.chip = o.lenient<std::string>("chip");
    f.memoryBytes = o.lenient<std::int64_t>("memoryBytes");
    f.macos = o.lenient<MacOS>("macos");
    f.disk = o.lenient<Disk>("disk");
    f.battery = readBattery(o);
    f.bootedAt = o.lenientTime("bootedAt");
    f.addresses = o.lenient<std::vector<std::string>>("addresses", {});
    f.sleep = o.lenient<Sleep>("sleep");
    return f;
}

}  // namespace velto::kit
