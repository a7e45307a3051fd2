/*
 * Reads a device's load, memory and disk from JSON and works out the shares in use. Reading is
 * strict about memory and lenient about the rest, so one bad optional part doesn't cost the whole
 * answer.
 */
#include "VeltoKit/status/Vitals.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

namespace json = platform::json;

namespace {

// 0…1, with anything that isn't a number at all counting as 0.
double share(double value) {
    // Written as a negation because NaN fails every comparison; "value < 0" would let it through.
    if (!(value >= 0)) return 0;
    return value > 1 ? 1 : value;
}

struct Disk {
    double free = 0;
    double total = 0;
    static Disk read(const json::Obj& o) { return Disk{o.required<double>("free"), o.required<double>("total")}; }
};

}  // namespace

// 6 used of 8 gives 0.75; a default-made Vitals divides 0 by 0 and gets 0 through share().
double Vitals::memoryShare() const { return share(memoryUsed / memoryTotal); }

std::optional<double> Vitals::diskShare() const {
    if (!diskFree || !diskTotal || !(*diskTotal > 0)) return std::nullopt;
    // 100 free of 400 gives 0.75 used. More free than total goes below 0 and is held to 0.
    return share(1 - *diskFree / *diskTotal);
}

Vitals Vitals::read(const json::Obj& o) {
    Vitals v;
    const json::Val memoryValue = o.need("memory");
    const json::Obj memory = memoryValue.object();
    v.memoryUsed = memory.required<double>("used");
    v.memoryTotal = memory.required<double>("total");
    if (!(v.memoryTotal > 0) || v.memoryUsed < 0)
        memoryValue.fail(json::DecodeError::Kind::corrupted, "no memory size");
    if (auto p = o.lenient<double>("processor")) v.processor = *p < 0 ? 0 : *p > 1 ? 1 : *p;
    // Both fields are set together or not at all, and a size of 0 or less counts as no disk.
    if (auto disk = o.lenient<Disk>("disk"); disk && disk->total > 0) {
        v.diskFree = disk->free;
        v.diskTotal = disk->total;
    }
    return v;
}

platform::Result<Vitals, json::DecodeError> Vitals::decoded(std::string_view bytes) {
    return json::decode<Vitals>(bytes);
}

}  // namespace velto::kit
