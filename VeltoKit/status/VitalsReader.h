#pragma once
// Reads one device's vitals straight from it, without the hub client, its routes or retries. Devices
// answer plain HTTP on the home network, so over an "http" address the bearer key travels in clear;
// it goes only to the given address (redirects aren't followed) and into no log line or error.

#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "Platform/net/HttpSession.h"
#include "Platform/net/Url.h"
#include "VeltoKit/status/Vitals.h"

namespace velto::kit {

class VitalsReader {
public:
    static constexpr platform::Duration timeLimit{3};
    // A vitals body is a few numbers; longer ones are cut off rather than held.
    static constexpr std::size_t maxBody = 64 * 1024;

    // The process's session for device reads, its bodies bounded by maxBody.
    static std::shared_ptr<platform::HttpSession> deviceSession();

    VitalsReader(platform::Url address, std::optional<std::string> key,
                 std::shared_ptr<platform::HttpSession> session = deviceSession(),
                 platform::Duration timeout = timeLimit)
        : address(std::move(address)), key(std::move(key)), session(std::move(session)), timeout_(timeout) {}

    platform::Url address;
    std::optional<std::string> key;
    std::shared_ptr<platform::HttpSession> session;

    // A GET of "api/vitals" under the address; none for any failure, any status but 200 or a body that
    // doesn't read.
    asio::awaitable<std::optional<Vitals>> read() const;

private:
    platform::Duration timeout_;
};

}  // namespace velto::kit
