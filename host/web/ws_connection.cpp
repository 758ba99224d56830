// One tab's WebSocket: input lines up to the session, replies and snapshots down (see ws_connection.h).
//
// Up: {"id": N, "line": "..."} (an input line), {"type": "quit"}, {"type": "ping", "id": N}.
// Down: {"type": "snapshot", "seq": N, "state": {...}}, {"type": "reply", "id": N, "ok": .., "text": ".."},
// {"type": "pong", "id": N}, {"type": "error", "message": ".."}, {"type": "tabs", "count": N} (the tabs
// open on the session, at the handshake and at each change). Replies keep their order; of the
// snapshots only the newest waits, so a slow tab skips to the latest state. A snapshot that follows
// the one the tab got last goes as its patch only: {"type": "snapshot", "seq": N, "patch": [...]}
// (PROTOCOL.md); after a skip, the whole state again.
#include "web/ws_connection.h"

#include "web/hub.h"
#include "web/page_message.h"

#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

namespace web {

namespace websocket = beast::websocket;
using json = nlohmann::json;

namespace {

constexpr size_t kMaxUnansweredLines = 1024;

class WsConnection : public Subscriber, public std::enable_shared_from_this<WsConnection> {
public:
    WsConnection(std::shared_ptr<Hub> hub, tcp::socket&& socket) : hub_(std::move(hub)), ws_(std::move(socket)) {}

    void post(std::function<void()> fn) override { net::post(ws_.get_executor(), std::move(fn)); }

    void close_soon() override {
        net::post(ws_.get_executor(), [self = shared_from_this()] { self->close_now(); });
    }

    void run(Request req) {
        id_ = hub_->add_subscriber(weak_from_this());
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        // Up to maxMessageBytes a message is ours to refuse (see on_read); one announced past what a
        // tab may have waiting ends the connection at its header.
        ws_.read_message_max(std::max(hub_->options.maxWaitingBytes, hub_->options.maxMessageBytes));
        ws_.text(true);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

    void push_snapshot(std::shared_ptr<const std::string> snapshot, uint64_t seq,
                       std::shared_ptr<const host::SnapshotDelta> delta) override {
        // The session's snapshot read at the handshake may be older than one published meanwhile.
        if (closed_ || (sentAny_ && seq <= newestSeq_)) return;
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

    void tabs_changed() override {
        if (closed_) return;
        size_t count = hub_->tab_count();
        if (count == tabsSent_) return;
        tabsSent_ = count;
        push_text(json{{"type", "tabs"}, {"count", count}}.dump());
    }

    void push_text(std::string text) {
        if (closed_) return;
        // A tab that reads nothing would have the server keep every reply; past the bound it goes.
        if (waitingBytes_ > 0 && waitingBytes_ + text.size() > hub_->options.maxWaitingBytes) return finish();
        waitingBytes_ += text.size();
        Out out;
        out.head = std::move(text);
        waiting_.push_back(std::move(out));
        kick();
    }

    void close_now() {
        closed_ = true;
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

private:
    struct Out {
        std::string head;                                 // the whole message, or a snapshot's head
        std::shared_ptr<const std::string> snapshot;      // set for a snapshot: head + snapshot + "}"
        std::shared_ptr<const host::SnapshotDelta> delta; // its changes since seq - 1, if known
        uint64_t seq = 0;
        bool isSnapshot = false; // the whole state may be left for kick() to fetch
    };

    void on_accept(beast::error_code ec) {
        if (ec) return finish();
        accepted_ = true;
        hub_->tab_opened(id_);
        uint64_t seq = 0;
        if (auto snapshot = hub_->session.page_snapshot(&seq)) push_snapshot(std::move(snapshot), seq, nullptr);
        read();
    }

    void read() {
        ws_.async_read_some(buffer_, 16384,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    // Messages are read piecewise so that an oversized one can be drained and refused while the
    // connection goes on.
    void on_read(beast::error_code ec) {
        if (ec) return finish();
        if (oversized_ || buffer_.size() > hub_->options.maxMessageBytes) {
            oversized_ = true;
            buffer_.consume(buffer_.size());
        }
        if (!ws_.is_message_done()) return read();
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
        if (too_many_unanswered()) {
            readPaused_ = true; // until replies come: see on_reply
            return;
        }
        read();
    }

    // The lines of this tab that the session holds are bounded too: reading waits for replies.
    bool too_many_unanswered() const {
        return unansweredBytes_ >= hub_->options.maxWaitingBytes || unanswered_ >= kMaxUnansweredLines;
    }

    void on_reply(size_t lineBytes, std::string out) {
        unansweredBytes_ -= lineBytes;
        --unanswered_;
        push_text(std::move(out));
        if (readPaused_ && !closed_ && !too_many_unanswered()) {
            readPaused_ = false;
            read();
        }
    }

    void handle(const std::string& text) {
        PageMessage msg = parse_page_message(text);
        switch (msg.kind) {
        case PageMessage::Error: return send_error(msg.error);
        case PageMessage::Quit: hub_->session.request_quit(); return;
        case PageMessage::Ping: push_text(json{{"type", "pong"}, {"id", msg.id}}.dump()); return;
        case PageMessage::Line: break;
        }
        const std::string& text_line = msg.line;
        json replyId = msg.id;
        std::weak_ptr<WsConnection> weak = weak_from_this();
        std::weak_ptr<Hub> hubWeak = hub_;
        const size_t lineBytes = text_line.size();
        unansweredBytes_ += lineBytes;
        ++unanswered_;
        hub_->session.post(
            text_line,
            [hubWeak, weak, replyId, lineBytes](bool ok, std::string replyText) {
                auto hub = hubWeak.lock();
                if (!hub) return;
                json reply = {{"type", "reply"}, {"id", replyId}, {"ok", ok}, {"text", std::move(replyText)}};
                std::string out = reply.dump(-1, ' ', false, json::error_handler_t::replace);
                hub->deliver(weak, [lineBytes, out = std::move(out)](WsConnection& c) mutable {
                    c.on_reply(lineBytes, std::move(out));
                });
            },
            host::Source::Page);
    }

    void send_error(const std::string& message) {
        json err = {{"type", "error"}, {"message", message}};
        push_text(err.dump(-1, ' ', false, json::error_handler_t::replace));
    }

    // Nothing is written before the handshake is done; publications meanwhile just wait.
    void kick() {
        if (!accepted_ || inflight_ || waiting_.empty() || closed_) return;
        inflight_ = std::move(waiting_.front());
        waiting_.pop_front();
        if (!inflight_->isSnapshot) waitingBytes_ -= inflight_->head.size();
        auto done = [self = shared_from_this()](beast::error_code ec, size_t) {
            self->inflight_.reset();
            if (ec) return self->finish();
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
                if (auto latest = hub_->session.page_snapshot(&seq); latest && seq >= inflight_->seq) {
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

    void finish() {
        if (!closed_) {
            closed_ = true;
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
        }
        waiting_.clear();
        waitingBytes_ = 0;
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
    size_t waitingBytes_ = 0;    // of the texts in waiting_
    size_t unanswered_ = 0;      // lines posted to the session, not answered yet
    size_t unansweredBytes_ = 0; // and their length
    bool readPaused_ = false;
    size_t tabsSent_ = 0; // the count of tabs this tab was told last
};

} // namespace

void start_websocket(std::shared_ptr<Hub> hub, tcp::socket&& socket, Request req) {
    std::make_shared<WsConnection>(std::move(hub), std::move(socket))->run(std::move(req));
}

} // namespace web
