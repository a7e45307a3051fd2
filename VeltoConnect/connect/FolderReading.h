#pragma once
// What the last applied read of the connect folder says: the agents' state, the shares switched off and
// the providers' usage, with the raw read the next one is made against. Main loop only.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Platform/dispatch/Model.h"
#include "VeltoConnect/connect/ConnectFileBytes.h"
#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/connect/ConnectUsage.h"

namespace velto::connect {

class FolderReading : public platform::Model {
public:
    const Reading& reading() const { return reading_; }
    const ConnectFileBytes& bytes() const { return bytes_; }
    const std::set<std::string>& off() const { return off_; }
    const std::optional<UsageFile>& usage() const { return usage_; }
    // "usage.json" is there but couldn't be read or decoded.
    bool usageUnreadable() const { return usageUnreadable_; }

    // Takes a new read: only what differs is announced.
    void apply(ConnectFileBytes bytes);

    // Looks are numbered as they start; only the latest started may apply its read.
    std::uint64_t startLook() { return ++looks_; }
    bool latest(std::uint64_t look) const { return look == looks_; }

private:
    Reading reading_;
    ConnectFileBytes bytes_;
    std::set<std::string> off_;
    std::optional<UsageFile> usage_;
    bool usageUnreadable_ = false;
    std::uint64_t looks_ = 0;
};

}  // namespace velto::connect
