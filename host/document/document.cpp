// The document model: layers, the art tree, paths and their transforms.
#include "document/document.h"

#include "AIArt.h"
#include "document/numbers.h"
#include "prefs/prefs.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace host {
namespace {

bool finite(const AIRealPoint& p) { return std::isfinite(p.h) && std::isfinite(p.v); }
bool finite(const AIPathSegment& s) { return finite(s.p) && finite(s.in) && finite(s.out); }

// The point is a row vector times the matrix: a and b carry h, c and d carry v. With {0, 1, -1, 0,
// 10, 0} the point (2, 3) becomes (-3 + 10, 2) = (7, 2). compose in transform follows the same
// convention and must change with it.
AIRealPoint apply(const AIRealMatrix& m, AIRealPoint p) {
    return {m.a * p.h + m.c * p.v + m.tx, m.b * p.h + m.d * p.v + m.ty};
}

} // namespace

Document::Document(const PrefStore* prefs) : prefs_(prefs) {
    AILayerHandle first = nullptr;
    insert_layer(nullptr, kPlaceAboveAll, &first);
    current_ = from_handle(first);
    // A new document starts at revision 0, and so does everything in it.
    revision_ = 0;
    layersRevision_ = 0;
    layers_.find(current_)->revision = 0;
    Art& group = *arts_.find(layers_.find(current_)->group);
    group.revision = 0;
    changedArt_.clear();
    group.listed = 0;
}

// Records an edit of an art. The art gets a new revision; its ancestors only take it as
// deepRevision, which tells "changed itself" from "something below changed". With revision_ at 7,
// a touched path gets 8 for both, while its group keeps its revision and gets a deepRevision of 8.
// copy() goes by the revision alone when it reuses a chunk, so an edit without a touch could be
// missing from later copies.
void Document::touch(Art& art, HandleId id) {
    art.revision = art.deepRevision = ++revision_;
    for (Art* up = art.parent ? arts_.find(art.parent) : nullptr; up;
         up = up->parent ? arts_.find(up->parent) : nullptr)
        up->deepRevision = revision_;
    notify(id);
    // The mark holds the number of the list the art was last put in, so an art touched a hundred
    // times during a drag is listed once, without a search.
    if (art.listed != changeList_) {
        art.listed = changeList_;
        changedArt_.push_back(id);
    }
}

int Document::add_art_observer(std::function<void(HandleId)> observer) {
    observers_.emplace_back(++observersMade_, std::move(observer));
    return observersMade_;
}

void Document::remove_art_observer(int id) {
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

// Raising changeList_ puts the marks of all arts out of date at once, so the next touch lists an
// art afresh without a walk to reset them. An id in the list may have been disposed since:
// erase_tree does not take it out, so look each one up before use.
std::vector<HandleId> Document::take_changed_art() {
    ++changeList_;
    return std::exchange(changedArt_, {});
}

// The swap hands the caller's buffer to the document, so a reader that passes the same vector each
// time causes no allocation once both have grown.
void Document::take_changed_art(std::vector<HandleId>& out) {
    ++changeList_;
    out.clear();
    out.swap(changedArt_);
}

// [art] ----------------------------------------------------------------------------------------------

HandleId Document::add_art(int16_t type, HandleId parent, HandleId layer) {
    // The art knows its parent, but the parent does not list it yet and nothing is touched: that
    // is left to the caller. A parent of 0 makes a layer's own group.
    auto [id, art] = arts_.emplace();
    art->type = type;
    art->parent = parent;
    art->layer = layer;
    // A running number in order of making; has_guide_since and dispose_leftovers compare it with
    // an earlier value to tell new art from old.
    art->made = ++artMade_;
    if (type == kPathArt) art->segments.reserve(kPathReserve);
    return id;
}

bool Document::has_guide_since(uint64_t since) const {
    for (const auto& [id, art] : arts_)
        if (art.made > since && art.type == kPathArt && art.guide) return true;
    return false;
}

// Disposes the guides and the empty groups made after `since`, and tells whether any went. A new
// group holding one new guide takes three rounds: the first removes the guide, the second the
// group now empty, the third finds nothing and ends the loop.
bool Document::dispose_leftovers(uint64_t since) {
    bool any = false;
    // A group emptied by a disposal may itself be a leftover: go round until nothing goes.
    for (bool again = true; again;) {
        again = false;
        // Collected first and disposed after the walk, since dispose erases from arts_ and would
        // upset the iteration.
        std::vector<HandleId> gone;
        for (const auto& [id, art] : arts_) {
            if (art.made <= since || !art.parent) continue;
            bool guide = art.type == kPathArt && art.guide;
            bool empty = art.type == kGroupArt && art.children.empty();
            if (guide || empty) gone.push_back(id);
        }
        for (HandleId id : gone) {
            if (dispose(to_handle<AIArtHandle>(id)) == kNoErr) any = again = true;
        }
    }
    return any;
}

// Images are not made here: they need bytes and a size, which new_image checks. The output is
// cleared before the other tests, so a refusal leaves null rather than an old handle.
ASErr Document::new_art(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    if (type != kGroupArt && type != kPathArt) return kBadParameterErr;
    return place(type, paintOrder, prep, out);
}

// Turns the front-to-back order round in every group, the layers' own included; the order of the
// layers stays. A group of fewer than two children reads the same either way and is not touched.
void Document::reverse_all_children() {
    for (auto& [id, art] : arts_)
        if (art.children.size() > 1) {
            std::reverse(art.children.begin(), art.children.end());
            touch(art, id);
        }
}

ASErr Document::new_image(int16_t paintOrder, AIArtHandle prep, PlacedImage image, AIArtHandle* out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    if (!image.data || image.data->empty() || image.width <= 0 || image.height <= 0) return kBadParameterErr;
    const AIRealMatrix& m = image.placement;
    for (float x : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(x)) return kNotFiniteErr;
    ASErr err = place(kImageArt, paintOrder, prep, out);
    if (!err) arts_.find(from_handle(*out))->image = std::move(image);
    return err;
}

// Turns paintOrder into a parent and a position, then links the new art there. Children run front
// to back, so with [A, B, C] and prep B, kPlaceAbove gives [A, N, B, C] and kPlaceBelow [A, B, N,
// C]. kPlaceAboveAll and kPlaceBelowAll ignore prep.
ASErr Document::place(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* out) {
    HandleId parentId = 0;
    size_t at = 0; // position among the parent's children, 0 front-most
    switch (paintOrder) {
    case kPlaceAbove:
    case kPlaceBelow: {
        const Art* ref = find(prep);
        if (!ref) return kBadHandleErr;
        if (!ref->parent) return kBadParameterErr; // a layer's own group has no siblings
        parentId = ref->parent;
        const auto& sib = arts_.find(parentId)->children;
        at = static_cast<size_t>(std::find(sib.begin(), sib.end(), from_handle(prep)) - sib.begin());
        if (paintOrder == kPlaceBelow) ++at;
        break;
    }
    case kPlaceInsideOnTop:
    case kPlaceInsideOnBottom: {
        const Art* ref = find(prep);
        if (!ref) return kBadHandleErr;
        if (ref->type != kGroupArt) return kBadParameterErr;
        parentId = from_handle(prep);
        at = paintOrder == kPlaceInsideOnTop ? 0 : ref->children.size();
        break;
    }
    case kPlaceAboveAll:
        // front() needs a layer: the constructor makes one and delete_layer refuses to remove the
        // last.
        parentId = layers_.find(order_.front())->group;
        at = 0;
        break;
    case kPlaceBelowAll:
        parentId = layers_.find(order_.back())->group;
        at = arts_.find(parentId)->children.size();
        break;
    default: return kBadParameterErr;
    }

    HandleId layer = arts_.find(parentId)->layer;
    HandleId id = add_art(type, parentId, layer);
    auto& children = arts_.find(parentId)->children;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), id);
    *out = to_handle<AIArtHandle>(id);
    // The parent's list of children has changed, so it gets a revision of its own. The art comes
    // second and lifts the parent's deepRevision again: from 10, the parent gets revision 11, the
    // art 12, and the parent's deepRevision ends at 12.
    touch(*arts_.find(parentId), parentId);
    touch(*arts_.find(id), id);
    return kNoErr;
}

// Removes an art and what lies under it, children first. It neither unlinks the art from its
// parent nor touches the parent: dispose does both, while delete_layer and replace_with drop the
// layer itself.
void Document::erase_tree(HandleId id) {
    Art* art = arts_.find(id);
    if (!art) return;
    std::vector<HandleId> children = std::move(art->children);
    for (HandleId c : children) erase_tree(c);
    arts_.erase(id);
    // Told after the erasure: an observer that looks the id up finds nothing, and can so tell a
    // disposal from a change.
    notify(id);
}

// A layer's own group is refused here; it goes with its layer in delete_layer. The parent is
// touched last, when its list and the tree agree again.
ASErr Document::dispose(AIArtHandle handle) {
    Art* art = find_mut(handle);
    if (!art) return kBadHandleErr;
    if (!art->parent) return kBadParameterErr;
    HandleId parentId = art->parent;
    auto& sib = arts_.find(parentId)->children;
    sib.erase(std::remove(sib.begin(), sib.end(), from_handle(handle)), sib.end());
    erase_tree(from_handle(handle));
    touch(*arts_.find(parentId), parentId);
    return kNoErr;
}

ASErr Document::art_type(AIArtHandle handle, int16_t* type) const {
    if (!type) return kBadParameterErr;
    const Art* art = find(handle);
    if (!art) return kBadHandleErr;
    *type = art->type;
    return kNoErr;
}

ASErr Document::first_art_of_layer(AILayerHandle layer, AIArtHandle* out) const {
    if (!out) return kBadParameterErr;
    const Layer* l = find(layer);
    if (!l) return kBadHandleErr;
    *out = to_handle<AIArtHandle>(l->group);
    return kNoErr;
}

ASErr Document::first_child(AIArtHandle handle, AIArtHandle* child) const {
    if (!child) return kBadParameterErr;
    const Art* art = find(handle);
    if (!art) return kBadHandleErr;
    *child = art->children.empty() ? nullptr : to_handle<AIArtHandle>(art->children.front());
    return kNoErr;
}

// A name is the default one when none is stored: the text then depends on the type. Setting an
// empty name therefore brings the default back. Either output may be null.
ASErr Document::art_name(AIArtHandle handle, std::string* utf8, bool* isDefault) const {
    const Art* art = find(handle);
    if (!art) return kBadHandleErr;
    bool dflt = art->name.empty();
    const char* fallback = art->type == kGroupArt ? "<Groupe>" : art->type == kImageArt ? "<Image>" : "<Tracé>";
    if (utf8) *utf8 = dflt ? fallback : art->name;
    if (isDefault) *isDefault = dflt;
    return kNoErr;
}

ASErr Document::set_art_name(AIArtHandle handle, std::string_view utf8) {
    Art* art = find_mut(handle);
    if (!art) return kBadHandleErr;
    art->name.assign(utf8);
    touch(*art, from_handle(handle));
    return kNoErr;
}

namespace {

// The code point at s[i] of well-formed UTF-8, and i moved past it.
char32_t next_code_point(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The lead byte gives the number of bytes to follow, and the mask drops its length bits. For
    // é, C3 A9: one more byte, C3 & 1F = 3, then 3 << 6 | 29 = E9. Nothing here checks the end of
    // s, so the text must have passed is_utf8.
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> more);
    while (more-- > 0) c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

// XML 1.0's NameChar but ':' (which would name a namespace).
bool xml_name_char(char32_t c) {
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == '-' || c == '_' || c == '.';
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0xB7, 0xB7},     {0xC0, 0xD6},     {0xD8, 0xF6},       {0xF8, 0x37D},    {0x37F, 0x1FFF},
        {0x200C, 0x200D}, {0x203F, 0x2040}, {0x2070, 0x218F},   {0x2C00, 0x2FEF}, {0x3001, 0xD7FF},
        {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
    };
    for (auto [lo, hi] : kRanges)
        if (c >= lo && c <= hi) return true;
    return false;
}

} // namespace

// The length limit counts bytes, not characters. is_utf8 has to come before the loop, since
// next_code_point relies on well-formed text; the loop has no step of its own because that call
// moves i.
bool Document::note_key_ok(std::string_view key) {
    if (key.empty() || key.size() > kMaxNoteKey || !is_utf8(key)) return false;
    for (size_t i = 0; i < key.size();)
        if (!xml_name_char(next_code_point(key, i))) return false;
    return true;
}

// An empty text removes the note, so an empty one is not stored. Removing a missing note or
// writing the same text returns before the touch, and the art keeps its revision.
ASErr Document::set_note(AIArtHandle handle, std::string_view key, std::string_view utf8) {
    Art* art = find_mut(handle);
    if (!art) return kBadHandleErr;
    if (!note_key_ok(key) || !is_utf8(utf8)) return kBadParameterErr;
    auto it = art->notes.find(std::string(key));
    if (utf8.empty()) {
        if (it == art->notes.end()) return kNoErr;
        art->notes.erase(it);
    } else if (it == art->notes.end()) {
        art->notes.emplace(key, utf8);
    } else if (it->second != utf8) {
        it->second.assign(utf8);
    } else {
        return kNoErr;
    }
    touch(*art, from_handle(handle));
    return kNoErr;
}

// An empty answer stands for a missing art as well as for a missing note.
std::string Document::note(AIArtHandle handle, std::string_view key) const {
    const Art* art = find(handle);
    if (!art) return {};
    auto it = art->notes.find(std::string(key));
    return it == art->notes.end() ? std::string() : it->second;
}

AIArtHandle Document::parent(AIArtHandle handle) const {
    const Art* art = find(handle);
    return art ? to_handle<AIArtHandle>(art->parent) : nullptr;
}

AILayerHandle Document::layer_of(AIArtHandle handle) const {
    const Art* art = find(handle);
    return art ? to_handle<AILayerHandle>(art->layer) : nullptr;
}

// [paths] --------------------------------------------------------------------------------------------

Art* Document::path_mut(AIArtHandle handle, ASErr* err) {
    // The shared check of the path methods: kBadHandleErr when the handle leads to no art,
    // kBadParameterErr when it leads to another type. The error is set on success too, and the
    // pointer is null only with an error, so callers test just the pointer.
    Art* art = find_mut(handle);
    *err = !art ? kBadHandleErr : art->type != kPathArt ? kBadParameterErr : kNoErr;
    return *err ? nullptr : art;
}

const Art* Document::path(AIArtHandle handle, ASErr* err) const {
    return const_cast<Document*>(this)->path_mut(handle, err);
}

// Cuts the end or adds to it. New segments repeat the last anchor with both handles on it: a path
// of two ending at (5, 6), set to four, gets two more at (5, 6). An empty path gets them at (0,
// 0).
ASErr Document::set_segment_count(AIArtHandle handle, int16_t count) {
    ASErr err;
    Art* p = path_mut(handle, &err);
    if (!p) return err;
    if (count < 0) return kBadParameterErr;
    auto& segs = p->segments;
    if (static_cast<size_t>(count) > segs.size()) {
        AIRealPoint last = segs.empty() ? AIRealPoint{0, 0} : segs.back().p;
        segs.resize(static_cast<size_t>(count), AIPathSegment{last, last, last, kASTrue});
    } else {
        segs.resize(static_cast<size_t>(count));
    }
    touch(*p, from_handle(handle));
    return kNoErr;
}

ASErr Document::segment_count(AIArtHandle handle, int16_t* count) const {
    if (!count) return kBadParameterErr;
    ASErr err;
    const Art* p = path(handle, &err);
    if (!p) return err;
    *count = static_cast<int16_t>(p->segments.size());
    return kNoErr;
}

// Overwrites and, where the range runs past the end, extends: with 4 segments, first 3 and count 3
// replace the last one and add two. The path does not shrink here. first may equal the size, which
// appends; a larger one would leave a gap and is refused.
ASErr Document::set_segments(AIArtHandle handle, int16_t first, int16_t count, const AIPathSegment* in) {
    ASErr err;
    Art* p = path_mut(handle, &err);
    if (!p) return err;
    if (first < 0 || count < 0 || (count > 0 && !in)) return kBadParameterErr;
    auto& segs = p->segments;
    if (static_cast<size_t>(first) > segs.size()) return kOutOfRangeErr;
    size_t end = static_cast<size_t>(first) + static_cast<size_t>(count);
    if (end > 32767) return kOutOfRangeErr;
    // All are checked before the first is written, so a refusal leaves the path as it was.
    for (int16_t i = 0; i < count; ++i)
        if (!finite(in[i])) return kNotFiniteErr;
    if (end > segs.size()) segs.resize(end);
    std::copy(in, in + count, segs.begin() + first);
    touch(*p, from_handle(handle));
    return kNoErr;
}

// The whole range must exist: one that runs past the end is refused and writes nothing, rather
// than a part.
ASErr Document::segments(AIArtHandle handle, int16_t first, int16_t count, AIPathSegment* out) const {
    ASErr err;
    const Art* p = path(handle, &err);
    if (!p) return err;
    if (first < 0 || count < 0 || (count > 0 && !out)) return kBadParameterErr;
    if (static_cast<size_t>(first) + static_cast<size_t>(count) > p->segments.size()) return kOutOfRangeErr;
    std::copy(p->segments.begin() + first, p->segments.begin() + first + count, out);
    return kNoErr;
}

ASErr Document::set_closed(AIArtHandle handle, bool closed) {
    ASErr err;
    Art* p = path_mut(handle, &err);
    if (!p) return err;
    if (p->closed != closed) {
        p->closed = closed;
        touch(*p, from_handle(handle));
    }
    return kNoErr;
}

ASErr Document::closed(AIArtHandle handle, bool* closed) const {
    if (!closed) return kBadParameterErr;
    ASErr err;
    const Art* p = path(handle, &err);
    if (!p) return err;
    *closed = p->closed;
    return kNoErr;
}

ASErr Document::set_guide(AIArtHandle handle, bool guide) {
    ASErr err;
    Art* p = path_mut(handle, &err);
    if (!p) return err;
    p->guide = guide;
    touch(*p, from_handle(handle));
    return kNoErr;
}

ASErr Document::guide(AIArtHandle handle, bool* guide) const {
    if (!guide) return kBadParameterErr;
    ASErr err;
    const Art* p = path(handle, &err);
    if (!p) return err;
    *guide = p->guide;
    return kNoErr;
}

ASErr Document::set_stroke(AIArtHandle handle, Rgb color, float width) {
    ASErr err = kNoErr;
    Art* a = path_mut(handle, &err);
    if (!a) return err;
    // Tested before the sign, since NaN < 0 is false and would pass. A width of 0 is allowed.
    if (!std::isfinite(width)) return kNotFiniteErr;
    if (width < 0) return kBadParameterErr;
    a->strokeColor = color;
    a->strokeWidth = width;
    touch(*a, from_handle(handle));
    return kNoErr;
}

ASErr Document::set_compound(AIArtHandle handle, bool compound) {
    Art* a = find_mut(handle);
    if (!a) return kBadHandleErr;
    if (a->type != kGroupArt) return kBadParameterErr;
    a->compound = compound;
    touch(*a, from_handle(handle));
    return kNoErr;
}

// Checks the paint, brings it to one form, then compares it. The order counts: a dash of {0, 0}
// with offset 3 becomes no dash and offset 0, so it equals the same solid paint already set and
// moves no revision.
ASErr Document::set_paint(AIArtHandle handle, PathPaint paint) {
    ASErr err = kNoErr;
    Art* a = path_mut(handle, &err);
    if (!a) return err;
    if (paint.dash.size() > PathPaint::kMaxDash) return kBadParameterErr;
    for (float x : {paint.fillOpacity, paint.strokeOpacity, paint.dashOffset})
        if (!std::isfinite(x)) return kNotFiniteErr;
    for (float x : paint.dash)
        if (!std::isfinite(x)) return kNotFiniteErr;
    auto unit = [](float x) { return x >= 0 && x <= 1; };
    if (!unit(paint.fillOpacity) || !unit(paint.strokeOpacity) || paint.dashOffset < 0) return kBadParameterErr;
    if (std::any_of(paint.dash.begin(), paint.dash.end(), [](float x) { return x < 0; })) return kBadParameterErr;
    // A pattern of nothing but gaps would draw nothing, and a painter may refuse it: it is a solid line.
    if (std::all_of(paint.dash.begin(), paint.dash.end(), [](float x) { return x == 0; })) paint.dash.clear();
    if (paint.dash.empty()) paint.dashOffset = 0;
    if (a->paint == paint) return kNoErr;
    a->paint = std::move(paint);
    touch(*a, from_handle(handle));
    return kNoErr;
}

// Moves an art to the front of a group, in another layer if need be; within its own group it just
// comes to the front. All refusals come before the first change. Without the walk up from `group`,
// a group moved into its own child would form a ring cut off from the tree.
ASErr Document::move_to_group(AIArtHandle handle, AIArtHandle group) {
    Art* art = find_mut(handle);
    Art* into = find_mut(group);
    if (!art || !into) return kBadHandleErr;
    if (!art->parent || into->type != kGroupArt) return kBadParameterErr;
    // Not into itself or one of its own groups.
    for (HandleId g = from_handle(group); g; g = arts_.find(g)->parent)
        if (g == from_handle(handle)) return kBadParameterErr;
    const HandleId from = art->parent;
    auto& sib = arts_.find(from)->children;
    sib.erase(std::remove(sib.begin(), sib.end(), from_handle(handle)), sib.end());
    touch(*arts_.find(from), from);
    art->parent = from_handle(group);
    into->children.insert(into->children.begin(), from_handle(handle));
    // Each art stores its layer, so the whole subtree is rewritten, with a stack instead of
    // recursion, and each one is touched because its own content has changed.
    std::vector<HandleId> todo{from_handle(handle)};
    while (!todo.empty()) {
        const HandleId id = todo.back();
        Art* a = arts_.find(id);
        todo.pop_back();
        a->layer = into->layer;
        touch(*a, id);
        todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
    touch(*into, from_handle(group));
    return kNoErr;
}

// [transform] ----------------------------------------------------------------------------------------

void Document::geometry(AIArtHandle handle, std::vector<Geometry>& out) const {
    // Appends to out without clearing it; a dead handle adds nothing. Groups are walked through
    // but give no entry. A path comes with an identity placement and an image without segments, as
    // restore picks the fields by type.
    std::vector<HandleId> todo{from_handle(handle)};
    while (!todo.empty()) {
        HandleId id = todo.back();
        todo.pop_back();
        const Art* a = arts_.find(id);
        if (!a) continue;
        if (a->type == kPathArt) out.push_back({id, a->segments, a->strokeWidth, {1, 0, 0, 1, 0, 0}});
        if (a->type == kImageArt) out.push_back({id, {}, a->strokeWidth, a->image.placement});
        todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
}

// Goes by id: an art disposed since the geometry was saved is skipped, and when none is left the
// document keeps its revision.
void Document::restore(const std::vector<Geometry>& saved) {
    bool any = false;
    for (const Geometry& g : saved) {
        Art* a = arts_.find(g.id);
        if (!a) continue;
        if (a->type == kPathArt) {
            // Assigned in place: the path's reserve serves a drag without allocating.
            a->segments.assign(g.segments.begin(), g.segments.end());
            a->strokeWidth = g.strokeWidth;
        } else if (a->type == kImageArt) {
            a->image.placement = g.placement;
        } else {
            continue;
        }
        touch(*a, g.id);
        any = true;
    }
    if (any) touch();
}

// Works in three passes: collect the paths and images, test the results, write them. A lineScale
// of 0 leaves the stroke widths and dashes alone.
ASErr Document::transform(AIArtHandle handle, const AIRealMatrix& m, float lineScale) {
    if (!find(handle)) return kBadHandleErr;
    for (float x : {m.a, m.b, m.c, m.d, m.tx, m.ty, lineScale})
        if (!std::isfinite(x)) return kNotFiniteErr;

    // Every path under the art, depth first; then a dry run so that a refusal changes nothing.
    std::vector<std::pair<HandleId, Art*>> paths, images;
    std::vector<HandleId> todo{from_handle(handle)};
    while (!todo.empty()) {
        HandleId id = todo.back();
        Art* a = arts_.find(id);
        todo.pop_back();
        if (a->type == kPathArt) paths.emplace_back(id, a);
        if (a->type == kImageArt) images.emplace_back(id, a);
        todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
    // An image's placement is composed with the matrix: pixel space, then its placement, then m.
    auto compose = [&m](const AIRealMatrix& p) {
        // The product of p and m in row-vector order, to match apply. A placement scaling by 2 and
        // an m shifting h by 10 give {2, 0, 0, 2, 10, 0}: pixel (1, 1) goes to (2, 2), then to
        // (12, 2). In the other order it would land at (22, 2).
        return AIRealMatrix{p.a * m.a + p.b * m.c, p.a * m.b + p.b * m.d,          p.c * m.a + p.d * m.c,
                            p.c * m.b + p.d * m.d, p.tx * m.a + p.ty * m.c + m.tx, p.tx * m.b + p.ty * m.d + m.ty};
    };
    // Finite factors are not enough: a float ends near 3.4e38, so 1e38 times 10 is already
    // infinite. Hence the results are tested.
    for (const auto& [id, a] : images) {
        AIRealMatrix r = compose(a->image.placement);
        for (float x : {r.a, r.b, r.c, r.d, r.tx, r.ty})
            if (!std::isfinite(x)) return kNotFiniteErr;
    }
    for (const auto& [id, a] : paths) {
        for (const AIPathSegment& s : a->segments)
            if (!finite(apply(m, s.p)) || !finite(apply(m, s.in)) || !finite(apply(m, s.out))) return kNotFiniteErr;
        if (lineScale != 0 && !std::isfinite(a->strokeWidth * lineScale)) return kNotFiniteErr;
        if (lineScale != 0)
            for (float x : a->paint.dash)
                if (!std::isfinite(x * lineScale)) return kNotFiniteErr;
    }
    for (auto& [id, a] : paths) {
        for (AIPathSegment& s : a->segments) {
            s.p = apply(m, s.p);
            s.in = apply(m, s.in);
            s.out = apply(m, s.out);
        }
        // A width of 2 with a lineScale of -1.5 becomes 3: the absolute value keeps widths and
        // dashes from turning negative, which set_stroke and set_paint refuse.
        if (lineScale != 0) {
            // The dashes follow the width, so that a scaled dashed line keeps its look.
            a->strokeWidth = std::fabs(a->strokeWidth * lineScale);
            for (float& x : a->paint.dash) x = std::fabs(x * lineScale);
            a->paint.dashOffset = std::fabs(a->paint.dashOffset * lineScale);
        }
        touch(*a, id);
    }
    for (auto& [id, a] : images) {
        a->image.placement = compose(a->image.placement);
        touch(*a, id);
    }
    touch();
    return kNoErr;
}

// [whole document] -----------------------------------------------------------------------------------

ASErr Document::set_artboard(float width, float height) {
    // Neither NaN nor positive infinity is caught by the test for <= 0, hence the separate
    // isfinite.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return kBadParameterErr;
    artboardWidth_ = width;
    artboardHeight_ = height;
    touch();
    // Taken after touch(), so that it holds the number of this change; document_fields() gives it
    // as the revision of the artboard and the scale.
    settingsRevision_ = revision_;
    return kNoErr;
}

ASErr Document::set_scale(DrawingScale scale) {
    auto bounded = [](double t) {
        return std::isfinite(t) && t >= DrawingScale::kMinTerm && t <= DrawingScale::kMaxTerm;
    };
    if (!bounded(scale.drawing) || !bounded(scale.real)) return kBadParameterErr;
    if (scale == scale_) return kNoErr;
    scale_ = scale;
    touch();
    settingsRevision_ = revision_;
    return kNoErr;
}

// Copies the children of another document's group, in the same order, under fresh ids, behind what
// toGroup already holds; toGroup and layer are ids of this document. `from` must be another
// document, because arts_ grows while the loop walks its lists; both callers refuse themselves.
void Document::copy_children(const Document& from, HandleId fromGroup, HandleId toGroup, HandleId layer) {
    for (HandleId c : from.arts_.find(fromGroup)->children) {
        const Art& src = *from.arts_.find(c);
        HandleId id = add_art(src.type, toGroup, layer);
        Art& dst = *arts_.find(id);
        // Copied field by field, as parent, layer, children and the running numbers must be this
        // document's own. A field added to Art has to be added here too, or replace_with and
        // copy_art_of lose it.
        dst.name = src.name;
        dst.notes = src.notes;
        dst.segments = src.segments;
        dst.closed = src.closed;
        dst.guide = src.guide;
        dst.strokeWidth = src.strokeWidth;
        dst.strokeColor = src.strokeColor;
        dst.paint = src.paint;
        dst.compound = src.compound;
        dst.image = src.image;
        arts_.find(toGroup)->children.push_back(id);
        if (src.type == kGroupArt) copy_children(from, c, id, layer);
    }
}

// Takes over another document's contents under new ids, so handles to the old contents die. The
// test for itself comes first because the next step would erase the source.
void Document::replace_with(const Document& other) {
    if (&other == this) return;
    for (HandleId id : order_) erase_tree(layers_.find(id)->group);
    layers_.clear();
    order_.clear();
    current_ = 0;
    artboardWidth_ = other.artboardWidth_;
    artboardHeight_ = other.artboardHeight_;
    scale_ = other.scale_;
    for (HandleId oid : other.order_) {
        const Layer& src = *other.layers_.find(oid);
        auto [id, layer] = layers_.emplace();
        layer->title = src.title;
        layer->editable = src.editable;
        layer->visible = src.visible;
        layer->group = add_art(kGroupArt, 0, id);
        order_.push_back(id);
        copy_children(other, src.group, layer->group, id);
        // The layers have new ids here, so the current one is found again by matching the source's
        // id.
        if (oid == other.current_) current_ = id;
    }
    if (!current_ && !order_.empty()) current_ = order_.front();
    // Default titles count on from the larger number: with 5 layers made and 3 left in the source,
    // the next one is "Calque 6".
    layersMade_ = std::max(other.layersMade_, layer_count());
    touch_layers();
    settingsRevision_ = revision_;
}

// [copies] -------------------------------------------------------------------------------------------

std::shared_ptr<const DocumentCopy> Document::copy(const DocumentCopy* previous) const {
    // Makes a snapshot whose arts lie in chunks that copies share by pointer. Given the previous
    // copy, only chunks with a difference are built anew; without it all are. Layers and settings
    // are copied each time.
    auto c = std::make_shared<DocumentCopy>();
    std::vector<std::pair<HandleId, const Art*>> arts;
    arts.reserve(arts_.size());
    for (const auto& [id, art] : arts_) arts.emplace_back(id, &art);
    std::sort(arts.begin(), arts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    using Chunk = DocumentCopy::Chunk;
    // A chunk is a fixed range of serials: 0 to kChunk - 1 has key 0, the next kChunk key 1. An
    // art stays in its chunk whatever is made or disposed elsewhere, so one disposal does not
    // shift the chunks after it.
    auto key_of = [](HandleId id) { return (id & kSerialMask) / DocumentCopy::kChunk; };
    size_t p = 0; // the next chunk of `previous` that may match
    for (size_t i = 0; i < arts.size();) {
        const uint64_t key = key_of(arts[i].first);
        size_t end = i;
        while (end < arts.size() && key_of(arts[end].first) == key) ++end;
        // A chunk of the earlier copy serves again when it holds the same art at the same revisions:
        // a change of an art moves its revision, and a disposal changes the list.
        if (previous) {
            while (p < previous->chunks_.size() && previous->chunks_[p]->key < key) ++p;
            if (p < previous->chunks_.size() && previous->chunks_[p]->key == key) {
                const Chunk& old = *previous->chunks_[p];
                bool same = old.arts.size() == end - i;
                for (size_t k = 0; same && k < old.arts.size(); ++k)
                    same = old.arts[k].first == arts[i + k].first &&
                           old.arts[k].second.revision == arts[i + k].second->revision;
                if (same) {
                    // The pointer is shared and no art is copied, so a chunk must not be changed
                    // once it is in a copy.
                    c->chunks_.push_back(previous->chunks_[p]);
                    i = end;
                    continue;
                }
            }
        }
        auto chunk = std::make_shared<Chunk>();
        chunk->key = key;
        chunk->arts.reserve(end - i);
        for (; i < end; ++i) chunk->arts.emplace_back(arts[i].first, *arts[i].second);
        c->chunks_.push_back(std::move(chunk));
    }
    c->artCount_ = arts.size();
    c->artSerial_ = arts_.next_serial();
    for (const auto& [id, layer] : layers_) c->layers_.emplace_back(id, layer);
    c->layerSerial_ = layers_.next_serial();
    c->order_ = order_;
    c->current_ = current_;
    c->layersMade_ = layersMade_;
    c->artboardWidth_ = artboardWidth_;
    c->artboardHeight_ = artboardHeight_;
    c->scale_ = scale_;
    c->revision_ = revision_;
    c->layersRevision_ = layersRevision_;
    c->settingsRevision_ = settingsRevision_;
    c->artMade_ = artMade_;
    return c;
}

// Brings the document back to a copy under the same ids, so handles from that time lead to their
// art again. Observers are told twice: of each present art before it goes, which covers those the
// copy lacks, and of each restored one at the end.
void Document::take(const DocumentCopy& c) {
    for (const auto& [id, art] : arts_) notify(id);
    arts_.clear();
    changedArt_.clear();
    // The list number moves before the marks are set below, so each restored art counts as listed
    // and a touch right after adds no second entry.
    ++changeList_;
    for (const auto& chunk : c.chunks_)
        for (const auto& [id, art] : chunk->arts) {
            Art* a = arts_.put(id, art);
            // Copying a vector need not carry over its spare capacity, so the reserve that add_art
            // gave is made again.
            if (a->type == kPathArt) a->segments.reserve(kPathReserve);
            a->listed = changeList_;
            changedArt_.push_back(id);
        }
    arts_.set_next_serial(c.artSerial_);
    layers_.clear();
    for (const auto& [id, layer] : c.layers_) layers_.put(id, layer);
    layers_.set_next_serial(c.layerSerial_);
    order_ = c.order_;
    current_ = c.current_;
    layersMade_ = c.layersMade_;
    artboardWidth_ = c.artboardWidth_;
    artboardHeight_ = c.artboardHeight_;
    scale_ = c.scale_;
    // The revisions go back with the arts: a copy() made straight after, with c as `previous`,
    // finds the chunks unchanged and shares them.
    revision_ = c.revision_;
    layersRevision_ = c.layersRevision_;
    settingsRevision_ = c.settingsRevision_;
    artMade_ = c.artMade_;
    // Only now are arts, layers and settings all in place, so an observer that reads the document
    // sees it whole.
    for (const HandleId id : changedArt_) notify(id);
}

// The memory this copy adds to `previous`. A chunk held by both is skipped, so over a chain of
// copies, each made from the one before, a shared chunk counts once. Of what an art allocates,
// children, segments and long names are counted.
size_t DocumentCopy::bytes(const DocumentCopy* previous) const {
    size_t n = sizeof *this + chunks_.capacity() * sizeof chunks_[0] + layers_.capacity() * sizeof layers_[0] +
               order_.capacity() * sizeof(HandleId);
    size_t p = 0;
    for (const auto& chunk : chunks_) {
        if (previous) {
            while (p < previous->chunks_.size() && previous->chunks_[p]->key < chunk->key) ++p;
            if (p < previous->chunks_.size() && previous->chunks_[p] == chunk) continue;
        }
        n += sizeof(Chunk) + chunk->arts.capacity() * sizeof(chunk->arts[0]);
        for (const auto& [id, art] : chunk->arts) {
            n += art.children.capacity() * sizeof(HandleId) + art.segments.capacity() * sizeof(AIPathSegment);
            // A short name sits inside the string object, which sizeof already counts; a longer
            // one has a buffer of its own, with a place for the terminating null.
            if (art.name.capacity() > 15) n += art.name.capacity() + 1;
        }
    }
    return n;
}

// [layers] -------------------------------------------------------------------------------------------

HandleId Document::layer_group(int32_t index) const {
    const Layer* l = find(layer_at(index));
    return l ? l->group : 0;
}

AILayerHandle Document::layer_at(int32_t index) const {
    if (index < 0 || index >= layer_count()) return nullptr;
    return to_handle<AILayerHandle>(order_[static_cast<size_t>(index)]);
}

// Gives -1 for null or an unknown layer, which insert_layer, delete_layer and move_layer turn into
// kBadHandleErr.
int32_t Document::layer_index(AILayerHandle layer) const {
    auto it = std::find(order_.begin(), order_.end(), from_handle(layer));
    return it == order_.end() || !layer ? -1 : static_cast<int32_t>(it - order_.begin());
}

ASErr Document::set_current_layer(AILayerHandle layer) {
    if (!find(layer)) return kBadHandleErr;
    if (current_ != from_handle(layer)) {
        current_ = from_handle(layer);
        touch_layers();
    }
    return kNoErr;
}

// base counts only for kPlaceAbove and kPlaceBelow. With [A, B] and base A, above puts the new
// layer at 0 and below at 1, between the two. The new layer does not become the current one.
ASErr Document::insert_layer(AILayerHandle base, int16_t paintOrder, AILayerHandle* out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    size_t at = 0;
    switch (paintOrder) {
    case kPlaceAbove:
    case kPlaceBelow: {
        int32_t i = layer_index(base);
        if (i < 0) return kBadHandleErr;
        at = static_cast<size_t>(i) + (paintOrder == kPlaceBelow ? 1 : 0);
        break;
    }
    case kPlaceAboveAll: at = 0; break;
    case kPlaceBelowAll: at = order_.size(); break;
    default: return kBadParameterErr;
    }
    auto [id, layer] = layers_.emplace();
    // The count does not go down when a layer is deleted: once "Calque 3" is made and deleted, the
    // next is "Calque 4".
    layer->title = "Calque " + std::to_string(++layersMade_);
    // Each layer owns one group without a parent. That missing parent is what dispose,
    // move_to_group and the placements beside an art test in order to refuse it.
    layer->group = add_art(kGroupArt, 0, id);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), id);
    *out = to_handle<AILayerHandle>(id);
    touch_layers();
    // Set after touch_layers(), so that the layer carries the number of this change; the layer
    // setters keep the same order.
    layer->revision = revision_;
    return kNoErr;
}

// Gathers the art of all layers of another document in one layer, behind what it already holds.
// The titles and flags of those layers are not taken over.
ASErr Document::copy_art_of(const Document& from, AILayerHandle layer) {
    Layer* l = layer_mut(layer);
    if (!l || &from == this) return kBadHandleErr;
    // copy_children appends behind: the top layer first stays in front.
    HandleId id = from_handle(layer), group = l->group;
    for (HandleId from_layer : from.order_) copy_children(from, from.layers_.find(from_layer)->group, group, id);
    touch(*arts_.find(group), group);
    return kNoErr;
}

ASErr Document::delete_layer(AILayerHandle layer) {
    int32_t i = layer_index(layer);
    if (i < 0) return kBadHandleErr;
    if (layer_count() == 1) return kBadParameterErr;
    HandleId id = from_handle(layer);
    // The art goes first, while the layer can still be looked up for its group.
    erase_tree(layers_.find(id)->group);
    layers_.erase(id);
    order_.erase(order_.begin() + i);
    // The layer that moves up into the gap becomes current, or else the new last one. In [A, B,
    // C], deleting A gives index 0, which is now B; deleting C gives min(2, 1) = 1, also B.
    if (current_ == id) current_ = order_[static_cast<size_t>(std::min<int32_t>(i, layer_count() - 1))];
    touch_layers();
    return kNoErr;
}

// index is the position in the finished order: moving A to 2 in [A, B, C] first leaves [B, C],
// then gives [B, C, A]. Being below the old count, it is still a valid place after the removal.
ASErr Document::move_layer(AILayerHandle layer, int32_t index) {
    int32_t i = layer_index(layer);
    if (i < 0) return kBadHandleErr;
    if (index < 0 || index >= layer_count()) return kOutOfRangeErr;
    HandleId id = order_[static_cast<size_t>(i)];
    order_.erase(order_.begin() + i);
    order_.insert(order_.begin() + index, id);
    touch_layers();
    return kNoErr;
}

ASErr Document::layer_title(AILayerHandle layer, std::string* utf8) const {
    const Layer* l = find(layer);
    if (!l) return kBadHandleErr;
    if (utf8) *utf8 = l->title;
    return kNoErr;
}

ASErr Document::set_layer_title(AILayerHandle layer, std::string_view utf8) {
    Layer* l = layer_mut(layer);
    if (!l) return kBadHandleErr;
    l->title.assign(utf8);
    touch_layers();
    l->revision = revision_;
    return kNoErr;
}

ASErr Document::layer_editable(AILayerHandle layer, bool* editable) const {
    if (!editable) return kBadParameterErr;
    const Layer* l = find(layer);
    if (!l) return kBadHandleErr;
    *editable = l->editable;
    return kNoErr;
}

ASErr Document::set_layer_editable(AILayerHandle layer, bool editable) {
    Layer* l = layer_mut(layer);
    if (!l) return kBadHandleErr;
    l->editable = editable;
    touch_layers();
    l->revision = revision_;
    return kNoErr;
}

ASErr Document::layer_visible(AILayerHandle layer, bool* visible) const {
    if (!visible) return kBadParameterErr;
    const Layer* l = find(layer);
    if (!l) return kBadHandleErr;
    *visible = l->visible;
    return kNoErr;
}

ASErr Document::set_layer_visible(AILayerHandle layer, bool visible) {
    Layer* l = layer_mut(layer);
    if (!l) return kBadHandleErr;
    l->visible = visible;
    touch_layers();
    l->revision = revision_;
    return kNoErr;
}

// [snapshot] -----------------------------------------------------------------------------------------

std::array<int, 3> Document::guide_color() const {
    double rgb[3] = {PrefStore::kGuideRed, PrefStore::kGuideGreen, PrefStore::kGuideBlue};
    if (prefs_) {
        const char* keys[3] = {"snapomatic/Color/red", "snapomatic/Color/green", "snapomatic/Color/blue"};
        for (int i = 0; i < 3; ++i) prefs_->get_real(nullptr, keys[i], &rgb[i]);
    }
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
        // Tested before the clamp, which lets NaN through, while lround has no defined result for
        // it. A preference of 0.5 gives 127.5, rounded to 128; one of 1.7 is held at 255.
        double c = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0, 1.0) : 0.0;
        out[static_cast<size_t>(i)] = static_cast<int>(std::lround(c * 255));
    }
    return out;
}

// Depends on the bytes alone: the same picture placed twice, at any size, has one key. An image
// without data gives the start value of the hash.
std::string image_key(const PlacedImage& image) {
    // FNV-1a over the bytes: a name for the image's content, not a defence against anyone.
    uint64_t h = 1469598103934665603ull;
    if (image.data)
        for (unsigned char c : *image.data) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    static const char* hex = "0123456789abcdef";
    // Sixteen digits, four bits each, written from the right, so leading zeros stay and keys have
    // one length.
    for (int i = 15; i >= 0; --i, h >>= 4) buf[i] = hex[h & 15];
    buf[16] = 0;
    return buf;
}

namespace {

// The simple fields of a path, read by path_json and offered by path_fields(), so a row added here
// reaches the JSON by itself. The name is the stored one, empty where art_name would give a
// default. Paint, segments and notes are added by path_json.
const PathField kPathFields[] = {
    {"kind", [](const Art&) { return DumpValue::utf8("path"); }},
    {"name", [](const Art& a) { return DumpValue::utf8(a.name); }},
    {"closed", [](const Art& a) { return DumpValue::boolean(a.closed); }},
    {"guide", [](const Art& a) { return DumpValue::boolean(a.guide); }},
    {"stroke",
     [](const Art& a) {
         return DumpValue::integers({a.strokeColor[0], a.strokeColor[1], a.strokeColor[2]});
     }},
    {"strokeWidth", [](const Art& a) { return DumpValue::real(tidy(a.strokeWidth)); }},
};
// In the order of the dump's keys, so that a segment written whole reads as the dump writes it.
const SegmentField kSegmentFields[] = {
    {"in", &AIPathSegment::in}, {"out", &AIPathSegment::out}, {"p", &AIPathSegment::p}};

} // namespace

std::span<const PathField> path_fields() { return kPathFields; }

const char* fill_rule_name(FillRule r) { return r == FillRule::EvenOdd ? "evenodd" : "nonzero"; }
const char* line_cap_name(LineCap c) {
    return c == LineCap::Round ? "round" : c == LineCap::Square ? "square" : "butt";
}
const char* line_join_name(LineJoin j) {
    return j == LineJoin::Round ? "round" : j == LineJoin::Bevel ? "bevel" : "miter";
}

// Writes only what differs from a fresh PathPaint, so a plain path gets no extra key and a reader
// has to take a missing key as the default. The colour is written for a filled path only, so the
// presence of "fill" also says that there is one.
void paint_json(const PathPaint& p, nlohmann::json& path) {
    const PathPaint none;
    if (p.filled) path["fill"] = {p.fillColor[0], p.fillColor[1], p.fillColor[2]};
    if (p.fillRule != none.fillRule) path["fillRule"] = fill_rule_name(p.fillRule);
    if (p.fillOpacity != none.fillOpacity) path["fillOpacity"] = tidy(p.fillOpacity);
    if (p.strokeOpacity != none.strokeOpacity) path["strokeOpacity"] = tidy(p.strokeOpacity);
    if (!p.dash.empty()) {
        nlohmann::json d = nlohmann::json::array();
        for (float x : p.dash) d.push_back(tidy(x));
        path["dash"] = std::move(d);
    }
    if (p.dashOffset != none.dashOffset) path["dashOffset"] = tidy(p.dashOffset);
    if (p.cap != none.cap) path["cap"] = line_cap_name(p.cap);
    if (p.join != none.join) path["join"] = line_join_name(p.join);
}
std::span<const SegmentField> segment_fields() { return kSegmentFields; }
DumpValue point_value(const AIRealPoint& p) { return DumpValue::numbers({tidy(p.h), tidy(p.v)}); }

nlohmann::json notes_json(const Art& art) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, value] : art.notes) j[key] = value;
    return j;
}

// Recursive, with the children front to back. The id has to exist, as it is dereferenced without a
// test; ids out of a layer or a live group's list do. "compound" and "notes" appear only when set.
nlohmann::json Document::art_json(HandleId id) const {
    const Art& a = *arts_.find(id);
    if (a.type == kGroupArt) {
        nlohmann::json children = nlohmann::json::array();
        for (HandleId c : a.children) children.push_back(art_json(c));
        nlohmann::json g = {{"kind", "group"}, {"name", a.name}, {"children", std::move(children)}};
        if (a.compound) g["compound"] = true;
        if (!a.notes.empty()) g["notes"] = notes_json(a);
        return g;
    }
    if (a.type == kImageArt) {
        const PlacedImage& im = a.image;
        const AIRealMatrix& m = im.placement;
        // The bytes stay out of the state: the page fetches them by key.
        nlohmann::json j = {{"kind", "image"},
                            {"name", a.name},
                            {"mime", im.mime},
                            {"pixels", {im.width, im.height}},
                            {"matrix", {tidy(m.a), tidy(m.b), tidy(m.c), tidy(m.d), tidy(m.tx), tidy(m.ty)}},
                            {"key", image_key(im)}};
        if (!a.notes.empty()) j["notes"] = notes_json(a);
        return j;
    }
    return path_json(a);
}

// The order of the assignments does not show in the result: a plain nlohmann::json object keeps
// its keys sorted.
nlohmann::json path_json(const Art& a) {
    nlohmann::json segs = nlohmann::json::array();
    for (const AIPathSegment& s : a.segments) {
        nlohmann::json seg = nlohmann::json::object();
        for (const SegmentField& f : kSegmentFields) seg[f.key] = host::to_json(point_value(s.*f.point));
        segs.push_back(std::move(seg));
    }
    nlohmann::json path = nlohmann::json::object();
    for (const PathField& f : kPathFields) path[f.key] = host::to_json(f.get(a));
    paint_json(a.paint, path);
    path["segments"] = std::move(segs);
    if (!a.notes.empty()) path["notes"] = notes_json(a);
    return path;
}

// Without the art the tree is not walked, so the cost does not grow with the number of figures.
nlohmann::json Document::layer_json(HandleId id, bool withArt) const {
    const Layer& l = *layers_.find(id);
    if (!withArt) return {{"title", l.title}, {"editable", l.editable}, {"visible", l.visible}};
    // The group's children taken, not copied: a layer of 10⁵ figures is built once.
    nlohmann::json group = art_json(l.group);
    nlohmann::json art = std::move(group["children"]);
    return {{"title", l.title}, {"editable", l.editable}, {"visible", l.visible}, {"art", std::move(art)}};
}

uint64_t Document::prefs_revision() const { return prefs_ ? prefs_->revision() : 0; }

namespace {

// Each field comes with the revision that moves when it may have changed, so a reader can skip the
// rest. currentLayer is an index and follows the layers: one inserted in front shifts it though
// the current layer is the same. guideColor is read from the preferences and follows theirs.
const DocumentField kDocumentFields[] = {
    {"artboard",
     [](const Document& d) -> nlohmann::json {
         return {{"width", tidy(d.artboard_width())}, {"height", tidy(d.artboard_height())}};
     },
     [](const Document& d) { return d.settings_revision(); }},
    {"scale",
     [](const Document& d) -> nlohmann::json {
         return {{"drawing", d.scale().drawing}, {"real", d.scale().real}};
     },
     [](const Document& d) { return d.settings_revision(); }},
    {"currentLayer", [](const Document& d) -> nlohmann::json { return d.layer_index(d.current_layer()); },
     [](const Document& d) { return d.layers_revision(); }},
    {"guideColor",
     [](const Document& d) -> nlohmann::json {
         auto c = d.guide_color();
         return {c[0], c[1], c[2]};
     },
     [](const Document& d) { return d.prefs_revision(); }},
};

} // namespace

std::span<const DocumentField> document_fields() { return kDocumentFields; }

nlohmann::json Document::to_json(bool withArt) const {
    nlohmann::json layers = nlohmann::json::array();
    for (HandleId id : order_) layers.push_back(layer_json(id, withArt));
    nlohmann::json j = {{"layers", std::move(layers)}};
    // The same table serves document_fields(), so the whole state and a reader of single fields
    // get the same values.
    for (const DocumentField& f : kDocumentFields) j[f.key] = f.get(*this);
    return j;
}

} // namespace host
