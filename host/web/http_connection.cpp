// One HTTP connection of the page server (see http_connection.h). Every request needs the token and
// the page's own Host and Origin; the page's files come from its folder only.
#include "web/http_connection.h"

#include "web/beast.h"
#include "web/http_util.h"
#include "web/ws_connection.h"

#include <boost/beast/websocket/rfc6455.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace web {

namespace websocket = beast::websocket;

namespace {

// Serves requests one after another on a single socket: read() starts an asynchronous read,
// on_read() checks access and picks the answer, and send() writes it and calls read() again. Each
// pending operation holds a shared pointer to the connection, so the object lives as long as
// something is under way and its destructor then takes it off the hub. An upgrade to the WebSocket
// hands the socket over and ends the chain. The document download pauses it instead, until the
// host's reply arrives through the hub.
constexpr auto kHttpIdle = std::chrono::seconds(30);
// A longer body makes the read fail, and on_read() then drops the connection without an answer.
constexpr size_t kHttpBodyLimit = 16 * 1024; // the page never uploads anything

class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(std::shared_ptr<Hub> hub, tcp::socket&& socket) : hub_(std::move(hub)), stream_(std::move(socket)) {}

    // net::post never runs fn inside this call; it is queued on the stream's own executor.
    void post(std::function<void()> fn) override { net::post(stream_.get_executor(), std::move(fn)); }

    void close_soon() override {
        // Closing makes a pending read or write finish with an error. Its handler then returns
        // without starting another, which lets go of the connection.
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            beast::error_code ec;
            self->stream_.socket().close(ec);
        });
    }

    // Kept out of the constructor because weak_from_this() and shared_from_this() work only once a
    // shared_ptr owns the object.
    void run() {
        id_ = hub_->add_pending(weak_from_this());
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    ~HttpConnection() override { hub_->remove(id_); }

private:
    void read() {
        // A Beast parser takes one message only, so each request gets a new one. buffer_ is kept,
        // since it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(kHttpBodyLimit);
        stream_.expires_after(kHttpIdle);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        // The client closed cleanly between two requests: our sending side is closed in turn.
        if (ec == http::error::end_of_stream) {
            stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
            return;
        }
        // Timeouts, malformed requests and bodies over the limit end here. No new read is started,
        // so the last reference goes and the socket closes.
        if (ec) return;
        Request req = parser_->release();
        auto target = split_target(sv(req.target()));
        if (!target) return send(text_response(req, http::status::bad_request, "Requête invalide.\n"));
        // Checked before the upgrade, the method and the path, so a client without access learns
        // nothing about which paths exist.
        if (!allowed(req, *target)) return send(text_response(req, http::status::forbidden, "Accès refusé.\n"));
        // Told to the hub once per connection, at the first request that passes; later requests on
        // it are still checked by allowed().
        if (!admitted_) {
            admitted_ = true;
            hub_->admit(id_);
        }
        if (websocket::is_upgrade(req)) {
            if (target->path != "/ws") return send(text_response(req, http::status::not_found, "Introuvable.\n"));
            // The HTTP idle limit is lifted before the socket leaves this stream.
            stream_.expires_never();
            // The socket now belongs to the WebSocket side. Returning without a read leaves
            // nothing pending here, so this object goes away.
            start_websocket(hub_, stream_.release_socket(), std::move(req));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return send(text_response(req, http::status::method_not_allowed, "Méthode refusée.\n"));
        // req can be moved while target is still in use, because split_target() copied the path
        // and the query out of it.
        route(std::move(req), *target);
    }

    bool allowed(const Request& req, const Target& target) const {
        Credentials who;
        who.host = sv(req[http::field::host]);
        // A missing Origin must stay distinct from an empty one: access_allowed() skips the check
        // for the first and applies it to the second. The views in who point into req and last for
        // this call only.
        if (auto origin = req.find(http::field::origin); origin != req.end()) who.origin = sv(origin->value());
        who.query = target.query;
        who.cookies = sv(req[http::field::cookie]);
        return access_allowed(hub_->hosts, hub_->options.token, hub_->cookie_name(), who);
    }

    void route(Request req, const Target& target) {
        const std::string& path = target.path;
        if (path == "/document.svg") return document_svg(std::move(req));
        if (path == "/font/DejaVuSans.ttf") return send_file(req, hub_->fontFile, "font/ttf", true);
        if (path == "/font/DejaVuSans-Bold.ttf") return send_file(req, hub_->boldFontFile, "font/ttf", true);
        if (path.starts_with("/res/")) return resource(req, path);
        // An upgrade was dealt with in on_read(), so a request that gets here with this path is a
        // plain one.
        if (path == "/ws") return send(text_response(req, http::status::bad_request, "WebSocket attendu.\n"));
        auto file = static_file(hub_->clientRoot, path);
        if (!file) return send(text_response(req, http::status::not_found, "Introuvable.\n"));
        // Judged by the file found, not by the path asked for, so "/" counts as well:
        // static_file() turns it into index.html.
        bool index = file->filename() == "index.html";
        send_file(req, *file, mime_type(*file), false, index);
    }

    void resource(const Request& req, const std::string& path) {
        // /res/<kind>/<id>
        std::string_view rest = std::string_view(path).substr(5);
        // "/res/icon/128" leaves "icon/128", hence kind "icon" and idText "128". Without a second
        // slash idText is empty and is refused below.
        size_t slash = rest.find('/');
        std::string kind(rest.substr(0, slash));
        std::string_view idText = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        bool kindOk = kind == "picture" || kind == "icon" || kind == "cursor" || kind == "sound";
        // Digits only, and nine at most: the largest, 999999999, fits an int, so std::stoi below
        // cannot throw. A sign, a space or a further slash is refused.
        bool idOk =
            !idText.empty() && idText.size() <= 9 && idText.find_first_not_of("0123456789") == std::string_view::npos;
        if (!kindOk || !idOk) return send(text_response(req, http::status::not_found, "Ressource inconnue.\n"));
        auto file = hub_->session.resource_file(kind, std::stoi(std::string(idText)));
        if (!file) return send(text_response(req, http::status::not_found, "Ressource inconnue.\n"));
        send_file(req, *file, mime_type(*file), true);
    }

    void document_svg(Request req) {
        std::weak_ptr<HttpConnection> weak = weak_from_this();
        std::weak_ptr<Hub> hubWeak = hub_;
        auto shared = std::make_shared<Request>(std::move(req));
        // Held by the pending reply: the connection waits for the host thread, reading nothing.
        keepAlive_ = shared_from_this();
        hub_->session.post(
            "svg",
            [hubWeak, weak, shared](bool ok, std::string text) {
                auto hub = hubWeak.lock();
                if (!hub) return;
                hub->deliver(weak, [shared, ok, text = std::move(text)](HttpConnection& c) mutable {
                    // Takes back the reference the connection holds to itself, which would
                    // otherwise keep it alive for good. The local copy lasts until the end of this
                    // call, by which time send() has taken its own.
                    auto self = std::move(c.keepAlive_);
                    if (!ok) return c.send(c.text_response(*shared, http::status::conflict, text + "\n"));
                    http::response<http::string_body> res{http::status::ok, shared->version()};
                    c.common_headers(res);
                    res.set(http::field::content_type, "image/svg+xml");
                    // No name here: the page's link gives the document's own, which a name in this
                    // header would override.
                    res.set(http::field::content_disposition, "attachment");
                    res.keep_alive(shared->keep_alive());
                    if (shared->method() != http::verb::head) res.body() = std::move(text);
                    res.prepare_payload();
                    c.send(std::move(res));
                });
            },
            host::Source::Page);
    }

    // A template because text and file responses have different types. It comes first when a
    // response is built, so that a later set() can replace a value, as send_file() does with the
    // cache rule.
    template <class Response> void common_headers(Response& res) {
        res.set(http::field::server, "tetrax");
        res.set(http::field::cache_control, "no-store");
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Referrer-Policy", "no-referrer");
    }

    http::response<http::string_body> text_response(const Request& req, http::status status, std::string text) {
        http::response<http::string_body> res{status, req.version()};
        common_headers(res);
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.keep_alive(req.keep_alive());
        if (req.method() != http::verb::head) res.body() = std::move(text);
        // Works out the length from the body, so it must follow the body's assignment.
        res.prepare_payload();
        return res;
    }

    void send_file(const Request& req, const std::filesystem::path& file, std::string_view type, bool cacheable,
                   bool index = false) {
        beast::error_code ec;
        http::file_body::value_type body;
        body.open(file.c_str(), beast::file_mode::scan, ec);
        // Running out of file descriptors is a passing state: 503 tells the page to try again,
        // where 404 would say that the file does not exist.
        if (ec == beast::errc::too_many_files_open || ec == beast::errc::too_many_files_open_in_system)
            return send(text_response(req, http::status::service_unavailable, "Serveur saturé : réessayez.\n"));
        if (ec) return send(text_response(req, http::status::not_found, "Introuvable.\n"));
        // Read now, because the next statement moves the body away.
        const auto size = body.size();
        http::response<http::file_body> res{std::piecewise_construct, std::make_tuple(std::move(body)),
                                            std::make_tuple(http::status::ok, req.version())};
        common_headers(res);
        if (cacheable) res.set(http::field::cache_control, "private, max-age=3600");
        res.set(http::field::content_type, beast::string_view(type.data(), type.size()));
        if (index) {
            // The token arrives in the address once; the cookie (per port: cookies ignore ports)
            // carries it for the page's other requests and the WebSocket.
            res.set(http::field::set_cookie,
                    hub_->cookie_name() + "=" + hub_->options.token + "; Path=/; HttpOnly; SameSite=Strict");
            // allowed() has already matched this value against the hub's hosts, so no other text
            // gets into the policy.
            std::string host(req[http::field::host]);
            res.set("Content-Security-Policy",
                    "default-src 'self'; connect-src 'self' ws://" + host +
                        "; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self';"
                        " media-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
        }
        res.content_length(size);
        res.keep_alive(req.keep_alive());
        // The answer to HEAD carries the same fields as for GET, including the file's length, but
        // an empty body type, so the file's bytes are not written.
        if (req.method() == http::verb::head) {
            http::response<http::empty_body> head{res.result(), res.version()};
            for (const auto& field : res.base()) head.set(field.name_string(), field.value());
            head.keep_alive(req.keep_alive());
            return send(std::move(head));
        }
        send(std::move(res));
    }

    template <class Body> void send(http::response<Body>&& response) {
        // async_write() only refers to the message, so it has to outlive this call; the handler's
        // copy of the pointer keeps it until the write is done.
        auto res = std::make_shared<http::response<Body>>(std::move(response));
        // True when the end of the response is marked by closing, as when the client did not ask
        // to keep the connection.
        bool close = res->need_eof();
        http::async_write(stream_, *res, [self = shared_from_this(), res, close](beast::error_code ec, size_t) {
            if (ec) return;
            if (close) {
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
                return;
            }
            // The next request is read only after this answer is written, so answers leave in the
            // order of the requests.
            self->read();
        });
    }

    std::shared_ptr<Hub> hub_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    // Set only while document_svg() waits for the host: no read or write is pending then, so
    // nothing else would hold the connection.
    std::shared_ptr<HttpConnection> keepAlive_;
    uint64_t id_ = 0;
    bool admitted_ = false; // showed the token once
};

} // namespace

void start_http(std::shared_ptr<Hub> hub, tcp::socket&& socket) {
    // The temporary pointer ends with this line; the handler queued by run() has taken its own by
    // then.
    std::make_shared<HttpConnection>(std::move(hub), std::move(socket))->run();
}

} // namespace web
