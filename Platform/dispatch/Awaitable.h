#pragma once
// asio's coroutine type, named without asio's headers (they cost a second and more in every file that
// includes them): a header that only declares coroutines takes this. A file that defines, calls or
// awaits one includes <asio/awaitable.hpp> itself, which gives the same type.

namespace asio {
class any_io_executor;
template <typename T, typename Executor>
class awaitable;
}  // namespace asio

namespace velto::platform {

template <typename T>
using Awaitable = asio::awaitable<T, asio::any_io_executor>;

}  // namespace velto::platform
