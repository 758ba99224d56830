// HTTP and WebSocket server of the drawing page, over Boost.Beast on a loopback address.
// Server threads never touch host state: they post input lines to the session and forward the
// snapshots it publishes.
//
// [SECTION] helpers: tokens, MIME types, targets, paths
// [SECTION] shared state between the server threads and the session's callbacks
// [SECTION] WebSocket connection
// [SECTION] HTTP connection
// [SECTION] Server

#include "web/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using json = nlohmann::json;

namespace {

// ----------------------------------------------------------------------------------------------
// [SECTION] helpers: tokens, MIME types, targets, paths

constexpr std::string_view kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kServerThreads = 2;
constexpr auto kHttpIdle = std::chrono::seconds(30);
constexpr size_t kHttpBodyLimit = 16 * 1024; // the page never uploads anything

// Beast of this Boost has its own string_view.
std::string_view sv(beast::string_view s) { return {s.data(), s.size()}; }

std::string random_token()
{
    std::random_device rd;
    static constexpr char hex[] = "0123456789abcdef";
    std::string token;
    while (token.size() < 32) {
        uint32_t word = rd();
        for (int i = 0; i < 8 && token.size() < 32; ++i, word >>= 4)
            token.push_back(hex[word & 15]);
    }
    return token;
}

// The comparison takes as long whatever the position of the first difference.
bool same_secret(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string_view mime_type(const std::filesystem::path& file)
{
    const std::string ext = file.extension().string();
    static const std::map<std::string, std::string_view, std::less<>> types = {
        {".html", "text/html; charset=utf-8"},     {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},                  {".png", "image/png"},
        {".wav", "audio/wav"},                      {".ttf", "font/ttf"},
        {".json", "application/json"},              {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    auto it = types.find(ext);
    return it == types.end() ? std::string_view("application/octet-stream") : it->second;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; nullopt for a malformed escape or a NUL byte, which no file name holds.
std::optional<std::string> percent_decode(std::string_view s, bool plusIsSpace)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size())
                return std::nullopt;
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        if (c == '\0')
            return std::nullopt;
        out.push_back(c);
    }
    return out;
}

struct Target {
    std::string path;  // decoded
    std::string query; // raw
};

std::optional<Target> split_target(std::string_view target)
{
    if (target.empty() || target.front() != '/')
        return std::nullopt;
    size_t q = target.find('?');
    auto path = percent_decode(target.substr(0, q), false);
    if (!path)
        return std::nullopt;
    Target t;
    t.path = std::move(*path);
    if (q != std::string_view::npos)
        t.query = std::string(target.substr(q + 1));
    return t;
}

std::optional<std::string> query_param(std::string_view query, std::string_view name)
{
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return percent_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::optional<std::string> cookie_value(std::string_view header, std::string_view name)
{
    while (!header.empty()) {
        size_t semi = header.find(';');
        std::string_view part = header.substr(0, semi);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        size_t eq = part.find('=');
        if (eq != std::string_view::npos && part.substr(0, eq) == name)
            return std::string(part.substr(eq + 1));
        if (semi == std::string_view::npos)
            break;
        header.remove_prefix(semi + 1);
    }
    return std::nullopt;
}

// True when `file` lies inside `root` (both canonical): compared by path elements, so that
// "/srv/web-other" is not taken for a child of "/srv/web".
bool inside(const std::filesystem::path& root, const std::filesystem::path& file)
{
    auto r = root.begin(), f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f)
            return false;
    }
    return f != file.end();
}

// A static file of the page: relative, no parent steps, and after resolving links still under the
// page's folder; a regular file only (no listing of folders).
std::optional<std::filesystem::path> static_file(const std::filesystem::path& root, const std::string& path)
{
    namespace fs = std::filesystem;
    std::string rel = path.substr(1);
    if (rel.empty())
        rel = "index.html";
    if (rel.find('\\') != std::string::npos)
        return std::nullopt;
    fs::path relPath(rel);
    if (relPath.is_absolute())
        return std::nullopt;
    for (const auto& part : relPath)
        if (part == "..")
            return std::nullopt;
    std::error_code ec;
    fs::path file = fs::canonical(root / relPath, ec);
    if (ec || !inside(root, file) || !fs::is_regular_file(file, ec))
        return std::nullopt;
    return file;
}

// ----------------------------------------------------------------------------------------------
// [SECTION] shared state between the server threads and the session's callbacks

class Connection {
public:
    virtual ~Connection() = default;
    virtual void close_now() = 0; // on the connection's own executor
};

class WsConnection;

// What every connection and every session callback shares. Session callbacks (replies,
// publications) arrive on the host thread; once `stopped` is set they are dropped, so nothing is
// posted to an io_context that is going away.
struct Hub {
    ServerOptions options;
    host::SessionPort& session;
    std::filesystem::path clientRoot; // canonical
    std::filesystem::path fontFile;
    uint16_t port = 0;
    std::vector<std::string> hosts; // acceptable Host header values ("127.0.0.1:8421", ...)

    std::mutex mutex;
    bool stopped = false;
    uint64_t nextId = 1;
    std::map<uint64_t, std::weak_ptr<Connection>> connections;
    std::map<uint64_t, std::weak_ptr<WsConnection>> sockets;

    Hub(ServerOptions o, host::SessionPort& s) : options(std::move(o)), session(s) {}

    std::string cookie_name() const { return "tetrax_token_" + std::to_string(port); }

    uint64_t add(std::weak_ptr<Connection> c)
    {
        std::lock_guard lock(mutex);
        uint64_t id = nextId++;
        connections[id] = std::move(c);
        return id;
    }
    void remove(uint64_t id)
    {
        std::lock_guard lock(mutex);
        connections.erase(id);
        sockets.erase(id);
    }

    // Runs `fn` on the connection's executor unless the server stopped; callable from any thread.
    template <class Conn, class Fn>
    void deliver(const std::weak_ptr<Conn>& weak, Fn&& fn)
    {
        std::lock_guard lock(mutex);
        if (stopped)
            return;
        if (auto conn = weak.lock())
            net::post(conn->executor(), [conn, fn = std::forward<Fn>(fn)]() mutable { fn(*conn); });
    }

    void broadcast(std::shared_ptr<const std::string> snapshot, uint64_t seq,
                   std::shared_ptr<const host::SnapshotDelta> delta);
};

// Who may talk to the server: the page's own origin with the session token.
enum class Access { Ok, Forbidden };

template <class Request>
Access check_access(const Hub& hub, const Request& req, const Target& target)
{
    std::string_view host = sv(req[http::field::host]);
    bool hostOk = false;
    for (const auto& h : hub.hosts)
        hostOk = hostOk || host == h;
    if (!hostOk)
        return Access::Forbidden;
    auto origin = req.find(http::field::origin);
    if (origin != req.end()) {
        bool originOk = false;
        for (const auto& h : hub.hosts)
            originOk = originOk || sv(origin->value()) == "http://" + h;
        if (!originOk)
            return Access::Forbidden;
    }
    if (auto token = query_param(target.query, "token"); token && same_secret(*token, hub.options.token))
        return Access::Ok;
    if (auto cookie = cookie_value(sv(req[http::field::cookie]), hub.cookie_name());
        cookie && same_secret(*cookie, hub.options.token))
        return Access::Ok;
    return Access::Forbidden;
}

// ----------------------------------------------------------------------------------------------
// [SECTION] WebSocket connection
//
// Up: {"id": N, "line": "..."} (an input line), {"type": "quit"}, {"type": "ping", "id": N}.
// Down: {"type": "snapshot", "seq": N, "state": {...}}, {"type": "reply", "id": N, "ok": .., "text": ".."},
// {"type": "pong", "id": N}, {"type": "error", "message": ".."}. Replies keep their order; of the
// snapshots only the newest waits, so a slow tab skips to the latest state. A snapshot that follows
// the one the tab got last goes as its patch only: {"type": "snapshot", "seq": N, "patch": [...]}
// (RFC 6902); after a skip, the whole state again.

class WsConnection : public Connection, public std::enable_shared_from_this<WsConnection> {
public:
    WsConnection(std::shared_ptr<Hub> hub, tcp::socket&& socket) : hub_(std::move(hub)), ws_(std::move(socket)) {}

    auto executor() { return ws_.get_executor(); }

    template <class Request>
    void run(Request req)
    {
        id_ = hub_->add(weak_from_this());
        {
            std::lock_guard lock(hub_->mutex);
            hub_->sockets[id_] = weak_from_this();
        }
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(0); // the size bound is ours: see on_read
        ws_.text(true);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

    void push_snapshot(std::shared_ptr<const std::string> snapshot, uint64_t seq,
                       std::shared_ptr<const host::SnapshotDelta> delta = nullptr)
    {
        // The session's snapshot read at the handshake may be older than one published meanwhile.
        if (closed_ || (sentAny_ && seq <= newestSeq_))
            return;
        sentAny_ = true;
        newestSeq_ = seq;
        std::erase_if(waiting_, [](const Out& o) { return o.isSnapshot; });
        Out out;
        out.seq = seq;
        out.snapshot = std::move(snapshot);
        out.delta = std::move(delta);
        out.isSnapshot = true;
        waiting_.push_back(std::move(out));
        kick();
    }

    void push_text(std::string text)
    {
        if (closed_)
            return;
        Out out;
        out.head = std::move(text);
        waiting_.push_back(std::move(out));
        kick();
    }

    void close_now() override
    {
        closed_ = true;
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

private:
    struct Out {
        std::string head;                            // the whole message, or a snapshot's head
        std::shared_ptr<const std::string> snapshot; // set for a snapshot: head + snapshot + "}"
        std::shared_ptr<const host::SnapshotDelta> delta; // its changes since seq - 1, if known
        uint64_t seq = 0;
        bool isSnapshot = false;
    };

    void on_accept(beast::error_code ec)
    {
        if (ec)
            return finish();
        accepted_ = true;
        uint64_t seq = 0;
        if (auto snapshot = hub_->session.snapshot(&seq))
            push_snapshot(std::move(snapshot), seq);
        read();
    }

    void read()
    {
        ws_.async_read_some(buffer_, 16384, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->on_read(ec);
        });
    }

    // Messages are read piecewise so that an oversized one can be drained and refused while the
    // connection goes on.
    void on_read(beast::error_code ec)
    {
        if (ec)
            return finish();
        if (oversized_ || buffer_.size() > hub_->options.maxMessageBytes) {
            oversized_ = true;
            buffer_.consume(buffer_.size());
        }
        if (!ws_.is_message_done())
            return read();
        if (oversized_) {
            oversized_ = false;
            send_error("message refusé : plus de " + std::to_string(hub_->options.maxMessageBytes) + " octets");
        } else if (ws_.got_binary()) {
            buffer_.consume(buffer_.size());
            send_error("message refusé : texte JSON attendu");
        } else {
            std::string text = beast::buffers_to_string(buffer_.data());
            buffer_.consume(buffer_.size());
            handle(text);
        }
        read();
    }

    void handle(const std::string& text)
    {
        json msg = json::parse(text, nullptr, false);
        if (msg.is_discarded() || !msg.is_object())
            return send_error("message illisible : un objet JSON est attendu");
        auto type = msg.find("type");
        auto line = msg.find("line");
        auto id = msg.find("id");
        if (type != msg.end() && type->is_string()) {
            const auto& t = type->get_ref<const std::string&>();
            if (t == "quit" && line == msg.end()) {
                hub_->session.request_quit();
                return;
            }
            if (t == "ping" && id != msg.end() && id->is_number_integer()) {
                push_text(json{{"type", "pong"}, {"id", *id}}.dump());
                return;
            }
            return send_error("message inconnu : type « " + t + " »");
        }
        if (line == msg.end() || !line->is_string() || id == msg.end() || !id->is_number_integer())
            return send_error("message inconnu : {\"id\": N, \"line\": \"…\"} attendu");
        const auto& text_line = line->get_ref<const std::string&>();
        if (text_line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return send_error("message refusé : une seule ligne est attendue");
        json replyId = *id;
        std::weak_ptr<WsConnection> weak = weak_from_this();
        std::weak_ptr<Hub> hubWeak = hub_;
        hub_->session.post(text_line, [hubWeak, weak, replyId](bool ok, std::string replyText) {
            auto hub = hubWeak.lock();
            if (!hub)
                return;
            json reply = {{"type", "reply"}, {"id", replyId}, {"ok", ok}, {"text", std::move(replyText)}};
            std::string out = reply.dump(-1, ' ', false, json::error_handler_t::replace);
            hub->deliver(weak, [out = std::move(out)](WsConnection& c) mutable { c.push_text(std::move(out)); });
        });
    }

    void send_error(const std::string& message)
    {
        json err = {{"type", "error"}, {"message", message}};
        push_text(err.dump(-1, ' ', false, json::error_handler_t::replace));
    }

    // Nothing is written before the handshake is done; publications meanwhile just wait.
    void kick()
    {
        if (!accepted_ || inflight_ || waiting_.empty() || closed_)
            return;
        inflight_ = std::move(waiting_.front());
        waiting_.pop_front();
        auto done = [self = shared_from_this()](beast::error_code ec, size_t) {
            self->inflight_.reset();
            if (ec)
                return self->finish();
            self->kick();
        };
        if (inflight_->isSnapshot) {
            static constexpr char tail[] = "}";
            // The tab holds what was written before: the patch does when it holds the one before;
            // otherwise the whole state, the latest one (built when first asked for).
            const host::SnapshotDelta* delta = inflight_->delta.get();
            bool partial = delta && sentSnapshot_ && delta->seq == inflight_->seq && sentSeq_ + 1 == inflight_->seq;
            if (!partial) {
                uint64_t seq = 0;
                if (auto latest = hub_->session.snapshot(&seq); latest && seq >= inflight_->seq) {
                    inflight_->snapshot = std::move(latest);
                    inflight_->seq = seq;
                }
                if (!inflight_->snapshot || (sentSnapshot_ && inflight_->seq <= sentSeq_)) {
                    inflight_.reset();
                    return kick();
                }
            }
            sentSnapshot_ = true;
            sentSeq_ = inflight_->seq;
            inflight_->head = "{\"type\":\"snapshot\",\"seq\":" + std::to_string(inflight_->seq);
            inflight_->head += partial ? ",\"patch\":" : ",\"state\":";
            const std::string& body = partial ? delta->patch : *inflight_->snapshot;
            std::array<net::const_buffer, 3> parts = {net::buffer(inflight_->head), net::buffer(body),
                                                      net::buffer(tail, 1)};
            ws_.async_write(parts, std::move(done));
        } else {
            ws_.async_write(net::buffer(inflight_->head), std::move(done));
        }
    }

    void finish()
    {
        if (!closed_) {
            closed_ = true;
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
        }
        waiting_.clear();
        hub_->remove(id_);
    }

    std::shared_ptr<Hub> hub_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    bool oversized_ = false;
    bool accepted_ = false;
    bool closed_ = false;
    bool sentAny_ = false;
    uint64_t newestSeq_ = 0;
    bool sentSnapshot_ = false; // written to the socket (or being written)
    uint64_t sentSeq_ = 0;
    uint64_t id_ = 0;
    std::optional<Out> inflight_;
    std::deque<Out> waiting_;
};

void Hub::broadcast(std::shared_ptr<const std::string> snapshot, uint64_t seq,
                    std::shared_ptr<const host::SnapshotDelta> delta)
{
    std::lock_guard lock(mutex);
    if (stopped)
        return;
    for (auto& [id, weak] : sockets) {
        if (auto conn = weak.lock())
            net::post(conn->executor(),
                      [conn, snapshot, seq, delta] { conn->push_snapshot(snapshot, seq, delta); });
    }
}

// ----------------------------------------------------------------------------------------------
// [SECTION] HTTP connection

class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(std::shared_ptr<Hub> hub, tcp::socket&& socket) : hub_(std::move(hub)), stream_(std::move(socket)) {}

    auto executor() { return stream_.get_executor(); }

    void run()
    {
        id_ = hub_->add(weak_from_this());
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    void close_now() override
    {
        beast::error_code ec;
        stream_.socket().close(ec);
    }

    ~HttpConnection() override { hub_->remove(id_); }

private:
    using Request = http::request<http::string_body>;

    void read()
    {
        parser_.emplace();
        parser_->body_limit(kHttpBodyLimit);
        stream_.expires_after(kHttpIdle);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->on_read(ec);
        });
    }

    void on_read(beast::error_code ec)
    {
        if (ec == http::error::end_of_stream) {
            stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
            return;
        }
        if (ec)
            return;
        Request req = parser_->release();
        auto target = split_target(sv(req.target()));
        if (!target)
            return send(text_response(req, http::status::bad_request, "Requête invalide.\n"));
        if (check_access(*hub_, req, *target) != Access::Ok)
            return send(text_response(req, http::status::forbidden, "Accès refusé.\n"));
        if (websocket::is_upgrade(req)) {
            if (target->path != "/ws")
                return send(text_response(req, http::status::not_found, "Introuvable.\n"));
            stream_.expires_never();
            std::make_shared<WsConnection>(hub_, stream_.release_socket())->run(std::move(req));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return send(text_response(req, http::status::method_not_allowed, "Méthode refusée.\n"));
        route(std::move(req), *target);
    }

    void route(Request req, const Target& target)
    {
        const std::string& path = target.path;
        if (path == "/document.svg")
            return document_svg(std::move(req));
        if (path == "/font/DejaVuSans.ttf")
            return send_file(req, hub_->fontFile, "font/ttf", true);
        if (path.starts_with("/res/"))
            return resource(req, path);
        if (path == "/ws")
            return send(text_response(req, http::status::bad_request, "WebSocket attendu.\n"));
        auto file = static_file(hub_->clientRoot, path);
        if (!file)
            return send(text_response(req, http::status::not_found, "Introuvable.\n"));
        bool index = file->filename() == "index.html";
        send_file(req, *file, mime_type(*file), false, index);
    }

    void resource(const Request& req, const std::string& path)
    {
        // /res/<kind>/<id>
        std::string_view rest = std::string_view(path).substr(5);
        size_t slash = rest.find('/');
        std::string kind(rest.substr(0, slash));
        std::string_view idText = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        bool kindOk = kind == "picture" || kind == "icon" || kind == "cursor" || kind == "sound";
        bool idOk = !idText.empty() && idText.size() <= 9 &&
                    idText.find_first_not_of("0123456789") == std::string_view::npos;
        if (!kindOk || !idOk)
            return send(text_response(req, http::status::not_found, "Ressource inconnue.\n"));
        auto file = hub_->session.resource_file(kind, std::stoi(std::string(idText)));
        if (!file)
            return send(text_response(req, http::status::not_found, "Ressource inconnue.\n"));
        send_file(req, *file, mime_type(*file), true);
    }

    void document_svg(Request req)
    {
        std::weak_ptr<HttpConnection> weak = weak_from_this();
        std::weak_ptr<Hub> hubWeak = hub_;
        auto shared = std::make_shared<Request>(std::move(req));
        // Held by the pending reply: the connection waits for the host thread, reading nothing.
        keepAlive_ = shared_from_this();
        hub_->session.post("svg", [hubWeak, weak, shared](bool ok, std::string text) {
            auto hub = hubWeak.lock();
            if (!hub)
                return;
            hub->deliver(weak, [shared, ok, text = std::move(text)](HttpConnection& c) mutable {
                auto self = std::move(c.keepAlive_);
                if (!ok)
                    return c.send(c.text_response(*shared, http::status::conflict, text + "\n"));
                http::response<http::string_body> res{http::status::ok, shared->version()};
                c.common_headers(res);
                res.set(http::field::content_type, "image/svg+xml");
                res.set(http::field::content_disposition, "attachment; filename=\"tetrax.svg\"");
                res.keep_alive(shared->keep_alive());
                if (shared->method() != http::verb::head)
                    res.body() = std::move(text);
                res.prepare_payload();
                c.send(std::move(res));
            });
        });
    }

    template <class Response>
    void common_headers(Response& res)
    {
        res.set(http::field::server, "tetrax");
        res.set(http::field::cache_control, "no-store");
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Referrer-Policy", "no-referrer");
    }

    http::response<http::string_body> text_response(const Request& req, http::status status, std::string text)
    {
        http::response<http::string_body> res{status, req.version()};
        common_headers(res);
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.keep_alive(req.keep_alive());
        if (req.method() != http::verb::head)
            res.body() = std::move(text);
        res.prepare_payload();
        return res;
    }

    void send_file(const Request& req, const std::filesystem::path& file, std::string_view type, bool cacheable,
                   bool index = false)
    {
        beast::error_code ec;
        http::file_body::value_type body;
        body.open(file.c_str(), beast::file_mode::scan, ec);
        if (ec)
            return send(text_response(req, http::status::not_found, "Introuvable.\n"));
        const auto size = body.size();
        http::response<http::file_body> res{std::piecewise_construct, std::make_tuple(std::move(body)),
                                            std::make_tuple(http::status::ok, req.version())};
        common_headers(res);
        if (cacheable)
            res.set(http::field::cache_control, "private, max-age=3600");
        res.set(http::field::content_type, beast::string_view(type.data(), type.size()));
        if (index) {
            // The token arrives in the address once; the cookie (per port: cookies ignore ports)
            // carries it for the page's other requests and the WebSocket.
            res.set(http::field::set_cookie,
                    hub_->cookie_name() + "=" + hub_->options.token + "; Path=/; HttpOnly; SameSite=Strict");
            std::string host(req[http::field::host]);
            res.set("Content-Security-Policy",
                    "default-src 'self'; connect-src 'self' ws://" + host +
                        "; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self';"
                        " media-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
        }
        res.content_length(size);
        res.keep_alive(req.keep_alive());
        if (req.method() == http::verb::head) {
            http::response<http::empty_body> head{res.result(), res.version()};
            for (const auto& field : res.base())
                head.set(field.name_string(), field.value());
            head.keep_alive(req.keep_alive());
            return send(std::move(head));
        }
        send(std::move(res));
    }

    template <class Body>
    void send(http::response<Body>&& response)
    {
        auto res = std::make_shared<http::response<Body>>(std::move(response));
        bool close = res->need_eof();
        http::async_write(stream_, *res, [self = shared_from_this(), res, close](beast::error_code ec, size_t) {
            if (ec)
                return;
            if (close) {
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
                return;
            }
            self->read();
        });
    }

    std::shared_ptr<Hub> hub_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<HttpConnection> keepAlive_;
    uint64_t id_ = 0;
};

} // namespace

// ----------------------------------------------------------------------------------------------
// [SECTION] Server

struct Server::Impl {
    std::shared_ptr<Hub> hub;
    net::io_context ioc{kServerThreads};
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    int subscription = -1;
    bool started = false;
    std::string urlHost;

    Impl(ServerOptions options, host::SessionPort& session) : hub(std::make_shared<Hub>(std::move(options), session))
    {
        if (hub->options.token.empty())
            hub->options.token = random_token();
    }

    void accept()
    {
        acceptor->async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || !acceptor->is_open())
                return;
            if (!ec) {
                socket.set_option(tcp::no_delay(true), ec);
                std::make_shared<HttpConnection>(hub, std::move(socket))->run();
            }
            accept();
        });
    }
};

Server::Server(ServerOptions options, host::SessionPort& session)
    : impl_(std::make_unique<Impl>(std::move(options), session))
{
}

Server::~Server() { stop(); }

void Server::start()
{
    if (impl_->started)
        return;
    Hub& hub = *impl_->hub;

    std::string addressText = hub.options.address == "localhost" ? "127.0.0.1" : hub.options.address;
    beast::error_code ec;
    auto address = net::ip::make_address(addressText, ec);
    if (ec || !address.is_loopback())
        throw std::runtime_error("adresse refusée : « " + hub.options.address +
                                 " » n'est pas une adresse de bouclage (127.0.0.1, ::1)");

    std::error_code fsError;
    hub.clientRoot = std::filesystem::canonical(hub.options.clientDir, fsError);
    if (fsError)
        throw std::runtime_error("dossier de la page introuvable : " + hub.options.clientDir.string());
    const char* fontEnv = std::getenv("TETRAX_FONT");
    hub.fontFile = fontEnv && *fontEnv ? std::filesystem::path(fontEnv) : std::filesystem::path(kSystemFont);

    // The fixed port first; when it is taken, any free one (reported by port() and url()).
    auto bind = [&](uint16_t port) -> bool {
        beast::error_code e;
        tcp::acceptor acc(impl_->ioc);
        tcp::endpoint endpoint(address, port);
        acc.open(endpoint.protocol(), e);
        if (!e)
            acc.set_option(net::socket_base::reuse_address(true), e);
        if (!e)
            acc.bind(endpoint, e);
        if (!e)
            acc.listen(net::socket_base::max_listen_connections, e);
        if (e)
            return false;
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
        if (auto h = weak.lock())
            h->broadcast(std::move(snapshot), seq, h->session.delta(seq));
    });

    impl_->accept();
    for (int i = 0; i < kServerThreads; ++i)
        impl_->threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->started = true;
}

uint16_t Server::port() const { return impl_->hub->port; }

std::string Server::url() const { return "http://" + impl_->urlHost + "/?token=" + impl_->hub->options.token; }

void Server::stop()
{
    if (!impl_->started)
        return;
    impl_->started = false;
    Hub& hub = *impl_->hub;
    hub.session.unsubscribe(impl_->subscription);

    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(hub.mutex);
        hub.stopped = true;
        for (auto& [id, weak] : hub.connections)
            if (auto c = weak.lock())
                open.push_back(std::move(c));
    }
    net::post(impl_->ioc, [this] {
        beast::error_code ec;
        impl_->acceptor->close(ec);
    });
    for (auto& c : open) {
        if (auto ws = std::dynamic_pointer_cast<WsConnection>(c))
            net::post(ws->executor(), [ws] { ws->close_now(); });
        else if (auto h = std::dynamic_pointer_cast<HttpConnection>(c))
            net::post(h->executor(), [h] { h->close_now(); });
    }
    open.clear();
    // Closed sockets finish their handlers quickly; whatever still waits after that is abandoned.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!impl_->ioc.stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    impl_->ioc.stop();
    for (auto& t : impl_->threads)
        t.join();
    impl_->threads.clear();
}

} // namespace web
