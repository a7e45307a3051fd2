/*
 * Builds a widget's cache name from its kind and the hub key's storage key, with the memory prefix
 * removed.
 */
#include "VeltoKit/status/WidgetKind.h"

#include "VeltoKit/hub/HubMemory.h"

namespace velto::kit {

std::string WidgetKind::cacheName(std::string_view kind, std::string_view hubKey) {
    static constexpr std::string_view memoryPrefix = "hubMemory.";
    std::string digest = HubMemory::storageKey(hubKey);
    // The search resumes where the text was cut, since what follows has moved there:
    // "hubMemory.ab" becomes "ab".
    for (auto at = digest.find(memoryPrefix); at != std::string::npos; at = digest.find(memoryPrefix, at))
        digest.erase(at, memoryPrefix.size());
    return std::string(kind) + "." + digest;
}

}  // namespace velto::kit
