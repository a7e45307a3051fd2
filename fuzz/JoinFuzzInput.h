#pragma once
// How a fuzz input drives the readers of join links, typed codes and addresses, pasted pairing links,
// device names and stored restart attempts, shared by the fuzz target and the test that replays the
// inputs it found. The same bytes are read every way.

#include <cstddef>
#include <cstdint>
#include <string>

#include "VeltoKit/discovery/HubJoin.h"
#include "VeltoKit/discovery/HubKeyShape.h"
#include "VeltoKit/discovery/HubPairing.h"
#include "VeltoKit/discovery/JoinCode.h"
#include "VeltoKit/discovery/JoinLink.h"
#include "VeltoKit/discovery/NewerBuild.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runJoinInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::kit;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto isCode = [](const std::string& code) {
        return code.size() == 9 && code[4] == '-' && JoinCode::tidy(code) == code;
    };

    if (auto code = JoinCode::tidy(bytes); code && !isCode(*code)) return "tidy: not a tidy code";
    const std::string shown = JoinCode::shown(bytes);
    if (shown.size() > 9 || shown.find_first_not_of(std::string(JoinCode::letters) + "-") != std::string::npos)
        return "shown: more than a code";
    if (auto address = JoinCode::address(bytes)) {
        if (address->scheme() != "http" && address->scheme() != "https") return "address: not http(s)";
        if (!address->path().empty() || address->query() || address->hasUser()) return "address: more than an origin";
    }
    if (auto link = JoinLink::parse(bytes)) {
        if (!isCode(link->code)) return "link: a code that isn't tidy";
        if (link->addresses.empty()) return "link: no address";
    }
    if (auto pasted = HubPairing::Pasted::read(bytes)) {
        if (pasted->code.empty()) return "pasted: an empty code";
        if (HubPairing::origin(pasted->address) != pasted->address) return "pasted: the address isn't its own origin";
    }
    const std::string name = HubJoin::deviceName(bytes, "iPhone");
    if (name.empty() || name.size() > 48) return "deviceName: empty or too long";
    if (HubKeyShape::isKey(bytes) && bytes.size() > 512) return "isKey: a key past 512 characters";
    if (HubKeyShape::isOrigin(bytes) && bytes.size() > 300) return "isOrigin: an origin past 300 characters";
    if (auto parts = NewerBuild::parts(bytes); parts && (parts->empty() || parts->size() > 4)) return "parts: the wrong count";
    if (auto attempt = RestartAttempt::fromStored(bytes)) {
        auto stored = attempt->stored();
        if (!stored) return "restart attempt: read but can't be stored";
        auto back = RestartAttempt::fromStored(*stored);
        if (!back || back->build != attempt->build || back->stored() != stored) return "restart attempt: doesn't read back";
    }
    return {};
}

}  // namespace velto::fuzz
