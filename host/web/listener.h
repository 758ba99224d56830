// The page server's accept loop on its loopback address: each accepted socket becomes an HTTP
// connection.
#pragma once

#include "web/hub.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace web {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(boost::asio::io_context& ioc, std::shared_ptr<Hub> hub, boost::asio::ip::tcp::acceptor&& acceptor);

    void start();
    // Closes the acceptor, on its own strand.
    void stop();

private:
    void accept();

    boost::asio::io_context& ioc_;
    std::shared_ptr<Hub> hub_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

} // namespace web
