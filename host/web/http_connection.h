// One HTTP connection of the page server: the page's files, its resources, the document download,
// and the hand-over of an accepted WebSocket upgrade.
#pragma once

#include "web/hub.h"

#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace web {

// Serves requests on `socket` until the client leaves, goes idle or upgrades to the WebSocket.
void start_http(std::shared_ptr<Hub> hub, boost::asio::ip::tcp::socket&& socket);

} // namespace web
