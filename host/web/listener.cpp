// The page server's accept loop (see listener.h).
#include "web/listener.h"

#include "web/http_connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

namespace web {

namespace net = boost::asio;
using tcp = net::ip::tcp;

Listener::Listener(net::io_context& ioc, std::shared_ptr<Hub> hub, tcp::acceptor&& acceptor)
    : ioc_(ioc), hub_(std::move(hub)), acceptor_(std::move(acceptor))
{
}

void Listener::start() { accept(); }

void Listener::stop()
{
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ec;
        self->acceptor_.close(ec);
    });
}

void Listener::accept()
{
    acceptor_.async_accept(net::make_strand(ioc_), [self = shared_from_this()](boost::system::error_code ec,
                                                                               tcp::socket socket) {
        if (ec == net::error::operation_aborted || !self->acceptor_.is_open())
            return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            start_http(self->hub_, std::move(socket));
        }
        self->accept();
    });
}

} // namespace web
