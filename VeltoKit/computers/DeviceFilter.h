#pragma once
// The filters of a computer's list of things, how a background thing runs, and whether a thing runs.

#include <array>
#include <optional>
#include <string_view>

#include "VeltoKit/computers/DeviceTile.h"
#include "VeltoKit/status/Check.h"

namespace velto::kit {

enum class DeviceFilter { all, on, off, notWorking, running };
inline constexpr std::array<DeviceFilter, 5> allDeviceFilters{DeviceFilter::all, DeviceFilter::on, DeviceFilter::off,
                                                               DeviceFilter::notWorking, DeviceFilter::running};
// Also its id.
std::string_view rawValue(DeviceFilter filter);
std::optional<DeviceFilter> deviceFilterFromRaw(std::string_view text);
std::string_view title(DeviceFilter filter);
// `running` looks only at the flag, on, off and not working only at the light.
bool matches(DeviceFilter filter, ItemLight light, bool running);

enum class BackgroundTag { keepsRunning, runsOnSchedule };
std::string_view rawValue(BackgroundTag tag);
std::optional<BackgroundTag> backgroundTagFromRaw(std::string_view text);
std::string_view words(BackgroundTag tag);

// Only for background things, services and legacy tasks that are here and ok.
std::optional<BackgroundTag> backgroundTag(const status::Check& check);
// `open`: whether the app is open, as the caller knows it (tools and login items only).
bool isRunning(const status::Check& check, std::optional<bool> open);

}  // namespace velto::kit
