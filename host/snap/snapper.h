// Snapping: the pointer moved onto the nearest remarkable point of the document's paths (an anchor, the
// middle of a straight segment, a crossing of two segments, else the nearest point on a segment) before
// any tool sees it. The segments sit in a spatial index kept up to date from the document's changes.
#pragma once

#include "ASTypes.h"
#include <cstddef> // before handles.h, which uses size_t
#include "core/handles.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace host {

class Document;

struct SnapPoint {
    // In the order of preference: a point of an earlier kind wins over any of a later one in reach.
    enum class Kind : uint8_t { None, End, Middle, Intersection, OnLine };
    Kind kind = Kind::None;
    AIRealPoint point{0, 0};
    explicit operator bool() const { return kind != Kind::None; }
};

// The page's word for the kind ("end", ...) and the user's one-word hint (« extrémité », ...).
const char* snap_kind_key(SnapPoint::Kind kind);
const char* snap_kind_hint(SnapPoint::Kind kind); // UTF-8

class Snapper {
public:
    static constexpr double kReachPixels = 8; // how far the pointer is pulled, in view pixels

    // Follows the document from now on (its art observer).
    explicit Snapper(Document& document);
    ~Snapper();
    Snapper(const Snapper&) = delete;
    Snapper& operator=(const Snapper&) = delete;

    // The snap point nearest p within `reach` document points among the visible layers' paths (locked
    // ones included; guides left out), or none. Art changed after revision `frozen` is left out: what a
    // press is dragging would otherwise pull the pointer onto itself.
    SnapPoint find(AIRealPoint p, double reach, uint64_t frozen = std::numeric_limits<uint64_t>::max());
    // The segments indexed (curves counted by their flattened pieces), the index brought up to date.
    size_t segment_count();

    // « Affichage › Magnétisme »: until the user chooses, on once the document holds a plan of paths
    // (a locked layer with paths in it), as a drawing over an imported plan wants it.
    bool enabled() const;
    void set_enabled(bool on);
    bool chosen() const { return chosen_; }

    // The last pointer's snap point, for the page's marker (the state's "snap").
    const SnapPoint& shown() const { return shown_; }
    void show(const SnapPoint& s);
    uint64_t revision() const; // moves with the marker and with enabled()
    nlohmann::json to_json() const;

private:
    struct Index;
    void note(HandleId id);
    void refresh();
    void rebuild();
    void remove_art(HandleId id);
    void add_art(HandleId id, bool insert); // insert: into the tree as well (else a rebuild packs it)
    bool holds_plan() const;

    Document& document_;
    std::unique_ptr<Index> index_;
    int observer_ = 0;
    std::vector<HandleId> dirty_;
    bool full_ = true;
    uint64_t layersSeen_ = std::numeric_limits<uint64_t>::max();
    bool chosen_ = false, on_ = false;
    SnapPoint shown_;
    uint64_t revision_ = 1;
};

} // namespace host
