#pragma once
// Replies a claim's test sender gives back in place of the hub's.

#include <string>
#include <utility>

#include "Platform/foundation/Result.h"
#include "Platform/net/HttpSession.h"

namespace velto::kit::test_replies {

using Sent = platform::Result<platform::HttpReply, platform::TransportError>;

inline Sent answer(int status, std::string body) {
    platform::HttpReply reply;
    reply.response.status = status;
    reply.body = std::move(body);
    return reply;
}

inline Sent failed(platform::TransportCode code, std::string detail = "failed") {
    return platform::TransportError{code, std::move(detail)};
}

}  // namespace velto::kit::test_replies
