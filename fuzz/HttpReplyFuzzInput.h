#pragma once
// How a fuzz input drives the plain http reply reader, shared by the fuzz target and the test that replays
// the inputs it found. The first byte picks how the reply is read (HEAD or not, streamed or whole, a
// reader that stops early) and how finely the rest arrives; the rest is the reply.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/net/PlainHttp.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runHttpReplyInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::platform;
    if (size == 0) return {};
    const std::uint8_t mode = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t step = (mode >> 3) + 1u;
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += step) pieces.push_back(bytes.substr(at, step));

    const bool headOnly = mode & 1, streaming = mode & 2, stopsEarly = mode & 4;
    http::Transfer t;
    t.maxBody = 64;
    t.headOnly = headOnly;
    int heads = 0;
    std::size_t streamed = 0;
    bool bodyBeforeHead = false;
    HttpSession::HeadHandler onHead = [&](const HttpResponse&) { return ++heads > 0; };
    HttpSession::DataHandler onData = [&](std::string_view piece) {
        if (heads == 0) bodyBeforeHead = true;
        streamed += piece.size();
        return !stopsEarly || streamed < 16;
    };
    if (streaming) {
        t.onHead = &onHead;
        t.onData = &onData;
    }
    auto r = readPlainReply(pieces, t);
    if (heads > 1) return "the head was heard twice";
    if (bodyBeforeHead) return "body bytes before the head";
    if (t.body.size() > t.maxBody) return "a body past its bound";
    if (!r) {
        if (r.error().code == TransportCode::cancelled && !(streaming && stopsEarly)) return "cancelled with nobody asking";
        return {};
    }
    const int status = r.value().status;
    if (status < 100 || status > 999) return "a status that isn't three digits";
    if (streaming && heads != 1) return "a streamed reply whose head wasn't heard";
    const bool noBody = headOnly || status < 200 || status == 204 || status == 304;
    if (noBody && (streamed > 0 || !t.body.empty())) return "a body where none may be";
    if (!streaming && !noBody && !r.value().header("Transfer-Encoding")) {
        if (auto length = r.value().header("Content-Length")) {
            std::size_t n = 0;
            auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), n);
            if (error == std::errc() && end == length->data() + length->size() && t.body.size() != n)
                return "a counted body of another length";
        }
    }
    return {};
}

}  // namespace velto::fuzz
