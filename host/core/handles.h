// Typed, checked handles: every object the plug-in holds is a host-issued id, looked up on each call.
// A handle value carries its kind in the top byte, so a foreign handle never finds an object at run
// time; each opaque type of the interface maps to its kind, so a lookup of one kind's handle in
// another kind's table does not compile.
#pragma once

#include "ASTypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

struct AIAnnotatorDrawer; // AIAnnotator.h
struct TXResource;        // PlatformResources.h

namespace host {

enum class Kind : uint8_t {
    Plugin = 1,
    Access,
    Art,
    Layer,
    Tool,
    Notifier,
    MenuItem,
    MenuGroup,
    Annotator,
    View,
    Dialog,
    Item,
    List,
    Entry,
    Drawer,
    Tracker,
    NotifierRecord,
    Icon,
    UnicodeString,
    Context,
    AnnotatorDrawer,
    Resource, // platform resources (TXGetResource)
};

// (kind << 56) | serial; 0 is null. 56 bits of serial are never used up: a session that made a
// million handles a second would need two thousand years.
using HandleId = uint64_t;
inline constexpr int kKindShift = 56;
inline constexpr HandleId kSerialMask = (HandleId{1} << kKindShift) - 1;

inline constexpr Kind kind_of(HandleId id) { return static_cast<Kind>(id >> kKindShift); }
inline constexpr HandleId make_id(Kind kind, uint64_t serial) {
    return (static_cast<HandleId>(kind) << kKindShift) | (serial & kSerialMask);
}

// The kind of each opaque handle type of the interface; a type without one is no handle.
template <class H> struct HandleKind;
#define TX_HANDLE_KIND(Type, K) \
    template <> struct HandleKind<Type> { static constexpr Kind value = Kind::K; };
TX_HANDLE_KIND(SPPluginRef, Plugin)
TX_HANDLE_KIND(SPAccessRef, Access)
TX_HANDLE_KIND(AIArtHandle, Art)
TX_HANDLE_KIND(AILayerHandle, Layer)
TX_HANDLE_KIND(AIToolHandle, Tool)
TX_HANDLE_KIND(AINotifierHandle, Notifier)
TX_HANDLE_KIND(AIMenuItemHandle, MenuItem)
TX_HANDLE_KIND(AIMenuGroup, MenuGroup)
TX_HANDLE_KIND(AIAnnotatorHandle, Annotator)
TX_HANDLE_KIND(AIDocumentViewHandle, View)
TX_HANDLE_KIND(AIAppContextHandle, Context)
TX_HANDLE_KIND(AIUnicodeStringHandle, UnicodeString)
TX_HANDLE_KIND(ADMDialogRef, Dialog)
TX_HANDLE_KIND(ADMItemRef, Item)
TX_HANDLE_KIND(ADMListRef, List)
TX_HANDLE_KIND(ADMEntryRef, Entry)
TX_HANDLE_KIND(ADMDrawerRef, Drawer)
TX_HANDLE_KIND(ADMTrackerRef, Tracker)
TX_HANDLE_KIND(ADMNotifierRef, NotifierRecord)
TX_HANDLE_KIND(ADMIconRef, Icon)
TX_HANDLE_KIND(AIAnnotatorDrawer*, AnnotatorDrawer)
TX_HANDLE_KIND(TXResource*, Resource)
#undef TX_HANDLE_KIND

// H is an interface handle of kind K.
template <class H, Kind K>
concept HandleOf = requires {
    HandleKind<H>::value;
}
&&HandleKind<H>::value == K;

template <class H> H to_handle(HandleId id) { return reinterpret_cast<H>(static_cast<uintptr_t>(id)); }
inline HandleId from_handle(const void* h) { return static_cast<HandleId>(reinterpret_cast<uintptr_t>(h)); }

// Objects of kind K by id. Serials are never reused within a table, so a disposed handle stays
// stale forever. Lookups do not allocate.
template <class T, Kind K> class HandleTable {
public:
    static constexpr Kind kind = K;

    template <class... Args> std::pair<HandleId, T*> emplace(Args&&... args) {
        HandleId id = make_id(K, next_++);
        auto [it, ok] = map_.try_emplace(id, std::forward<Args>(args)...);
        (void)ok;
        return {id, &it->second};
    }
    // By an id the host stored (one of this table's, or 0): checked for kind at run time.
    T* find(HandleId id) {
        if (kind_of(id) != K) return nullptr;
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : &it->second;
    }
    const T* find(HandleId id) const { return const_cast<HandleTable*>(this)->find(id); }
    // By an interface handle: only one of this kind compiles.
    template <class H>
    requires HandleOf<H, K> T* find(H handle) { return find(from_handle(handle)); }
    template <class H>
    requires HandleOf<H, K>
    const T* find(H handle) const { return find(from_handle(handle)); }
    // An object put back under the id it had (a copy of the table's objects taken earlier); the
    // serials handed out next go on from next_serial().
    T* put(HandleId id, const T& value) { return &map_.insert_or_assign(id, value).first->second; }
    uint64_t next_serial() const { return next_; }
    void set_next_serial(uint64_t next) { next_ = next; }
    bool erase(HandleId id) { return map_.erase(id) != 0; }
    size_t size() const { return map_.size(); }
    void clear() { map_.clear(); }
    auto begin() { return map_.begin(); }
    auto end() { return map_.end(); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }

private:
    uint64_t next_ = 1;
    std::unordered_map<HandleId, T> map_;
};

} // namespace host
