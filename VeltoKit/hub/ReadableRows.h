#pragma once
// A list the hub sends whose rows may come in a newer shape: the list itself must be there, a row this
// build can't read is left out, and one line of the "HubClient" log counts what was left out. For the
// hub library's own .cpp files.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Result.h"
#include "Platform/log/Logger.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

const platform::Logger& hubClientLog();

template <class T>
platform::Result<std::vector<T>, HubFailure> readableRows(const std::string& body, std::string_view key,
                                                          const char* noun) {
    std::size_t dropped = 0;
    auto rows = platform::json::decodeWith<std::vector<T>>(platform::json::PaddedBytes(body),
                                                           [&](const platform::json::Obj& o) {
                                                               o.need(key).array();
                                                               return o.lenientList<T>(key, &dropped);
                                                           });
    if (!rows) return HubFailure(rows.error());
    if (dropped > 0)
        hubClientLog().error("Left out %{public}ld %{public}s this build can't read", static_cast<long>(dropped), noun);
    return std::move(rows).value();
}

}  // namespace velto::kit
