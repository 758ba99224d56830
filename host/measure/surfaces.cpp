// The rooms, closed paths, cut-outs and counting markers of the document, measured.
#include "measure/surfaces.h"
#include "measure/rooms.h"

#include "AIArt.h"
#include "core/host.h"
#include "document/document.h"
#include "measure/figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace host {

using json = nlohmann::json;

namespace {

// Curved sides become chords this close to the curve for clipping (document points, 1/7000 mm).
constexpr double kClipTolerance = 0.01;

// A missing key and a key with empty text read the same, as "".
std::string note(const Art& a, const char* key) {
    auto it = a.notes.find(key);
    return it == a.notes.end() ? std::string() : it->second;
}

// The whole text must be one number in C decimal: "250.5" gives 250.5, while "2,5" and "250 cm"
// stop the parse before the end and give no height. from_chars also reads "inf" and "nan", hence
// the finite test; zero and negative heights are refused too.
std::optional<double> height_note(const Art& a) {
    const std::string t = note(a, "height");
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

// Boxes are l, b, r, t, and boxes that merely touch do meet. The box of an empty ring is inverted
// (l = +∞, r = −∞), so it meets nothing.
bool boxes_meet(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

} // namespace

Surfaces::Surfaces(Host& host) : host_(host) {}

// Two segments are enough because curved sides can enclose an area between two corners.
bool Surfaces::closed_path(HandleId id) const {
    const Art* a = host_.document->find(id);
    return a && a->type == kPathArt && a->closed && !a->guide && a->segments.size() >= 2;
}

// The path must exist: the art is dereferenced without a test. The reference returned survives
// later insertions in the map, so callers may hold two at once.
const Surfaces::Cached& Surfaces::cache(HandleId path) {
    const Art& a = *host_.document->find(path);
    const double factor = host_.document->scale().factor();
    Cached& c = cache_[path];
    // A new entry has revision 0, which never counts as a hit, so it is measured at least once.
    // The factor is part of the test because the measures depend on the scale, although the ring
    // stays in document points.
    if (c.revision == a.revision && c.factor == factor && c.revision != 0) return c;
    c.revision = a.revision;
    c.factor = factor;
    c.why.clear();
    c.measures = measure_outline(a.segments, factor, &c.why);
    // An outline that cannot be measured gets an empty ring, which later steps take as nothing to
    // clip.
    c.ring = c.measures ? flatten(a.segments, kClipTolerance) : Ring{};
    c.box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Vec2& p : c.ring)
        c.box = {std::min(c.box[0], p[0]), std::min(c.box[1], p[1]), std::max(c.box[2], p[0]),
                 std::max(c.box[3], p[1])};
    return c;
}

// Rebuilds the rows, cut-outs and counts whole when something moved, in an order that matters:
// walk the layers and measure, give the cut-outs to rooms, work out the nets, and last compare
// each row's json with the one before. The nets must be final by then, since they are part of what
// is compared.
void Surfaces::update(LengthUnit unit) {
    const Document& d = *host_.document;
    const double factor = d.scale().factor();
    // The first call must not stop here, even if the document's revision equals the initial
    // docSeen_; fresh_ sees to that.
    if (fresh_ && d.revision() == docSeen_ && factor == factorSeen_ && unit == unitSeen_) return;
    fresh_ = true;
    docSeen_ = d.revision();
    factorSeen_ = factor;
    unitSeen_ = unit;
    // Moves at every rebuild, even when the rows come out the same; rowsRevision_ is the finer
    // count.
    ++revision_;
    rows_.clear();
    cutouts_.clear();
    counts_.clear();
    std::unordered_map<HandleId, Cached> keep;
    // The paths still listed keep their entries (moved, not copied); the others' go.
    auto take = [&](HandleId path) -> const Cached& {
        // A path already taken has left cache_, so asking cache() again would measure it anew.
        if (auto it = keep.find(path); it != keep.end()) return it->second;
        cache(path);
        // Extracting hands over the map node itself: the ring keeps its address, and references to
        // the entry stay good once it is in `keep`.
        return keep.insert(cache_.extract(path)).position->second;
    };
    // The rooms of « Outil Pièce » by their number in the room lines, which the page sends back.
    std::unordered_map<HandleId, int> numbers;
    // The size is read before the insertion, so the first room gets 1, the second 2. An art that
    // is not among them keeps number 0, and its json then has no "number".
    for (HandleId room : rooms::all(d)) numbers.emplace(room, static_cast<int>(numbers.size()) + 1);
    auto add_row = [&](HandleId art, HandleId path, bool room, const Art& named, const std::string& layer) {
        const Cached& c = take(path);
        Row r;
        r.art = art;
        r.path = path;
        r.room = room;
        if (auto n = numbers.find(art); n != numbers.end()) r.number = n->second;
        r.name = named.name.empty() ? (room ? "Pièce" : "Tracé") : named.name;
        r.category = note(named, "category");
        r.layer = layer;
        r.measures = c.measures;
        r.why = c.why;
        // The net starts as the full area; it is lowered further down for the rooms that receive
        // cut-outs.
        if (c.measures) r.net = c.measures->area;
        if (room) r.height = height_note(named);
        if (r.height && c.measures) r.wall = c.measures->perimeter * *r.height;
        rows_.push_back(std::move(r));
    };
    for (int32_t i = 0; i < d.layer_count(); ++i) {
        const HandleId top = d.layer_group(i);
        const Art* la = d.find(top);
        if (!la) continue;
        const Layer* l = d.layer(la->layer);
        const std::string title = l ? l->title : std::string();
        // On such a layer a closed path is listed only when marked measure="1", so that an
        // imported drawing does not flood the list. Cut-outs are tested before this and count on
        // any layer.
        const bool plan = title.starts_with("Plan p. ");
        std::vector<HandleId> todo{top};
        while (!todo.empty()) {
            const HandleId id = todo.back();
            todo.pop_back();
            const Art* a = d.find(id);
            if (!a) continue;
            if (a->type == kGroupArt) {
                // The whole group counts as one marker, whatever it holds, and the walk does not
                // enter it, so its closed paths give no rows.
                if (const std::string c = note(*a, "count"); !c.empty()) {
                    ++counts_[c];
                    continue;
                }
                // The drawing tool's figures have their own rows; a scale bar's glyphs are no surfaces.
                if (a->parent && Figures::figure_name(a->name) && a->children.size() == 1) continue;
                // The prefix must stay in step with the group name that place_scale_bar gives,
                // whose end varies with the length.
                if (a->name.starts_with("Barre d'échelle")) continue;
                // A room is measured by the first closed path among its direct children. The walk
                // goes no deeper, so other paths in the group give neither rows nor cut-outs, and
                // a group without a closed path gives no row.
                if (note(*a, "room") == "1") {
                    for (HandleId c : a->children)
                        if (closed_path(c)) {
                            add_row(id, c, true, *a, title);
                            break;
                        }
                    continue;
                }
                // Children front-most first: the rows come back-most first, as they were drawn.
                todo.insert(todo.end(), a->children.begin(), a->children.end());
                continue;
            }
            if (!closed_path(id)) continue;
            // Tested before "measure": a path with both notes is a cut-out and never a row. One
            // that cannot be measured is still listed, with area 0 and no room.
            if (note(*a, "deduct") == "1") {
                const Cached& c = take(id);
                cutouts_.push_back({id, 0, a->name.empty() ? "Tracé" : a->name, c.measures ? c.measures->area : 0});
                continue;
            }
            const bool asRoom = note(*a, "measure") == "1";
            if (plan && !asRoom) continue;
            add_row(id, id, asRoom, *a, title);
        }
    }
    // Entries that were not taken are dropped here. From now on cache_ holds the path of every row
    // and cut-out, which the at() calls below rely on.
    cache_ = std::move(keep);

    // Each cut-out goes to the room it shares the most with; then each room's net area.
    std::unordered_map<HandleId, size_t> roomRow;
    // Same condition as the search below, so a room chosen there is sure to be found here.
    for (size_t k = 0; k < rows_.size(); ++k)
        if (rows_[k].room && rows_[k].measures) roomRow.emplace(rows_[k].art, k);
    std::unordered_map<HandleId, std::vector<const Ring*>> byRoom;
    for (Cutout& c : cutouts_) {
        const Cached& cc = cache_.at(c.path);
        if (cc.ring.empty()) continue;
        // Starting from 0 with a strict comparison, a cut-out that only touches a room goes to
        // none, and on a tie the earlier row wins. One that shares 30 with a first room and 12
        // with a second goes to the first alone; the second loses nothing.
        double best = 0;
        for (const Row& r : rows_) {
            if (!r.room || !r.measures) continue;
            const Cached& rc = cache_.at(r.path);
            if (!boxes_meet(rc.box, cc.box)) continue;
            const double shared = overlap_area(rc.ring, cc.ring);
            if (shared > best) best = shared, c.room = r.art;
        }
        // Points into cache_, which must not change until the nets are done.
        if (c.room) byRoom[c.room].push_back(&cc.ring);
    }
    for (auto& [room, rings] : byRoom) {
        Row& r = rows_[roomRow.at(room)];
        std::vector<Ring> cuts;
        cuts.reserve(rings.size());
        for (const Ring* ring : rings) cuts.push_back(*ring);
        r.cutouts = cuts.size();
        auto covered = covered_area(cache_.at(r.path).ring, cuts);
        // When the clipping fails, the net stays at the full area and the row's json shows « — »
        // with the reason instead.
        r.netKnown = covered.has_value();
        if (!covered)
            r.netWhy =
                cache_.at(r.path).ring.size() > kMaxClippedCorners
                    ? "trop de points pour en déduire les découpes (" + std::to_string(kMaxClippedCorners) + " au plus)"
                    : "ses côtés se croisent : les découpes ne peuvent pas en être déduites";
        // The rings are in document points and the area is real, so the covered part is divided by
        // the factor twice: at a factor of 0.02, 4 square points on the drawing are 4 / 0.0004 =
        // 10 000 real ones.
        if (covered) r.net = r.measures->area - *covered / (factor * factor);
        // The covered area comes from chords, the room's from its own outline: a room covered
        // entirely could end just below zero.
        r.net = std::max(r.net, 0.0);
    }

    // Each row's json, made again only when what it shows moved.
    std::vector<HandleId> order;
    order.reserve(rows_.size());
    std::unordered_map<HandleId, RowJson> jsons;
    jsons.reserve(rows_.size());
    for (const Row& r : rows_) {
        order.push_back(r.art);
        const Art* a = d.find(r.art);
        const Art* p = d.find(r.path);
        // Anything make_row_json shows must either move one of the two revisions or be a field
        // compared here; otherwise a stale json is kept.
        RowJson key{a ? a->revision : 0, p ? p->revision : 0, factor,   r.net,   unit,
                    r.netKnown,          r.cutouts,           r.number, r.layer, {}};
        auto old = rowJson_.find(r.art);
        if (old != rowJson_.end() && old->second.artRevision == key.artRevision &&
            old->second.pathRevision == key.pathRevision && old->second.factor == key.factor &&
            old->second.net == key.net && old->second.unit == key.unit && old->second.netKnown == key.netKnown &&
            old->second.cutouts == key.cutouts && old->second.number == key.number && old->second.layer == key.layer) {
            jsons.emplace(r.art, std::move(old->second));
            continue;
        }
        key.json = make_row_json(r, unit);
        // A json made again may come out identical, for instance when a new revision leaves the
        // texts as they were; the row is then not reported.
        if (old == rowJson_.end() || old->second.json != key.json) {
            ++rowsRevision_;
            if (!allChanged_) changedRows_.push_back(r.art);
        }
        jsons.emplace(r.art, std::move(key));
    }
    rowJson_ = std::move(jsons);
    // A row that has gone is noticed here alone, since the loop above sees just the present rows.
    // A mere change of order counts as well.
    if (order != order_) {
        order_ = std::move(order);
        ++structure_;
        ++rowsRevision_;
    }
    // Bounds the list when nobody takes it: with 200 rows, past 1224 entries it gives way to a
    // single "all changed".
    if (changedRows_.size() > 1024 + order_.size()) {
        changedRows_.clear();
        allChanged_ = true;
    }
}

const std::vector<HandleId>& Surfaces::order(LengthUnit unit) {
    update(unit);
    return order_;
}

// Does not update by itself, so ask for order() first. Taking empties the state; when *all is set
// the list is empty. Changes pile up between takes, so an art may appear twice or have gone since,
// and row_json() throws for one that has gone.
std::vector<HandleId> Surfaces::take_changed_rows(bool* all) {
    *all = std::exchange(allChanged_, false);
    return std::exchange(changedRows_, {});
}

json Surfaces::rows_json(LengthUnit unit) {
    update(unit);
    json list = json::array();
    for (HandleId id : order_) list.push_back(rowJson_.at(id).json);
    return list;
}

uint64_t Surfaces::revision(LengthUnit unit) {
    update(unit);
    return revision_;
}

// The reference shows the list as it stands: a later call that rebuilds replaces its contents.
const std::vector<Surfaces::Row>& Surfaces::rows(LengthUnit unit) {
    update(unit);
    return rows_;
}

const std::vector<Surfaces::Cutout>& Surfaces::cutouts(LengthUnit unit) {
    update(unit);
    return cutouts_;
}

const std::map<std::string, size_t>& Surfaces::counts(LengthUnit unit) {
    update(unit);
    return counts_;
}

// Passing the last unit seen avoids a rebuild for the unit alone. The path need not be listed: its
// entry then joins cache_ until the next rebuild. It is never matched with itself.
HandleId Surfaces::room_containing(HandleId path) {
    update(unitSeen_);
    if (!closed_path(path)) return 0;
    const Cached& c = cache(path);
    HandleId room = 0;
    double best = 0;
    for (const Row& r : rows_) {
        if (!r.room || !r.measures || r.path == path) continue;
        const Cached& rc = cache(r.path);
        if (!boxes_meet(rc.box, c.box)) continue;
        const double shared = overlap_area(rc.ring, c.ring);
        if (shared > best) best = shared, room = r.art;
    }
    return room;
}

// Gives plain numbers, not texts; the unit serves just to bring the rows up to date. Rows without
// measures are left out.
std::vector<MeasureLine> Surfaces::lines(LengthUnit unit) {
    update(unit);
    std::vector<MeasureLine> out;
    for (const Row& r : rows_) {
        if (!r.measures) continue;
        out.push_back({r.room ? "Pièce" : "Tracé", r.name, r.category, r.layer, r.measures->area, r.net,
                       r.measures->perimeter, r.wall, r.measures->sides});
    }
    return out;
}

json Surfaces::make_row_json(const Row& r, LengthUnit u) const {
    json j = {{"name", r.name}, {"kind", r.room ? "room" : "path"}, {"category", r.category}, {"layer", r.layer}};
    if (!r.measures) {
        j["why"] = r.why;
        return j;
    }
    const OutlineMeasures& m = *r.measures;
    j["area"] = area_text(m.area, u);
    j["perimeter"] = length_text(m.perimeter, u);
    j["sideCount"] = m.sides.size();
    json sides = json::array();
    // Beyond kSideColumns sides the list stays empty, while "sideCount" still tells how many there
    // are.
    if (m.sides.size() <= kSideColumns)
        for (double s : m.sides) sides.push_back(length_text(s, u));
    j["sides"] = std::move(sides);
    if (r.number) j["number"] = r.number;
    if (r.room) {
        j["net"] = r.netKnown ? area_text(r.net, u) : "—";
        if (!r.netKnown) j["why"] = r.netWhy;
        j["cutouts"] = r.cutouts;
        j["height"] = r.height ? length_text(*r.height, u) : "";
        j["wall"] = r.wall ? area_text(*r.wall, u) : "";
    }
    return j;
}

json Surfaces::fields_json(LengthUnit u, const CategoryTotals& figures) {
    update(u);
    std::unordered_map<HandleId, std::string> roomNames;
    for (const Row& r : rows_)
        if (r.room) roomNames.emplace(r.art, r.name);
    json cuts = json::array();
    for (const Cutout& c : cutouts_) {
        // A cut-out that lies in no room has handle 0, finds no name and shows "".
        auto it = roomNames.find(c.room);
        cuts.push_back(
            {{"name", c.name}, {"area", area_text(c.area, u)}, {"room", it == roomNames.end() ? "" : it->second}});
    }
    // A copy, so that the caller's totals of the figures are left as they were.
    CategoryTotals all = figures;
    for (const Row& r : rows_)
        if (r.measures) add_line(all, r.category, r.net, r.wall.value_or(0));
    json cats = json::array();
    double net = 0, wall = 0;
    size_t count = 0;
    for (const CategoryTotal& t : ordered(all)) {
        count += t.count;
        cats.push_back({{"category", category_title(t.category)},
                        {"count", t.count},
                        {"net", area_text(t.net, u)},
                        {"wall", area_text(t.wall, u)}});
        // Adds the numbers, not the texts shown above, so rounding does not build up in the grand
        // total.
        net += t.net;
        wall += t.wall;
    }
    json counts = json::object();
    for (const auto& [c, n] : counts_) counts[c] = n;
    return {{"deductions", std::move(cuts)},
            {"categories", std::move(cats)},
            {"grandTotal", {{"count", count}, {"net", area_text(net, u)}, {"wall", area_text(wall, u)}}},
            {"counts", std::move(counts)}};
}

} // namespace host
