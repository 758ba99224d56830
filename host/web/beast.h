// The Beast and Asio names that the server's connection files share. Heavy to compile: included by
// the HTTP and WebSocket connection files only.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <string_view>

namespace web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Beast of this Boost has its own string_view.
inline std::string_view sv(beast::string_view s) { return {s.data(), s.size()}; }

using Request = http::request<http::string_body>;

} // namespace web
