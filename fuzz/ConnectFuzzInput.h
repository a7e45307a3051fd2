#pragma once
// How a fuzz input drives the readers of the connect folder's files, shared by the fuzz target and the
// test that replays the inputs it found: the same bytes are read as "state.json", "usage.json" and
// "setup.json". The usage rows and the menu-bar percent are worded from what reads, and a setup record
// that reads is written out and read back, which must give the same record and the same written form.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/connect/ConnectUsage.h"
#include "VeltoConnect/home/SetupProgress.h"
#include "VeltoConnect/panel/UsageRows.h"
#include "VeltoKit/devices/ThisComputer.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runConnectInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    auto reading = connect::Reading::fromBytes(bytes);
    if ((reading.stateIfAny() != nullptr) != connect::ConnectState::decode(bytes).ok())
        return "state.json: the reading and the record disagree";
    if (reading.isNoFile()) return "state.json: bytes read as no file";
    if (auto name = kit::ThisComputer::machineIn(bytes); name && name->empty()) return "state.json: an empty machine name";

    if (auto usage = connect::UsageFile::decode(bytes)) {
        static const platform::Date now = platform::Date::fromUnix(1741082400);
        static const std::unique_ptr<icu::Calendar> calendar = [] {
            UErrorCode status = U_ZERO_ERROR;
            return std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone("Europe/Berlin"),
                                                            icu::Locale("en_US"), status);
        }();
        const std::optional<connect::UsageFile> file = usage.value();
        auto rows = connect::usageRows(file, now, *calendar, icu::Locale("en_US"));
        if (rows.size() != file->accounts.size()) return "usage.json: not one row per account";
        for (const auto& row : rows)
            for (const auto& line : row.lines)
                if (line.fraction && !(*line.fraction >= 0 && *line.fraction <= 1)) return "usage.json: a bar outside 0 to 1";
        if (auto percent = connect::menuBarPercent(file, now); percent && (percent->empty() || percent->back() != '%'))
            return "usage.json: a menu-bar percent without its sign";
    }

    if (auto setup = connect::SetupProgress::decode(bytes)) {
        const std::string once = setup->encoded();
        auto back = connect::SetupProgress::decode(once);
        if (!back) return "setup.json: a written record didn't read back: " + back.error().message();
        if (!(back.value() == setup.value())) return "setup.json: a written record changed when read back";
        if (back->encoded() != once) return "setup.json: the written form changed when read back";
    }
    return {};
}

}  // namespace velto::fuzz
