// The drawing page's server over Boost.Beast on a loopback address: its threads, start and stop (see
// server.h). The parts: listener.cpp accepts, http_connection.cpp and ws_connection.cpp serve one
// connection each, hub.cpp is what they share, http_util.cpp decides on plain text. Server threads
// never touch host state: they post input lines to the session and forward the snapshots it publishes.
#include "web/server.h"

#include "text/metrics.h"
#include "web/http_util.h"
#include "web/hub.h"
#include "web/listener.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace web {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr int kServerThreads = 2;

} // namespace

struct Server::Impl {
    std::shared_ptr<Hub> hub;
    net::io_context ioc{kServerThreads};
    std::optional<tcp::acceptor> acceptor; // bound by start(), then handed to the listener
    std::shared_ptr<Listener> listener;
    std::vector<std::thread> threads;
    int subscription = -1;
    bool started = false;
    std::string urlHost;

    Impl(ServerOptions options, host::SessionPort& session) : hub(std::make_shared<Hub>(std::move(options), session)) {
        if (hub->options.token.empty()) hub->options.token = random_token();
    }
};

Server::Server(ServerOptions options, host::SessionPort& session)
    : impl_(std::make_unique<Impl>(std::move(options), session)) {}

Server::~Server() { stop(); }

void Server::start() {
    if (impl_->started) return;
    Hub& hub = *impl_->hub;

    std::string addressText = hub.options.address == "localhost" ? "127.0.0.1" : hub.options.address;
    boost::system::error_code ec;
    auto address = net::ip::make_address(addressText, ec);
    if (ec || !is_loopback_address(addressText))
        throw std::runtime_error("adresse refusée : « " + hub.options.address +
                                 " » n'est pas une adresse de bouclage (127.0.0.1, ::1)");

    std::error_code fsError;
    hub.clientRoot = std::filesystem::canonical(hub.options.clientDir, fsError);
    if (fsError) throw std::runtime_error("dossier de la page introuvable : " + hub.options.clientDir.string());
    // The faces the host measures labels with, so that the page draws them at the same widths.
    hub.fontFile = host::TextMetrics::default_font_file();
    hub.boldFontFile = host::TextMetrics::bold_font_file(hub.fontFile);

    // The fixed port first; when it is taken, any free one (reported by port() and url()).
    auto bind = [&](uint16_t port) -> bool {
        boost::system::error_code e;
        tcp::acceptor acc(impl_->ioc);
        tcp::endpoint endpoint(address, port);
        acc.open(endpoint.protocol(), e);
        if (!e) acc.set_option(net::socket_base::reuse_address(true), e);
        if (!e) acc.bind(endpoint, e);
        if (!e) acc.listen(net::socket_base::max_listen_connections, e);
        if (e) return false;
        impl_->acceptor.emplace(std::move(acc));
        return true;
    };
    if (!(hub.options.port != 0 && bind(hub.options.port)) && !bind(0))
        throw std::runtime_error("impossible d'ouvrir un port sur " + addressText);
    hub.port = impl_->acceptor->local_endpoint().port();

    std::string hostText = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    impl_->urlHost = hostText + ":" + std::to_string(hub.port);
    hub.hosts = {impl_->urlHost, "localhost:" + std::to_string(hub.port)};
    if (address.is_v4() && address.to_string() != "127.0.0.1")
        hub.hosts.push_back("127.0.0.1:" + std::to_string(hub.port));

    std::weak_ptr<Hub> weak = impl_->hub;
    // Called on the host thread right after the publication: its delta is still the latest.
    impl_->subscription = hub.session.subscribe([weak](std::shared_ptr<const std::string> snapshot, uint64_t seq) {
        if (auto h = weak.lock()) h->broadcast(std::move(snapshot), seq, h->session.delta(seq));
    });

    impl_->listener = std::make_shared<Listener>(impl_->ioc, impl_->hub, std::move(*impl_->acceptor));
    impl_->acceptor.reset();
    impl_->listener->start();
    for (int i = 0; i < kServerThreads; ++i) impl_->threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->started = true;
}

uint16_t Server::port() const { return impl_->hub->port; }

std::string Server::url() const { return "http://" + impl_->urlHost + "/?token=" + impl_->hub->options.token; }

void Server::stop() {
    if (!impl_->started) return;
    impl_->started = false;
    Hub& hub = *impl_->hub;
    hub.session.unsubscribe(impl_->subscription);

    std::vector<std::shared_ptr<Connection>> open = hub.stop();
    impl_->listener->stop();
    for (auto& c : open) c->close_soon();
    open.clear();
    // Closed sockets finish their handlers quickly; whatever still waits after that is abandoned.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!impl_->ioc.stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    impl_->ioc.stop();
    for (auto& t : impl_->threads) t.join();
    impl_->threads.clear();
    impl_->listener.reset();
}

} // namespace web
