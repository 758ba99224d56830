// What the page server's connections share with each other and with the session's callbacks: the
// options, the session, the accepted Host values and the table of open connections. No Asio here:
// a connection is seen through the small interface below.
#pragma once

#include "session/session_port.h"
#include "web/server.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace web {

// A connection as the hub sees it. Both members may be called from any thread.
class Connection {
public:
    virtual ~Connection() = default;
    // Runs fn on the connection's own executor.
    virtual void post(std::function<void()> fn) = 0;
    // Closes the socket, on the connection's own executor.
    virtual void close_soon() = 0;
};

// A tab's WebSocket: it receives the session's publications.
class Subscriber : public Connection {
public:
    // On the connection's executor.
    virtual void push_snapshot(std::shared_ptr<const std::string> snapshot, uint64_t seq,
                               std::shared_ptr<const host::SnapshotDelta> delta) = 0;
    // The number of tabs open on the session may have changed (Hub::tab_count() says it now); on
    // the connection's executor.
    virtual void tabs_changed() = 0;
};

// Session callbacks (replies, publications) arrive on the host thread; once the hub is stopped they
// are dropped, so nothing is posted to an io_context that is going away.
struct Hub {
    ServerOptions options;
    host::SessionPort& session;
    std::filesystem::path clientRoot; // canonical
    std::filesystem::path fontFile, boldFontFile;
    uint16_t port = 0;
    std::vector<std::string> hosts; // acceptable Host header values ("127.0.0.1:8421", ...)

    Hub(ServerOptions o, host::SessionPort& s) : options(std::move(o)), session(s) {}

    std::string cookie_name() const { return "tetrax_token_" + std::to_string(port); }

    // A connection that has not shown the token yet: past options.maxPendingConnections of them,
    // the oldest is closed.
    uint64_t add_pending(std::weak_ptr<Connection> c);
    // The connection showed the token.
    void admit(uint64_t id);
    uint64_t add_subscriber(std::weak_ptr<Subscriber> s);
    // The subscriber's handshake is done: it counts as a tab open on the session until remove(id).
    // Every tab hears of each change of the count.
    void tab_opened(uint64_t id);
    size_t tab_count();
    void remove(uint64_t id);
    // Closes the oldest connection without the token, to make room; false when there is none.
    bool close_oldest_pending();

    // Runs fn(connection) on the connection's executor unless the server stopped; from any thread.
    template <class Conn, class Fn> void deliver(const std::weak_ptr<Conn>& weak, Fn&& fn) {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        if (auto conn = weak.lock()) conn->post([conn, fn = std::forward<Fn>(fn)]() mutable { fn(*conn); });
    }

    void broadcast(std::shared_ptr<const std::string> snapshot, uint64_t seq,
                   std::shared_ptr<const host::SnapshotDelta> delta);

    // Stops every delivery and returns the connections still open, for closing.
    std::vector<std::shared_ptr<Connection>> stop();

private:
    std::mutex mutex_;
    bool stopped_ = false;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::weak_ptr<Connection>> connections_;
    std::map<uint64_t, std::weak_ptr<Subscriber>> subscribers_;
    std::map<uint64_t, std::weak_ptr<Connection>> pending_; // by id: the oldest first
    std::set<uint64_t> tabs_;                               // subscribers past their handshake

    void announce_tabs(); // mutex_ held

    std::shared_ptr<Connection> take_oldest_pending(); // mutex_ held, pending_ not empty
};

} // namespace web
