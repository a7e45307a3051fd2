/*
 * A plain value with public fields, filled by make or read. Nothing ties fileCount to files
 * afterwards, so code that edits the list must also set the count. A default object has the status
 * done and an empty id.
 */
#pragma once
// What a chat's last run did, as the chat list shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/MessageStatus.h"

namespace velto::kit {

struct LastRun {
    struct Step {
        std::string id;
        std::string title;

        static Step read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Step&) const = default;
    };

    std::string runId;
    MessageStatus status = MessageStatus::done();
    // Without an end time, toJson leaves the key out.
    std::optional<platform::Date> endedAt;
    std::vector<std::string> files;
    // Can differ from files.size(), since make keeps a given count unchecked; use this for the
    // total.
    int64_t fileCount = 0;
    int64_t commands = 0;
    std::vector<Step> stepsDone;
    std::optional<std::string> problem;

    // Without a count, the count is the number of files.
    static LastRun make(std::string runId, MessageStatus status, std::optional<platform::Date> endedAt,
                        std::vector<std::string> files, std::optional<int64_t> fileCount, int64_t commands,
                        std::vector<Step> stepsDone, std::optional<std::string> problem);

    static LastRun read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const LastRun&) const = default;
};

}  // namespace velto::kit
