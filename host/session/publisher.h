// The publisher: the dump of a session's models, and the snapshots (whole, and by changed member)
// that front ends read. publish() and state() run on the host thread; the readers on any thread.
#pragma once

#include "session/session_port.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class Host;

class Publisher {
public:
    explicit Publisher(const Host& host) : host_(host) {}
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // The dump (PROTOCOL.md): the snapshot without "seq".
    nlohmann::json state() const;
    // A new snapshot and its delta when any member changed since the last one; listeners told.
    void publish();
    // The host's models were built anew (a session rebuilt for undo): their change counters start
    // again, so the next publication reads every member.
    void models_replaced() { revisionsKnown_ = false; }

    std::shared_ptr<const std::string> snapshot(uint64_t* seq) const;
    int subscribe(SessionPort::Listener listener);
    void unsubscribe(int id);
    std::shared_ptr<const SnapshotDelta> delta(uint64_t seq) const;

private:
    // Brings the cached member texts up to date; returns the indexes of those that changed.
    std::vector<size_t> refresh_sections();

    const Host& host_;
    mutable std::mutex mutex_;
    std::shared_ptr<const std::string> snapshot_;
    uint64_t seq_ = 0;
    // The snapshot's members in the dump's order, each kept as text: a publication rebuilds only the
    // members whose model moved and sends on only those that changed.
    struct Section {
        const char* key;
        std::string text;
        bool present = false;
    };
    std::vector<Section> sections_;
    uint64_t documentRevision_ = 0, viewRevision_ = 0;
    bool revisionsKnown_ = false;
    std::shared_ptr<const SnapshotDelta> delta_;
    std::map<int, SessionPort::Listener> listeners_;
    int nextListener_ = 1;
};

} // namespace host
