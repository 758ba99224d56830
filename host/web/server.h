// The drawing page's server: HTTP for the page and its resources, one WebSocket per tab for input
// lines up and snapshots down. Beast and Asio stay in the files of host/web; this header stays light.
#pragma once

#include "session/session_port.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace web {

struct ServerOptions {
    std::string address = "127.0.0.1"; // loopback only: anything else is refused by start()
    uint16_t port = 8421;              // taken: a free port is chosen instead (see port())
    std::string token;                 // empty: 32 random hex characters
    std::filesystem::path clientDir;   // the page's files; nothing outside it is ever served
    size_t maxMessageBytes = 65536;    // larger WebSocket messages are refused, the tab goes on
    // Connections that have not shown the token yet: past this many, the oldest is closed. Room for
    // a few hundred tabs opening at once; far below the usual limit of descriptors.
    size_t maxPendingConnections = 256;
    // What may wait for one tab: its replies and messages not yet written, and its lines not yet
    // answered. A tab past it is closed (it reads nothing); its lines wait to be read meanwhile.
    size_t maxWaitingBytes = 1024 * 1024;
};

class Server {
public:
    Server(ServerOptions options, host::SessionPort& session);
    ~Server(); // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts the server threads. Throws std::runtime_error (French text) when the address
    // is not a loopback address or nothing can be bound.
    void start();
    uint16_t port() const;
    std::string url() const; // http://ADDRESS:PORT/?token=TOKEN
    // Closes every connection and joins the threads; no session callback reaches the server after.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace web
