/*
 * Turns a computer's JSON report into a DeviceFacts and draws conclusions from it.
 * DeviceFacts::read takes the object fact by fact and leaves nested rows to the readers of the
 * nested types, while the battery has a reader of its own because an absent key and a null mean
 * different things there. The kind is worked out from the model and the battery, and canSleep()
 * asks for the kind before it looks at the sleep settings.
 */
#include "VeltoKit/devices/DeviceFacts.h"

#include <limits>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"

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

std::optional<DeviceKind> deviceKindFromRaw(std::string_view text) {
    if (text == "laptop") return DeviceKind::laptop;
    if (text == "desktop") return DeviceKind::desktop;
    return std::nullopt;
}

std::int64_t DeviceFacts::Disk::usedBytes() const {
    // The hub's numbers may be anything; the difference of two 64-bit numbers may not fit in one.
    if (freeBytes >= totalBytes) return 0;
    std::int64_t used = 0;
    // Free is below total here, so only a negative free count can overflow: the largest total with
    // -1 free is one more than fits.
    if (__builtin_sub_overflow(totalBytes, freeBytes, &used)) return std::numeric_limits<std::int64_t>::max();
    return used;
}

std::optional<DeviceKind> DeviceFacts::kind() const {
    std::string text = model && model->name ? *model->name : "";
    text += ' ';
    if (model) text += model->id;
    std::string lower = platform::lowercased(text);
    // Without spaces one word matches both name and id: "Mac mini" and "Macmini9,1" run together
    // as "macminimacmini9,1".
    std::erase(lower, ' ');
    // The model's words outrank the battery, so a MacBook whose battery reads null is still a
    // laptop.
    if (lower.find("macbook") != std::string::npos) return DeviceKind::laptop;
    for (const char* word : {"macmini", "macstudio", "macpro", "imac"})
        if (lower.find(word) != std::string::npos) return DeviceKind::desktop;
    // Reached without a model or with one that holds none of the words, such as the bare id
    // "Mac14,3".
    switch (battery.kind) {
    case Battery::Case::present: return DeviceKind::laptop;
    case Battery::Case::none: return DeviceKind::desktop;
    case Battery::Case::notChecked: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> DeviceFacts::canSleep() const {
    if (kind() == DeviceKind::laptop) return true;
    if (!sleep || (!sleep->onPower && !sleep->onBattery)) return std::nullopt;
    // An absent value counts like 0: 0 on power and none on battery give false, 10 on either gives
    // true.
    return (sleep->onPower && *sleep->onPower > 0) || (sleep->onBattery && *sleep->onBattery > 0);
}

}  // namespace velto::kit
