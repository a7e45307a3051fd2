#pragma once
// The small choices the status records share: the checked state of a computer, check or change; whether
// a computer can do something; whether a check or add-on is new, gone or here; who made a background job.

#include <initializer_list>
#include <optional>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit::status {

enum class HubState { ok, down, off, resting, unknown };
enum class Proof { yes, no, unknown };
enum class Presence { new_, gone, here };
enum class JobFrom { you, app, system, macos };

constexpr std::string_view rawValue(HubState s) {
    switch (s) {
    case HubState::ok: return "ok";
    case HubState::down: return "down";
    case HubState::off: return "off";
    case HubState::resting: return "resting";
    case HubState::unknown: return "unknown";
    }
    return "unknown";
}
constexpr std::string_view rawValue(Proof p) {
    switch (p) {
    case Proof::yes: return "yes";
    case Proof::no: return "no";
    case Proof::unknown: return "unknown";
    }
    return "unknown";
}
constexpr std::string_view rawValue(Presence p) {
    switch (p) {
    case Presence::new_: return "new";
    case Presence::gone: return "gone";
    case Presence::here: return "here";
    }
    return "here";
}
constexpr std::string_view rawValue(JobFrom f) {
    switch (f) {
    case JobFrom::you: return "you";
    case JobFrom::app: return "app";
    case JobFrom::system: return "system";
    case JobFrom::macos: return "macos";
    }
    return "you";
}

// Exact match of a wire word (letter case counts), else none.
template <class E>
constexpr std::optional<E> statusChoiceFromRaw(std::string_view text, std::initializer_list<E> cases) {
    for (E e : cases)
        if (rawValue(e) == text) return e;
    return std::nullopt;
}
constexpr std::optional<HubState> hubStateFromRaw(std::string_view text) {
    return statusChoiceFromRaw(text, {HubState::ok, HubState::down, HubState::off, HubState::resting, HubState::unknown});
}
constexpr std::optional<Proof> proofFromRaw(std::string_view text) {
    return statusChoiceFromRaw(text, {Proof::yes, Proof::no, Proof::unknown});
}
constexpr std::optional<Presence> presenceFromRaw(std::string_view text) {
    return statusChoiceFromRaw(text, {Presence::new_, Presence::gone, Presence::here});
}
constexpr std::optional<JobFrom> jobFromFromRaw(std::string_view text) {
    return statusChoiceFromRaw(text, {JobFrom::you, JobFrom::app, JobFrom::system, JobFrom::macos});
}

}  // namespace velto::kit::status

namespace velto::platform::json {
// A text: an unknown word gives unknown; a value that isn't text fails.
template <>
struct Decode<kit::status::HubState> {
    static kit::status::HubState read(const Val& v);
};
template <>
struct Decode<kit::status::Proof> {
    static kit::status::Proof read(const Val& v);
};
// A text that is one of the words; anything else fails.
template <>
struct Decode<kit::status::Presence> {
    static kit::status::Presence read(const Val& v);
};
template <>
struct Decode<kit::status::JobFrom> {
    static kit::status::JobFrom read(const Val& v);
};
}  // namespace velto::platform::json
