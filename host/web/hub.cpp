// The page server's shared table of connections and its delivery of publications (see hub.h).
#include "web/hub.h"

namespace web {

uint64_t Hub::add_pending(std::weak_ptr<Connection> c) {
    std::vector<std::shared_ptr<Connection>> closing;
    uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        connections_[id] = c;
        pending_[id] = std::move(c);
        while (pending_.size() > options.maxPendingConnections) closing.push_back(take_oldest_pending());
    }
    // Outside the lock: the last reference may go here, and a connection's end takes the lock.
    for (auto& old : closing)
        if (old) old->close_soon();
    return id;
}

void Hub::admit(uint64_t id) {
    std::lock_guard lock(mutex_);
    pending_.erase(id);
}

bool Hub::close_oldest_pending() {
    std::shared_ptr<Connection> oldest;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        oldest = take_oldest_pending();
    }
    if (oldest) oldest->close_soon();
    return true;
}

std::shared_ptr<Connection> Hub::take_oldest_pending() {
    auto oldest = pending_.begin();
    std::shared_ptr<Connection> c = oldest->second.lock();
    pending_.erase(oldest);
    return c;
}

uint64_t Hub::add_subscriber(std::weak_ptr<Subscriber> s) {
    std::lock_guard lock(mutex_);
    uint64_t id = nextId_++;
    connections_[id] = s;
    subscribers_[id] = std::move(s);
    return id;
}

void Hub::tab_opened(uint64_t id) {
    std::lock_guard lock(mutex_);
    if (subscribers_.contains(id) && tabs_.insert(id).second) announce_tabs();
}

size_t Hub::tab_count() {
    std::lock_guard lock(mutex_);
    return tabs_.size();
}

void Hub::remove(uint64_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
    subscribers_.erase(id);
    pending_.erase(id);
    if (tabs_.erase(id)) announce_tabs();
}

// Each tab reads the count when its turn comes, so two changes in quick succession cannot reach it
// in the wrong order: the last one it reads is the count in force.
void Hub::announce_tabs() {
    if (stopped_) return;
    for (uint64_t id : tabs_) {
        auto it = subscribers_.find(id);
        if (it == subscribers_.end()) continue;
        if (auto conn = it->second.lock()) conn->post([conn] { conn->tabs_changed(); });
    }
}

void Hub::broadcast(std::shared_ptr<const std::string> snapshot, uint64_t seq,
                    std::shared_ptr<const host::SnapshotDelta> delta) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    for (auto& [id, weak] : subscribers_) {
        if (auto conn = weak.lock())
            conn->post([conn, snapshot, seq, delta] { conn->push_snapshot(snapshot, seq, delta); });
    }
}

std::vector<std::shared_ptr<Connection>> Hub::stop() {
    std::vector<std::shared_ptr<Connection>> open;
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (auto& [id, weak] : connections_)
        if (auto c = weak.lock()) open.push_back(std::move(c));
    return open;
}

} // namespace web
