// Rooms: their geometry (area with crossed loops, label point, a side's length changed) and their
// groups in the document.
#include "measure/rooms.h"

#include "measure/glyphs.h"
#include "text/utf8.h"
#include "AIArt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host::rooms {

namespace {

// Computes with room polygons held as plain corner lists and keeps the matching groups in the
// document up to date. The geometry half reads only its arguments and treats the corner list as a
// ring, the last corner joining the first. The document half recognises a room by its note and
// contents through room_path, which the other document operations rely on directly or indirectly.
// make, rename and set_corners first write the name, note or corners to the document, then call
// relabel, which reads them back to place and draw the label, so the writes must come first.
constexpr float kLabelStroke = 0.3f;
// Counted in bytes, so an accented letter such as é uses two.
constexpr size_t kMaxName = 200;

// Twice the signed area of the triangle o, a, b: positive when b lies left of o→a with y up, zero
// when the three are in line. For (0,0), (1,0), (0,1) it gives 1.
double cross(const Pt& o, const Pt& a, const Pt& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}
double dist(const Pt& a, const Pt& b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }
// Wraps past the end, so at(c, n) is the first corner and the closing side needs no special case.
// The list must not be empty, as the index is taken modulo its size.
const Pt& at(std::span<const Pt> c, size_t i) { return c[i % c.size()]; }

// Whether segments ab and cd share a point.
bool meet(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // A proper crossing: each segment has its ends strictly on opposite sides of the other's line.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // What remains is touching: an end lying on the other segment's line (a zero cross product)
    // and within its bounding box. This also catches overlapping segments on one line.
    auto on = [](const Pt& p, const Pt& q, const Pt& r, double c) {
        return c == 0 && std::min(p[0], q[0]) <= r[0] && r[0] <= std::max(p[0], q[0]) && std::min(p[1], q[1]) <= r[1] &&
               r[1] <= std::max(p[1], q[1]);
    };
    return on(c, d, a, d1) || on(c, d, b, d2) || on(a, b, c, d3) || on(a, b, d, d4);
}

bool inside(std::span<const Pt> c, const Pt& p) {
    bool in = false;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        const Pt &a = c[i], &b = c[j];
        // Counts the sides crossed by a ray going right from p; an odd count means inside.
        // Comparing with > on one end and not the other counts a corner at p's height once and
        // skips horizontal sides, so the division never meets a zero height.
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
}

} // namespace

// [geometry] -----------------------------------------------------------------------------------------

double perimeter(std::span<const Pt> c) {
    double p = 0;
    for (size_t i = 0; i < c.size(); ++i) p += dist(c[i], at(c, i + 1));
    return p;
}

// Example: the bow tie (0,0), (2,2), (2,0), (0,2) crosses itself at (1,1), giving slabs 0 to 1 and
// 1 to 2. The winding between its two slanted sides is 1 in the first and -1 in the second; each
// adds an area of 1, so the result is 2 where a signed sum would cancel to 0.
double area(std::span<const Pt> c) {
    const size_t n = c.size();
    if (n < 3) return 0;
    // Vertical slabs between every corner's and every crossing's abscissa: inside one, no two sides
    // cross, so the sides over it are ordered and the winding number is constant between neighbours.
    std::vector<double> xs;
    for (const Pt& p : c) xs.push_back(p[0]);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const Pt &a = c[i], &b = at(c, i + 1), &p = c[j], &q = at(c, j + 1);
            const double den = (b[0] - a[0]) * (q[1] - p[1]) - (b[1] - a[1]) * (q[0] - p[0]);
            // Parallel sides have no single crossing point; where they overlap on one line, the
            // overlap ends at corners, whose abscissas are already in the list.
            if (den == 0) continue;
            const double t = ((p[0] - a[0]) * (q[1] - p[1]) - (p[1] - a[1]) * (q[0] - p[0])) / den;
            const double u = ((p[0] - a[0]) * (b[1] - a[1]) - (p[1] - a[1]) * (b[0] - a[0])) / den;
            // Strict bounds suffice, because a crossing at a corner has that corner's abscissa,
            // already listed.
            if (t > 0 && t < 1 && u > 0 && u < 1) xs.push_back(a[0] + t * (b[0] - a[0]));
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    struct Piece {
        double y0, y1, ym;
        int dir;
    };
    std::vector<Piece> pieces;
    double total = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        const double x0 = xs[k], x1 = xs[k + 1], xm = (x0 + x1) / 2;
        pieces.clear();
        for (size_t i = 0; i < n; ++i) {
            const Pt &a = c[i], &b = at(c, i + 1);
            // A vertical side covers no width and would divide by zero in y. Any other side spans
            // the whole slab or none of it, since every corner's abscissa is a slab boundary.
            if (a[0] == b[0] || std::min(a[0], b[0]) > x0 || std::max(a[0], b[0]) < x1) continue;
            auto y = [&](double x) { return a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]); };
            pieces.push_back({y(x0), y(x1), y(xm), b[0] > a[0] ? 1 : -1});
        }
        // Ordered by height at the middle of the slab, because sides that meet at a corner or
        // crossing have equal heights at its edge.
        std::sort(pieces.begin(), pieces.end(), [](const Piece& p, const Piece& q) { return p.ym < q.ym; });
        int winding = 0;
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            // Going upwards, each side passed changes the winding by its direction, and the gap up
            // to the next side is a trapezoid weighted by that winding. The gap is skipped where
            // the winding is 0, as in a hole between sides.
            winding += pieces[i].dir;
            if (winding != 0)
                total += std::abs(winding) * ((pieces[i + 1].y0 - pieces[i].y0) + (pieces[i + 1].y1 - pieces[i].y1)) /
                         2 * (x1 - x0);
        }
    }
    return total;
}

bool self_crossing(std::span<const Pt> c) {
    const size_t n = c.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const Pt &a = c[i], &b = at(c, i + 1), &p = c[j], &q = at(c, j + 1);
            // The first and last sides are neighbours too, through the first corner. In a triangle
            // every pair is.
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            if (!neighbours) {
                if (meet(a, b, p, q)) return true;
                continue;
            }
            // Neighbours share a corner; they cross only by folding back along each other.
            const Pt& shared = j == i + 1 ? b : a;
            const Pt& u = j == i + 1 ? a : b;
            const Pt& v = j == i + 1 ? q : p;
            // In line and pointing the same way from the shared corner, the two sides overlap.
            // With the shared corner at (4,0) and the others at (0,0) and (1,0), the dot product
            // is 12, a fold. A side of no length gives 0 and does not count.
            if (cross(shared, u, v) == 0 &&
                (u[0] - shared[0]) * (v[0] - shared[0]) + (u[1] - shared[1]) * (v[1] - shared[1]) > 0)
                return true;
        }
    return false;
}

// Example: the L (0,0), (6,0), (6,1), (1,1), (1,6), (0,6) has its centroid near (1.86, 1.86),
// outside it. The line at that height meets the sides at x = 0 and x = 1, so the label goes to
// (0.5, 1.86).
Pt label_point(std::span<const Pt> c) {
    if (c.empty()) return {0, 0};
    double a2 = 0, cx = 0, cy = 0, minY = c[0][1], maxY = c[0][1];
    for (size_t i = 0; i < c.size(); ++i) {
        const Pt &p = c[i], &q = at(c, i + 1);
        const double w = p[0] * q[1] - q[0] * p[1];
        a2 += w;
        cx += (p[0] + q[0]) * w;
        cy += (p[1] + q[1]) * w;
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
    }
    // a2 is twice the signed area, hence the 3 rather than the usual 6. It is zero for corners in
    // line or for loops that cancel; the first corner then stands in and the middle height is
    // scanned.
    Pt centroid = a2 != 0 ? Pt{cx / (3 * a2), cy / (3 * a2)} : c[0];
    if (a2 != 0 && !self_crossing(c) && inside(c, centroid)) return centroid;
    // The widest stretch inside on the line through the centroid (or the middle height).
    const double y = a2 != 0 && centroid[1] > minY && centroid[1] < maxY ? centroid[1] : (minY + maxY) / 2;
    std::vector<double> xs;
    for (size_t i = 0; i < c.size(); ++i) {
        const Pt &p = c[i], &q = at(c, i + 1);
        // The same half-open test as in inside: crossings come in even number, so after sorting
        // they pair up as entry and exit.
        if ((p[1] > y) != (q[1] > y)) xs.push_back(p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]));
    }
    std::sort(xs.begin(), xs.end());
    double best = -1;
    Pt out = centroid;
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i + 1] - xs[i] > best) best = xs[i + 1] - xs[i], out = {(xs[i] + xs[i + 1]) / 2, y};
    return out;
}

bool right_angle(const Pt& a, const Pt& b, const Pt& c) {
    const double ux = a[0] - b[0], uy = a[1] - b[1], vx = c[0] - b[0], vy = c[1] - b[1];
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu == 0 || lv == 0) return false;
    // A cosine within what float corners can hold of a right angle.
    return std::fabs(ux * vx + uy * vy) / (lu * lv) < 1e-5;
}

// why must point to a string, as each refusal writes to it. Example: in the L (0,0), (6,0), (6,1),
// (1,1), (1,6), (0,6), making side 1 two points long moves corners 2 to 5 up by 1, and the closing
// side grows from 6 to 7. A plain rectangle is refused, because its closing side would tilt.
std::optional<std::vector<Pt>> with_side(std::span<const Pt> c, size_t side, double length, std::string* why) {
    const size_t n = c.size();
    auto impossible = [why] {
        *why = "Construction impossible !";
        return std::nullopt;
    };
    if (n < 3 || side >= n || !std::isfinite(length) || length <= 0) return impossible();
    const Pt& a = c[side];
    const Pt& b = at(c, side + 1);
    const double old = dist(a, b);
    if (old == 0) return impossible();
    const double delta = length - old;
    const Pt t{(b[0] - a[0]) / old * delta, (b[1] - a[1]) / old * delta};
    // The corners that move, and the side that takes up the difference: from the last corner that
    // moves to the first that stays.
    std::vector<Pt> out(c.begin(), c.end());
    // Normally corners side + 1 to n - 1 move and the closing side adapts. For the closing side
    // itself, corners 0 to n - 2 move, the last corner stays, and the side before it adapts.
    const size_t first = (side + 1) % n, last = side == n - 1 ? n - 2 : n - 1;
    for (size_t i = first;; i = (i + 1) % n) {
        out[i] = {c[i][0] + t[0], c[i][1] + t[1]};
        if (i == last) break;
    }
    const Pt& from = c[last];
    const Pt& to = at(c, last + 1);
    const Pt before = c[(last + n - 1) % n], after = at(c, last + 2);
    const Pt was{to[0] - from[0], to[1] - from[1]};
    const Pt now{to[0] - out[last][0], to[1] - out[last][1]};
    const double lw = std::hypot(was[0], was[1]), ln = std::hypot(now[0], now[1]);
    // A side shorter than a thousandth of a point has gone.
    if (ln < 1e-3) return impossible();
    // With no right angle at either end, the adapting side may tilt freely and the moved corners
    // are returned as they are. A right angle also implies that lw is not zero, so the division
    // below holds.
    if (right_angle(before, from, to) || right_angle(from, to, after)) {
        // It may only grow or shrink along itself.
        const double sine = (was[0] * now[1] - was[1] * now[0]) / (lw * ln);
        // The sine refuses a tilt but is also zero for a side turned right round, so the dot
        // product must be positive as well.
        if (std::fabs(sine) > 1e-6 || was[0] * now[0] + was[1] * now[1] <= 0) return impossible();
        // Along itself exactly: the rounding of the move must not tilt it.
        const double k = ln / lw;
        out[last] = {to[0] - was[0] * k, to[1] - was[1] * k};
        const Pt shift{out[last][0] - c[last][0], out[last][1] - c[last][1]};
        // All the moved corners take the corrected shift, not only the last, so the sides between
        // them keep their length and direction.
        for (size_t i = first;; i = (i + 1) % n) {
            out[i] = {c[i][0] + shift[0], c[i][1] + shift[1]};
            if (i == last) break;
        }
    }
    return out;
}

// [document] -----------------------------------------------------------------------------------------

bool is_room(const Document& doc, HandleId group) { return room_path(doc, group) != 0; }

// A room has exactly one child besides its label groups, and that child is a closed path, not a
// guide, with at least three corners. Adding any other art to the group makes it stop being a
// room.
HandleId room_path(const Document& doc, HandleId group) {
    const Art* g = doc.find(group);
    if (!g || g->type != kGroupArt || !g->parent) return 0;
    auto mark = g->notes.find(kRoomNote);
    if (mark == g->notes.end() || mark->second != "1") return 0;
    HandleId path = 0;
    for (HandleId id : g->children) {
        const Art* a = doc.find(id);
        if (a->type == kGroupArt && a->notes.count(kLabelNote)) continue;
        if (a->type != kPathArt || path) return 0;
        path = id;
    }
    const Art* p = doc.find(path);
    return p && p->closed && !p->guide && p->segments.size() >= 3 ? path : 0;
}

std::vector<Pt> corners(const Document& doc, HandleId group) {
    std::vector<Pt> out;
    if (const Art* p = doc.find(room_path(doc, group)))
        for (const AIPathSegment& s : p->segments) out.push_back({s.p.h, s.p.v});
    return out;
}

std::vector<HandleId> all(const Document& doc) {
    std::vector<std::pair<uint64_t, HandleId>> found;
    std::vector<HandleId> todo;
    for (int32_t i = 0; i < doc.layer_count(); ++i) todo.push_back(doc.layer_group(i));
    while (!todo.empty()) {
        const HandleId id = todo.back();
        todo.pop_back();
        const Art* a = doc.find(id);
        if (!a || a->type != kGroupArt) continue;
        if (is_room(doc, id)) {
            found.emplace_back(a->made, id);
            // The walk does not go down into a room, so a room nested in another is not listed.
            continue;
        }
        todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
    // The stack visits groups in no useful order; sorting on the pair orders by made, then by
    // handle where made is equal.
    std::sort(found.begin(), found.end());
    std::vector<HandleId> out;
    for (auto [made, id] : found) out.push_back(id);
    return out;
}

std::string next_name(const Document& doc) {
    std::vector<bool> taken;
    for (HandleId id : all(doc)) {
        const std::string& name = doc.find(id)->name;
        const std::string_view prefix = "Pièce ";
        // At most six digits may follow the prefix, which bounds both k and the size of taken.
        if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 6) continue;
        size_t k = 0;
        // A number with a leading zero does not count, so « Pièce 03 » leaves 3 free. With « Pièce
        // 1 » and « Pièce 3 » in use the result is « Pièce 2 ».
        bool digits = name[prefix.size()] != '0';
        for (size_t i = prefix.size(); i < name.size() && digits; ++i)
            digits = name[i] >= '0' && name[i] <= '9', k = k * 10 + static_cast<size_t>(name[i] - '0');
        if (!digits) continue;
        if (k >= taken.size()) taken.resize(k + 1);
        taken[k] = true;
    }
    size_t k = 1;
    while (k < taken.size() && taken[k]) ++k;
    return "Pièce " + std::to_string(k);
}

namespace {

HandleId label_of(const Document& doc, HandleId room) {
    for (HandleId id : doc.find(room)->children)
        if (const Art* a = doc.find(id); a->type == kGroupArt && a->notes.count(kLabelNote)) return id;
    return 0;
}

// The label drawn again: the name's outlines centred on the label point.
void relabel(Document& doc, HandleId room) {
    // The old label goes first, so a room with an empty name ends up with none.
    if (HandleId old = label_of(doc, room)) doc.dispose(to_handle<AIArtHandle>(old));
    const Art* g = doc.find(room);
    const std::vector<Pt> c = corners(doc, room);
    if (c.empty() || g->name.empty()) return;
    AIArtHandle label = nullptr;
    if (doc.new_art(kGroupArt, kPlaceInsideOnTop, to_handle<AIArtHandle>(room), &label) != kNoErr) return;
    doc.set_note(label, kLabelNote, "1");
    const std::string name = g->name;
    const Pt at = label_point(c);
    Glyphs& glyphs = Glyphs::of_this_thread();
    const float w = glyphs.width(name, kLabelSize);
    // The baseline a little under the middle of the capitals.
    const AIRealPoint origin{static_cast<float>(at[0]) - w / 2, static_cast<float>(at[1]) - kLabelSize * 0.36f};
    for (const Contour& contour : glyphs.outlines(name, kLabelSize, origin)) {
        AIArtHandle p = nullptr;
        if (doc.new_art(kPathArt, kPlaceInsideOnBottom, label, &p) != kNoErr) return;
        doc.set_segments(p, 0, static_cast<int16_t>(contour.size()), contour.data());
        doc.set_closed(p, true);
        doc.set_stroke(p, Rgb{0, 0, 0}, kLabelStroke);
    }
}

std::vector<AIPathSegment> segments_of(std::span<const Pt> c) {
    std::vector<AIPathSegment> segs;
    for (const Pt& q : c) {
        // Both handles sit on the corner, which makes the sides straight. Coordinates are narrowed
        // to float here, so corners read back may differ slightly from those given.
        AIRealPoint p{static_cast<float>(q[0]), static_cast<float>(q[1])};
        segs.push_back({p, p, p, true});
    }
    return segs;
}

} // namespace

HandleId make(Document& doc, HandleId into, std::span<const Pt> c, const std::string& name) {
    // The segment count is passed on as an int16_t, whose largest value is 32767.
    if (c.size() < 3 || c.size() > 32767) return 0;
    AIArtHandle group = nullptr, path = nullptr;
    if (doc.new_art(kGroupArt, kPlaceInsideOnTop, to_handle<AIArtHandle>(into), &group) != kNoErr) return 0;
    const std::vector<AIPathSegment> segs = segments_of(c);
    if (doc.new_art(kPathArt, kPlaceInsideOnTop, group, &path) != kNoErr ||
        doc.set_segments(path, 0, static_cast<int16_t>(segs.size()), segs.data()) != kNoErr) {
        // Disposing of the group leaves no half-built room behind.
        doc.dispose(group);
        return 0;
    }
    // The closed flag, the note and the name must all be set before relabel: it gets the corners
    // through room_path, which requires the first two, and reads the name from the group.
    doc.set_closed(path, true);
    doc.set_note(group, kRoomNote, "1");
    doc.set_art_name(group, name);
    relabel(doc, from_handle(group));
    return from_handle(group);
}

ASErr rename(Document& doc, HandleId room, std::string_view utf8) {
    if (!is_room(doc, room)) return kBadHandleErr;
    if (utf8.empty() || utf8.size() > kMaxName || !is_utf8(utf8)) return kBadParameterErr;
    // An unchanged name returns early and the label is not redrawn.
    if (doc.find(room)->name == utf8) return kNoErr;
    doc.set_art_name(to_handle<AIArtHandle>(room), utf8);
    relabel(doc, room);
    return kNoErr;
}

ASErr set_corners(Document& doc, HandleId room, std::span<const Pt> c) {
    const HandleId path = room_path(doc, room);
    if (!path) return kBadHandleErr;
    // The corner count is fixed, so the new segments replace the old ones one for one from index
    // 0.
    if (c.size() != doc.find(path)->segments.size()) return kBadParameterErr;
    const std::vector<AIPathSegment> segs = segments_of(c);
    if (ASErr err = doc.set_segments(to_handle<AIArtHandle>(path), 0, static_cast<int16_t>(segs.size()), segs.data()))
        return err;
    relabel(doc, room);
    return kNoErr;
}

} // namespace host::rooms
