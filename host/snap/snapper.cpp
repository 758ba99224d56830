// Snapping over an R-tree of the paths' segments (Boost.Geometry), kept up to date art by art from the
// document's observer; a change of the layer stack (or a document replaced) rebuilds it in one pass.
#include "snap/snapper.h"

#include "AIArt.h"
#include "document/document.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace host {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Entry = std::pair<Box, uint32_t>; // a piece's bounds and its place in the table

// A curve's pieces: the nearest point on a curve within 8 pixels is read off its chords.
constexpr int kCurvePieces = 16;

struct Piece {
    double ax, ay, bx, by;
    HandleId art;
    bool straight;         // a whole straight segment: its middle is a snap point
    bool aAnchor, bAnchor; // its ends that are the path's anchors
};

Box bounds(const Piece& p) {
    return Box(Point(std::min(p.ax, p.bx), std::min(p.ay, p.by)), Point(std::max(p.ax, p.bx), std::max(p.ay, p.by)));
}

double distance2(double x1, double y1, double x2, double y2) { return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2); }

bool same(const AIRealPoint& a, const AIRealPoint& b) { return a.h == b.h && a.v == b.v; }

} // namespace

struct Snapper::Index {
    bgi::rtree<Entry, bgi::quadratic<16>> tree;
    std::vector<Piece> pieces;
    std::vector<uint32_t> free;
    std::unordered_map<HandleId, std::vector<uint32_t>> byArt;
    std::vector<Entry> found;   // the last query's, its capacity kept
    std::vector<uint32_t> near; // of those, the pieces within reach
};

const char* snap_kind_key(SnapPoint::Kind kind) {
    switch (kind) {
    case SnapPoint::Kind::End: return "end";
    case SnapPoint::Kind::Middle: return "middle";
    case SnapPoint::Kind::Intersection: return "intersection";
    case SnapPoint::Kind::OnLine: return "line";
    case SnapPoint::Kind::None: break;
    }
    return "";
}

const char* snap_kind_hint(SnapPoint::Kind kind) {
    switch (kind) {
    case SnapPoint::Kind::End: return "extrémité";
    case SnapPoint::Kind::Middle: return "milieu";
    case SnapPoint::Kind::Intersection: return "intersection";
    case SnapPoint::Kind::OnLine: return "sur le trait";
    case SnapPoint::Kind::None: break;
    }
    return "";
}

Snapper::Snapper(Document& document) : document_(document), index_(std::make_unique<Index>()) {
    dirty_.reserve(256);
    index_->found.reserve(256);
    index_->near.reserve(256);
    observer_ = document_.add_art_observer([this](HandleId id) { note(id); });
}

Snapper::~Snapper() { document_.remove_art_observer(observer_); }

void Snapper::note(HandleId id) {
    if (full_) return;
    // A tracked move writes the same path again and again: it is noted once, without allocating.
    const size_t look = std::min<size_t>(dirty_.size(), 8);
    if (std::find(dirty_.end() - static_cast<std::ptrdiff_t>(look), dirty_.end(), id) != dirty_.end()) return;
    dirty_.push_back(id);
    // Changes piling up with nobody snapping: one pass over everything then costs less.
    if (dirty_.size() > 4096 + 2 * document_.art_count()) {
        dirty_.clear();
        full_ = true;
    }
}

void Snapper::remove_art(HandleId id) {
    Index& ix = *index_;
    auto it = ix.byArt.find(id);
    if (it == ix.byArt.end()) return;
    for (uint32_t n : it->second) {
        ix.tree.remove(Entry(bounds(ix.pieces[n]), n));
        ix.free.push_back(n);
    }
    ix.byArt.erase(it);
}

void Snapper::add_art(HandleId id, bool insert) {
    const Art* art = document_.find(id);
    if (!art || art->type != kPathArt || art->guide || art->segments.empty()) return;
    Index& ix = *index_;
    std::vector<uint32_t>& mine = ix.byArt[id];
    auto put = [&](Piece piece) {
        uint32_t n;
        if (!ix.free.empty()) {
            n = ix.free.back();
            ix.free.pop_back();
            ix.pieces[n] = piece;
        } else {
            n = static_cast<uint32_t>(ix.pieces.size());
            ix.pieces.push_back(piece);
        }
        mine.push_back(n);
        if (insert) ix.tree.insert(Entry(bounds(piece), n));
    };
    const auto& s = art->segments;
    const size_t count = s.size();
    if (count == 1) {
        put({s[0].p.h, s[0].p.v, s[0].p.h, s[0].p.v, id, false, true, true});
        return;
    }
    const size_t spans = art->closed ? count : count - 1;
    for (size_t i = 0; i < spans; ++i) {
        const AIPathSegment& a = s[i];
        const AIPathSegment& b = s[(i + 1) % count];
        if (same(a.out, a.p) && same(b.in, b.p)) {
            put({a.p.h, a.p.v, b.p.h, b.p.v, id, true, true, true});
            continue;
        }
        double px = a.p.h, py = a.p.v;
        for (int k = 1; k <= kCurvePieces; ++k) {
            const double t = static_cast<double>(k) / kCurvePieces, u = 1 - t;
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            const double x = w0 * a.p.h + w1 * a.out.h + w2 * b.in.h + w3 * b.p.h;
            const double y = w0 * a.p.v + w1 * a.out.v + w2 * b.in.v + w3 * b.p.v;
            put({px, py, x, y, id, false, k == 1, k == kCurvePieces});
            px = x, py = y;
        }
    }
}

void Snapper::rebuild() {
    Index& ix = *index_;
    ix.tree.clear();
    ix.pieces.clear();
    ix.free.clear();
    ix.byArt.clear();
    // Every path gathered first, then the tree packed in one go, which is far quicker than inserting.
    std::vector<HandleId> stack;
    for (HandleId layer : document_.layer_order())
        if (const Layer* l = document_.layer(layer)) stack.push_back(l->group);
    while (!stack.empty()) {
        HandleId id = stack.back();
        stack.pop_back();
        const Art* art = document_.find(id);
        if (!art) continue;
        if (art->type == kGroupArt) stack.insert(stack.end(), art->children.begin(), art->children.end());
        else if (art->type == kPathArt) add_art(id, false);
    }
    std::vector<Entry> entries;
    entries.reserve(ix.pieces.size());
    for (uint32_t n = 0; n < ix.pieces.size(); ++n) entries.emplace_back(bounds(ix.pieces[n]), n);
    ix.tree = decltype(ix.tree)(entries.begin(), entries.end());
}

void Snapper::refresh() {
    if (document_.layers_revision() != layersSeen_) {
        layersSeen_ = document_.layers_revision();
        full_ = true;
    }
    if (full_) {
        full_ = false;
        dirty_.clear();
        rebuild();
        return;
    }
    for (HandleId id : dirty_) {
        remove_art(id);
        add_art(id, true);
    }
    dirty_.clear();
}

size_t Snapper::segment_count() {
    refresh();
    return index_->tree.size();
}

SnapPoint Snapper::find(AIRealPoint p, double reach, uint64_t frozen) {
    using Kind = SnapPoint::Kind;
    refresh();
    Index& ix = *index_;
    const double x = p.h, y = p.v, r2 = reach * reach;
    ix.found.clear();
    ix.tree.query(bgi::intersects(Box(Point(x - reach, y - reach), Point(x + reach, y + reach))),
                  std::back_inserter(ix.found));
    // Pieces of art that is hidden or being dragged are dropped.
    std::erase_if(ix.found, [&](const Entry& e) {
        const Art* art = document_.find(ix.pieces[e.second].art);
        if (!art || art->revision > frozen) return true;
        const Layer* layer = document_.layer(art->layer);
        return !layer || !layer->visible;
    });

    // The nearest point of each kind within reach. Kinds are preferred in their order: a later pass
    // runs only when the earlier ones found nothing.
    double best[5] = {r2, r2, r2, r2, r2};
    AIRealPoint at[5] = {};
    bool any[5] = {};
    auto offer = [&](Kind kind, double px, double py) {
        const double d2 = distance2(px, py, x, y);
        const int k = static_cast<int>(kind);
        if (d2 > best[k]) return;
        best[k] = d2;
        at[k] = {static_cast<AIReal>(px), static_cast<AIReal>(py)};
        any[k] = true;
    };
    // Ends, middles and the nearest points; the pieces within reach are the only ones whose crossings
    // can be (a crossing lies on both pieces).
    std::vector<uint32_t>& near = ix.near;
    near.clear();
    for (const Entry& e : ix.found) {
        const Piece& a = ix.pieces[e.second];
        if (a.aAnchor) offer(Kind::End, a.ax, a.ay);
        if (a.bAnchor) offer(Kind::End, a.bx, a.by);
        if (a.straight) offer(Kind::Middle, (a.ax + a.bx) / 2, (a.ay + a.by) / 2);
        const double dx = a.bx - a.ax, dy = a.by - a.ay, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - a.ax) * dx + (y - a.ay) * dy) / len2, 0.0, 1.0) : 0.0;
        if (distance2(a.ax + t * dx, a.ay + t * dy, x, y) > r2) continue;
        offer(Kind::OnLine, a.ax + t * dx, a.ay + t * dy);
        near.push_back(e.second);
    }
    auto answer = [&](Kind kind) { return SnapPoint{kind, at[static_cast<int>(kind)]}; };
    if (any[static_cast<int>(Kind::End)]) return answer(Kind::End);
    if (any[static_cast<int>(Kind::Middle)]) return answer(Kind::Middle);
    for (size_t i = 0; i < near.size(); ++i) {
        const Piece& a = ix.pieces[near[i]];
        const double dx = a.bx - a.ax, dy = a.by - a.ay, len2 = dx * dx + dy * dy;
        for (size_t j = i + 1; j < near.size(); ++j) {
            const Piece& b = ix.pieces[near[j]];
            const double ex = b.bx - b.ax, ey = b.by - b.ay;
            const double den = dx * ey - dy * ex;
            if (std::abs(den) <= 1e-12 * std::sqrt(len2 * (ex * ex + ey * ey))) continue; // parallel
            const double fx = b.ax - a.ax, fy = b.ay - a.ay;
            const double s = (fx * ey - fy * ex) / den, u = (fx * dy - fy * dx) / den;
            if (s < 0 || s > 1 || u < 0 || u > 1) continue;
            // Pieces that follow each other on a path meet at their common end, which is no crossing.
            auto at_end = [](double v) { return v < 1e-9 || v > 1 - 1e-9; };
            if (a.art == b.art && at_end(s) && at_end(u)) continue;
            offer(Kind::Intersection, a.ax + s * dx, a.ay + s * dy);
        }
    }
    if (any[static_cast<int>(Kind::Intersection)]) return answer(Kind::Intersection);
    if (any[static_cast<int>(Kind::OnLine)]) return answer(Kind::OnLine);
    return {};
}

bool Snapper::holds_plan() const {
    // A plan to snap to: paths on a locked layer (an imported drawing). A placed picture offers no
    // point to snap to, and figures drawn over it are placed where the picture shows, not pulled.
    std::vector<HandleId> stack;
    for (HandleId id : document_.layer_order()) {
        const Layer* l = document_.layer(id);
        if (!l || l->editable) continue;
        stack.assign(1, l->group);
        while (!stack.empty()) {
            const Art* art = document_.find(stack.back());
            stack.pop_back();
            if (!art) continue;
            if (art->type == kPathArt && !art->guide) return true;
            if (art->type == kGroupArt) stack.insert(stack.end(), art->children.begin(), art->children.end());
        }
    }
    return false;
}

bool Snapper::enabled() const { return chosen_ ? on_ : holds_plan(); }

void Snapper::set_enabled(bool on) {
    chosen_ = true;
    on_ = on;
    if (!on) shown_ = {};
    ++revision_;
}

void Snapper::show(const SnapPoint& s) {
    if (s.kind == shown_.kind && same(s.point, shown_.point)) return;
    shown_ = s;
    ++revision_;
}

// The state is a function of the marker (counted by revision_) and of enabled(), which a plan coming
// or going may turn without a count of ours.
uint64_t Snapper::revision() const { return revision_ * 2 + (enabled() ? 1 : 0); }

nlohmann::json Snapper::to_json() const {
    nlohmann::json j{{"on", enabled()}};
    if (shown_) {
        j["kind"] = snap_kind_key(shown_.kind);
        j["hint"] = snap_kind_hint(shown_.kind);
        j["point"] = {shown_.point.h, shown_.point.v};
    }
    return j;
}

} // namespace host
