// Typed, checked handles: every object the plug-in holds is a host-issued id, looked up on each call.
// A handle value carries its kind in the top byte, so a foreign handle never finds an object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace host {

enum class Kind : uint8_t {
    Plugin = 1, Access, Art, Layer, Tool, Notifier, MenuItem, MenuGroup, Annotator, View,
    Dialog, Item, List, Entry, Drawer, Tracker, NotifierRecord, Icon, UnicodeString, Context,
    AnnotatorDrawer,
    Resource, // platform resources (TXGetResource)
};

using HandleId = uint32_t; // (kind << 24) | serial; 0 is null

inline constexpr Kind kind_of(HandleId id) { return static_cast<Kind>(id >> 24); }

template <class H> H to_handle(HandleId id) { return reinterpret_cast<H>(static_cast<uintptr_t>(id)); }
inline HandleId from_handle(const void* h) { return static_cast<HandleId>(reinterpret_cast<uintptr_t>(h)); }

// Objects of one kind by id. Serials are never reused within a table, so a disposed handle stays
// stale forever. Lookups do not allocate.
template <class T> class HandleTable {
public:
    explicit HandleTable(Kind kind) : kind_(kind) {}

    template <class... Args> std::pair<HandleId, T*> emplace(Args&&... args) {
        HandleId id = (static_cast<HandleId>(kind_) << 24) | (next_++ & 0xFFFFFF);
        auto [it, ok] = map_.try_emplace(id, std::forward<Args>(args)...);
        (void)ok;
        return {id, &it->second};
    }
    T* find(HandleId id) {
        if (kind_of(id) != kind_) return nullptr;
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : &it->second;
    }
    const T* find(HandleId id) const { return const_cast<HandleTable*>(this)->find(id); }
    template <class H> T* find(H handle) { return find(from_handle(handle)); }
    bool erase(HandleId id) { return map_.erase(id) != 0; }
    size_t size() const { return map_.size(); }
    void clear() { map_.clear(); }
    auto begin() { return map_.begin(); }
    auto end() { return map_.end(); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
    uint32_t next_ = 1;
    std::unordered_map<HandleId, T> map_;
};

} // namespace host
