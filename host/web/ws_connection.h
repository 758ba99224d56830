// One tab's WebSocket: input lines up, replies and snapshots down.
#pragma once

#include "web/beast.h"

#include <memory>

namespace web {

struct Hub;

// Completes the handshake of `req` (already checked for the token, Host and Origin) on `socket`.
void start_websocket(std::shared_ptr<Hub> hub, tcp::socket&& socket, Request req);

} // namespace web
