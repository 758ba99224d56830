// What a front end sees of a running session: it posts input lines (the script language, see
// PROTOCOL.md) and reads published snapshots. The page's server and the script runner are two
// front ends of this one surface. Every member is safe to call from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What one publication changed since the one before it (seq - 1): the text of an array of
// operations [op, path, value] (RFC 6902's add, remove and replace, each written as an array) that
// takes the state of seq - 1 to the state of seq. A front end that holds seq - 1 applies them in
// order; one that missed a publication takes the full snapshot.
struct SnapshotDelta {
    uint64_t seq = 0;
    std::string patch;
};

// Who sent a line. A script acts with the user's full rights; the page's channel carries only what
// the page itself sends, so its lines never name a file of this machine (see PROTOCOL.md).
enum class Source : uint8_t { Script, Page };

class SessionPort {
public:
    virtual ~SessionPort() = default;

    // Queues one input line for the host thread. reply(ok, text) comes later, on the host thread:
    // ok false with an error text (in French) when the line was refused; for lines that produce
    // something (e.g. "svg"), text is the result.
    using Reply = std::function<void(bool ok, std::string text)>;
    virtual void post(std::string line, Reply reply, Source from) = 0;
    void post(std::string line, Reply reply) { post(std::move(line), std::move(reply), Source::Script); }

    // The latest snapshot (JSON text, see PROTOCOL.md) and its sequence number; null before the
    // first publication. The text is built when first asked for: call it when a tab needs it.
    virtual std::shared_ptr<const std::string> snapshot(uint64_t* seq = nullptr) const = 0;
    // The same state in the page's wire form (PROTOCOL.md, « The page's WebSocket »): the paths of
    // the document's art whose points are all corners carry them packed.
    virtual std::shared_ptr<const std::string> page_snapshot(uint64_t* seq = nullptr) const { return snapshot(seq); }

    // Called (on the host thread) after each publication. One subscriber per call; returns an id
    // for unsubscribe. The snapshot argument may be null: snapshot() gives it when it is needed.
    using Listener = std::function<void(std::shared_ptr<const std::string> snapshot, uint64_t seq)>;
    virtual int subscribe(Listener listener) = 0;
    virtual void unsubscribe(int id) = 0;

    // The delta of publication `seq`, while it is the latest one (a listener asks at once); null
    // otherwise, or for the first publication.
    virtual std::shared_ptr<const SnapshotDelta> delta(uint64_t seq) const {
        (void)seq;
        return nullptr;
    }

    // The file of a plug-in resource: kind "picture", "icon", "cursor" or "sound"; nullopt when
    // there is none. Never a path outside a plug-in's resource folder.
    virtual std::optional<std::filesystem::path> resource_file(const std::string& kind, int id) const = 0;

    // Asks the session to end (as the page's quit or Ctrl-C): shut-down notifiers and messages,
    // preferences stored.
    virtual void request_quit() = 0;
};

} // namespace host
