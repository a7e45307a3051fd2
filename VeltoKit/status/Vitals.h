#pragma once
// How busy a device is, as its own "api/vitals" answers: processor load, memory in use, free disk.

#include <optional>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"

namespace velto::kit {

struct Vitals {
    // A fraction, held to 0…1 when read; none when the device didn't say.
    std::optional<double> processor;
    double memoryUsed = 0;
    // More than 0 when read.
    double memoryTotal = 0;
    // Both present or both absent when read.
    std::optional<double> diskFree;
    std::optional<double> diskTotal;

    // Used memory's share, 0…1.
    double memoryShare() const;
    // Used disk's share, 0…1; none without a disk size.
    std::optional<double> diskShare() const;

    // "memory" must read, with a total above 0 and a use not below 0 ("no memory size"); the rest is
    // read leniently.
    static Vitals read(const platform::json::Obj& o);
    static platform::Result<Vitals, platform::json::DecodeError> decoded(std::string_view bytes);
    bool operator==(const Vitals&) const = default;
};

}  // namespace velto::kit
