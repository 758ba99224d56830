// The page server's accept loop on its loopback address: each accepted socket becomes an HTTP
// connection. Out of descriptors, it makes room and waits a little instead of trying again at once.
#pragma once

#include "web/hub.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <memory>

namespace web {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(boost::asio::io_context& ioc, std::shared_ptr<Hub> hub, boost::asio::ip::tcp::acceptor&& acceptor);

    void start();
    // Closes the acceptor; from any thread.
    void stop();

private:
    void accept();

    boost::asio::io_context& ioc_;
    std::shared_ptr<Hub> hub_;
    // The acceptor, its pause and stop() run on one strand.
    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
};

} // namespace web
