#pragma once
// Plain http exchanges on a socket of their own: HTTP/1.1, one connection per exchange, replies read with
// a length, chunked or to the end. The hub is reached this way on this machine and the local network,
// with no TLS stack loaded.

#include <string_view>
#include <vector>

#include "Platform/net/HttpExchange.h"

namespace velto::platform {

http::Outcome plainHttpExchange(const HttpSession::Options& options, HttpSession::Exchange& exchange,
                                const HttpRequest& request, http::Transfer& transfer, bool streaming);

// Reads one reply from bytes that arrive in these pieces, as an exchange reads it off its socket.
http::Outcome readPlainReply(const std::vector<std::string_view>& pieces, http::Transfer& transfer);

}  // namespace velto::platform
