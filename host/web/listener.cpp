// The page server's accept loop (see listener.h).
#include "web/listener.h"

#include "web/http_connection.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <cerrno>
#include <chrono>

namespace web {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// How long accepting pauses when the process or the system is out of descriptors (or memory for
// them). Accepting again at once would fail again at once: the loop would spin on a full CPU.
constexpr auto kOutOfDescriptorsPause = std::chrono::milliseconds(50);

bool out_of_descriptors(const boost::system::error_code& ec) {
    return ec == net::error::no_descriptors || ec.value() == ENFILE || ec == net::error::no_buffer_space ||
           ec == net::error::no_memory;
}

} // namespace

Listener::Listener(net::io_context& ioc, std::shared_ptr<Hub> hub, tcp::acceptor&& acceptor)
    : ioc_(ioc), hub_(std::move(hub)), strand_(net::make_strand(ioc)), acceptor_(std::move(acceptor)), pause_(strand_) {
}

void Listener::start() {
    net::post(strand_, [self = shared_from_this()] { self->accept(); });
}

void Listener::stop() {
    net::post(strand_, [self = shared_from_this()] {
        boost::system::error_code ec;
        self->acceptor_.close(ec);
        self->pause_.cancel();
    });
}

void Listener::accept() {
    auto done = [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
        if (out_of_descriptors(ec)) {
            // Whoever has not shown the token makes room; the page's own connections stay.
            self->hub_->close_oldest_pending();
            self->pause_.expires_after(kOutOfDescriptorsPause);
            self->pause_.async_wait([self](boost::system::error_code e) {
                if (!e && self->acceptor_.is_open()) self->accept();
            });
            return;
        }
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            start_http(self->hub_, std::move(socket));
        }
        self->accept();
    };
    acceptor_.async_accept(net::make_strand(ioc_), net::bind_executor(strand_, std::move(done)));
}

} // namespace web
