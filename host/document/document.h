// The document: an artboard (A4 by default), a stack of layers (index 0 on top), each owning one group,
// and the art tree of groups, paths and placed images inside them. Handles are checked ids; disposed
// art stays stale forever, even across replace_with().
// Path writes made while tracking the mouse do not allocate: paths reserve their segments up front.
#pragma once

#include "ASTypes.h"
#include <cstddef> // before handles.h, which uses size_t
#include "core/dump_value.h"
#include "core/handles.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class PrefStore;

// Art made by the host only (the plug-in never creates one): a placed bitmap.
inline constexpr int16_t kImageArt = 100;

struct PlacedImage {
    std::string mime;                        // "image/png" or "image/jpeg"
    std::shared_ptr<const std::string> data; // the file's bytes, shared by copies of the document
    int32_t width = 0, height = 0;           // pixels
    // From pixel space (x right, y down from the image's top-left corner) to document points.
    AIRealMatrix placement{1, 0, 0, 1, 0, 0};
};

using Rgb = std::array<uint8_t, 3>;

// How a path paints besides its stroke's colour and width. The defaults paint as a path always did:
// no fill, the stroke opaque, solid, butt caps and mitred joins.
enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };
struct PathPaint {
    static constexpr size_t kMaxDash = 16; // lengths of a dash pattern
    bool filled = false;
    Rgb fillColor{0, 0, 0};
    FillRule fillRule = FillRule::NonZero;
    float fillOpacity = 1, strokeOpacity = 1; // 0..1, each over its own paint
    std::vector<float> dash;                  // on, off, on... in points; empty: a solid stroke
    float dashOffset = 0;                     // points into the pattern where the path starts
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    bool operator==(const PathPaint&) const = default;
    // The fill reaches the page: the path is filled, and not fully transparent.
    bool paints_fill() const { return filled && fillOpacity > 0; }
};

// A short name for the image's bytes (16 hex digits), the same for the same content.
std::string image_key(const PlacedImage& image);

struct Art {
    int16_t type = 0;                    // kGroupArt, kPathArt or kImageArt
    std::string name;                    // UTF-8; empty: the art has no name of its own
    HandleId parent = 0;                 // the group it sits in; 0 for a layer's own group
    HandleId layer = 0;                  // the layer it belongs to
    std::vector<HandleId> children;      // groups: front-most first
    std::vector<AIPathSegment> segments; // paths
    bool closed = false;
    bool guide = false;
    // Groups: the contours of one shape (another program's path of several), which fill as one,
    // by their fill rule, so that a wall's openings stay open.
    bool compound = false;
    float strokeWidth = 1; // points; guides are drawn in the guide colour whatever theirs
    Rgb strokeColor{0, 0, 0};
    PathPaint paint;           // fill, opacity, dashes, caps and joins; a width of 0 strokes nothing
    PlacedImage image;         // images
    uint64_t revision = 0;     // the document's revision at its last change (children included)
    uint64_t deepRevision = 0; // the same, for a change of it or of anything inside it, however deep
    uint64_t listed = 0;       // the change list it was last put on (see changed_art)
    uint64_t made = 0;         // creation rank in the document (1, 2, ...)
    // What the host's own tools keep on the art (a room's marker, its category...): UTF-8 both,
    // keys usable in an XML name (see Document::set_note), no empty value.
    std::map<std::string, std::string> notes;
};

// A path's members in the dump but its segments, and a segment's, one row each: the dump and the
// publisher's patches read the same rows.
struct PathField {
    const char* key;
    DumpValue (*get)(const Art&);
};
std::span<const PathField> path_fields();
struct SegmentField {
    const char* key;
    AIRealPoint AIPathSegment::*point;
};
std::span<const SegmentField> segment_fields();
// The paint's names as the dump and SVG spell them ("evenodd", "round", "bevel"...).
const char* fill_rule_name(FillRule rule);
const char* line_cap_name(LineCap cap);
const char* line_join_name(LineJoin join);
// The path's paint into its dump form: only the members that differ from the default, so that the
// form of a path painted as they all were stays as it was.
void paint_json(const PathPaint& paint, nlohmann::json& path);
// A point of the dump: [h, v], each as its float reads.
DumpValue point_value(const AIRealPoint& p);
// The art's notes as the dump writes them (an object, key to value); the dump leaves out an empty one.
nlohmann::json notes_json(const Art& art);
// A path's member of the dump, built from its table of members and segments.
nlohmann::json path_json(const Art& path);

class Document;
// The document's members in the dump beside its layers, one row each, with a count that moves
// whenever the row's value may change: to_json() and the publisher's patches read the same rows.
struct DocumentField {
    const char* key;
    nlohmann::json (*get)(const Document&);
    uint64_t (*revision)(const Document&);
};
std::span<const DocumentField> document_fields();

struct Layer {
    std::string title; // UTF-8
    bool editable = true;
    bool visible = true;
    HandleId group = 0;    // the layer's own group
    uint64_t revision = 0; // the document's revision at its last change of title or flags
};

// The drawing's scale: `drawing` units on the drawing stand for `real` units of the real object (the
// direction of the panel's ratios, 1/100 draws 100 cm as 1 cm). It belongs to the document so that it
// is saved and reopened with it; both terms are finite, within [kMinTerm, kMaxTerm].
struct DrawingScale {
    static constexpr double kMinTerm = 0.0001, kMaxTerm = 10000;
    double drawing = 1, real = 1;
    double factor() const { return drawing / real; } // document length = real length × factor
    bool operator==(const DrawingScale&) const = default;
};

// A document as it stood, immutable (a state of the undo history). Its art is held in chunks of
// consecutive handles, and a copy made with an earlier one at hand shares the chunks whose art has
// not changed since, so that copies of a growing document cost what changed, not its size.
class DocumentCopy {
public:
    size_t art_count() const { return artCount_; }
    // Memory held by the chunks this copy does not share with `previous` (for the benchmarks).
    size_t bytes(const DocumentCopy* previous) const;

private:
    friend class Document;
    struct Chunk {
        uint64_t key = 0;                           // serial / kChunk of every art in it
        std::vector<std::pair<HandleId, Art>> arts; // in handle order
    };
    static constexpr uint64_t kChunk = 32;
    std::vector<std::shared_ptr<const Chunk>> chunks_; // by key
    size_t artCount_ = 0;
    uint64_t artSerial_ = 1;
    std::vector<std::pair<HandleId, Layer>> layers_;
    uint64_t layerSerial_ = 1;
    std::vector<HandleId> order_;
    HandleId current_ = 0;
    int layersMade_ = 0;
    float artboardWidth_ = 0, artboardHeight_ = 0;
    DrawingScale scale_;
    uint64_t revision_ = 0, layersRevision_ = 0, settingsRevision_ = 0, artMade_ = 0;
};

class Document {
public:
    static constexpr double kArtboardWidth = 595.28; // A4 in points, the default artboard
    static constexpr double kArtboardHeight = 841.89;
    static constexpr size_t kPathReserve = 8; // segments reserved by every new path

    // One layer, "Calque 1", current. The guide colour of the snapshot comes from prefs (the
    // default colour without them).
    explicit Document(const PrefStore* prefs = nullptr);

    // Becomes a copy of other (artboard, layers, art, current layer) with fresh handles: the old ones
    // go stale and none of other's handles are valid here.
    void replace_with(const Document& other);

    // A copy of what the document holds now, handles, revisions and counts included; with
    // `previous` (an earlier copy of this document or of one it was taken from), the art unchanged
    // since is shared with it.
    std::shared_ptr<const DocumentCopy> copy(const DocumentCopy* previous = nullptr) const;
    // Becomes what the copy holds, handles, revisions and counts included: handles of the copy's
    // time are valid again. Every art counts as changed, and the observers hear of each.
    void take(const DocumentCopy& copy);

    const DrawingScale& scale() const { return scale_; }
    // kBadParameterErr unless both terms are finite and within DrawingScale's bounds.
    ASErr set_scale(DrawingScale scale);

    float artboard_width() const { return artboardWidth_; }
    float artboard_height() const { return artboardHeight_; }
    // kBadParameterErr unless both are finite and positive.
    ASErr set_artboard(float width, float height);

    // [art]
    // paintOrder: kPlaceAbove/kPlaceBelow (prep any art but a layer group), kPlaceInsideOnTop/
    // kPlaceInsideOnBottom (prep a group), kPlaceAboveAll/kPlaceBelowAll (prep ignored).
    // kBadHandleErr for a stale prep, kBadParameterErr for a bad type, order or prep kind.
    ASErr new_art(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* out);
    // Every group's children in the opposite order. A reader that adds each element inside on the
    // bottom, in its file's order (a constant time each), then holds what placing each on top gives
    // (a time that grows with the siblings before it, so a file of N paths took N² / 2 moves).
    void reverse_all_children();
    // Removes the art and all it holds. A layer's own group cannot be disposed (kBadParameterErr).
    ASErr dispose(AIArtHandle art);
    // How many art objects were ever made: art made later has a higher `made` rank.
    uint64_t art_made() const { return artMade_; }
    // A construction abandoned: disposes of the guides and of the groups left empty among the art
    // made after rank `since`. Answers whether anything went.
    bool dispose_leftovers(uint64_t since);
    // A guide made after rank `since` is still there: a construction is under way.
    bool has_guide_since(uint64_t since) const;
    bool valid(AIArtHandle art) const { return find(art) != nullptr; }
    const Art* find(AIArtHandle art) const { return arts_.find(from_handle(art)); }
    const Art* find(HandleId id) const { return arts_.find(id); }
    ASErr art_type(AIArtHandle art, int16_t* type) const;
    ASErr first_art_of_layer(AILayerHandle layer, AIArtHandle* art) const;
    ASErr first_child(AIArtHandle art, AIArtHandle* child) const; // null for an empty group or a path
    // The art's own name, or its default one ("<Groupe>", "<Tracé>") with *isDefault true.
    ASErr art_name(AIArtHandle art, std::string* utf8, bool* isDefault) const;
    ASErr set_art_name(AIArtHandle art, std::string_view utf8);
    // [notes] An empty value takes the note away. kBadParameterErr for a key that is empty, longer
    // than kMaxNoteKey or not made of XML name characters (the file writes it in an attribute's
    // name), or for a key or value that is not UTF-8.
    static constexpr size_t kMaxNoteKey = 64;
    static bool note_key_ok(std::string_view key);
    ASErr set_note(AIArtHandle art, std::string_view key, std::string_view utf8);
    // The note's value, empty when the art has none of that key or is stale.
    std::string note(AIArtHandle art, std::string_view key) const;
    // The parent group (null for a layer's own group) and the layer the art belongs to.
    AIArtHandle parent(AIArtHandle art) const;
    AILayerHandle layer_of(AIArtHandle art) const;

    // [paths] kBadParameterErr when the art is not a path.
    ASErr set_segment_count(AIArtHandle path, int16_t count); // growth repeats the last anchor
    ASErr segment_count(AIArtHandle path, int16_t* count) const;
    // Past the end extends the path to first + count; first > count is kOutOfRangeErr; a non-finite
    // coordinate is kNotFiniteErr and nothing is written.
    ASErr set_segments(AIArtHandle path, int16_t first, int16_t count, const AIPathSegment* segments);
    ASErr segments(AIArtHandle path, int16_t first, int16_t count, AIPathSegment* out) const;
    ASErr set_closed(AIArtHandle path, bool closed);
    ASErr closed(AIArtHandle path, bool* closed) const;
    ASErr set_guide(AIArtHandle path, bool guide);
    ASErr guide(AIArtHandle path, bool* guide) const;
    // Width in points (finite, ≥ 0) and colour of a path's stroke.
    ASErr set_stroke(AIArtHandle path, Rgb color, float width);
    // Marks a group as one shape of several contours (see Art::compound); for a group being made,
    // before it is shown. kBadParameterErr when the art is not a group.
    ASErr set_compound(AIArtHandle group, bool compound);
    // The rest of a path's paint: kBadParameterErr for an opacity outside 0..1, a negative dash
    // length or offset, more than kMaxDash lengths; kNotFiniteErr for a non-finite one. A pattern
    // whose lengths are all 0 is a solid stroke.
    ASErr set_paint(AIArtHandle path, PathPaint paint);
    // Moves the art (not a layer's own group) to the top of another group, in whatever layer.
    ASErr move_to_group(AIArtHandle art, AIArtHandle group);

    // [images] Placed like new_art; kBadParameterErr without data or size, kNotFiniteErr for a
    // non-finite placement.
    ASErr new_image(int16_t paintOrder, AIArtHandle prep, PlacedImage image, AIArtHandle* out);

    // [transform] Row-vector matrix (h' = a·h + c·v + tx, v' = b·h + d·v + ty) on every anchor and
    // handle, children included. lineScale ≠ 0 scales stroke widths. A non-finite matrix or result is
    // kNotFiniteErr and changes nothing.
    ASErr transform(AIArtHandle art, const AIRealMatrix& m, float lineScale);
    // What transform() changes, for the art and all it holds: a drag that transforms from where it
    // started each time (so that its result depends on the pointer, not on the moves on its way)
    // and an operation that must be all or nothing put it back with restore().
    struct Geometry {
        HandleId id = 0;
        std::vector<AIPathSegment> segments; // paths
        float strokeWidth = 1;
        AIRealMatrix placement{1, 0, 0, 1, 0, 0}; // images
    };
    void geometry(AIArtHandle art, std::vector<Geometry>& out) const;
    // Art gone since, or no longer of its kind, is passed over.
    void restore(const std::vector<Geometry>& saved);

    // [layers] index 0 is the topmost layer.
    int32_t layer_count() const { return static_cast<int32_t>(order_.size()); }
    // The count that names the next new layer (« Calque N+1 »); a document read from a file starts
    // it at its layers, and the session puts it back where it was when it rebuilds one.
    int layers_made() const { return layersMade_; }
    void set_layers_made(int made) { layersMade_ = std::max(made, layer_count()); }
    AILayerHandle layer_at(int32_t index) const;    // null out of range
    int32_t layer_index(AILayerHandle layer) const; // -1 for a bad handle
    const Layer* find(AILayerHandle layer) const { return layers_.find(from_handle(layer)); }
    AILayerHandle current_layer() const { return to_handle<AILayerHandle>(current_); }
    ASErr set_current_layer(AILayerHandle layer);
    // kPlaceAbove/kPlaceBelow relative to base, kPlaceAboveAll/kPlaceBelowAll (base may be null).
    // The new layer is editable, visible, titled "Calque N", and does not become current.
    ASErr insert_layer(AILayerHandle base, int16_t paintOrder, AILayerHandle* out);
    // Copies the art of every layer of `from` into layer's own group, behind what it holds, in from's
    // order (its top layer's art front-most). kBadHandleErr for a stale layer.
    ASErr copy_art_of(const Document& from, AILayerHandle layer);
    // Removes the layer and its art; the last layer cannot go (kBadParameterErr). When it was current,
    // the layer that takes its place (or the one above) becomes current.
    ASErr delete_layer(AILayerHandle layer);
    // Puts the layer at index (0: top) of the stack; kOutOfRangeErr past the end.
    ASErr move_layer(AILayerHandle layer, int32_t index);
    ASErr layer_title(AILayerHandle layer, std::string* utf8) const;
    ASErr set_layer_title(AILayerHandle layer, std::string_view utf8);
    ASErr layer_editable(AILayerHandle layer, bool* editable) const;
    ASErr set_layer_editable(AILayerHandle layer, bool editable); // lock = not editable
    ASErr layer_visible(AILayerHandle layer, bool* visible) const;
    ASErr set_layer_visible(AILayerHandle layer, bool visible);

    // The layer's own group (the root of its art), or 0.
    HandleId layer_group(int32_t index) const;

    // Bumped by every change; the annotation layer and the page redraw when it moves.
    uint64_t revision() const { return revision_; }
    // Bumped by changes of the layer stack, a layer's title or flags, or the current layer.
    uint64_t layers_revision() const { return layersRevision_; }
    // Bumped by changes of the artboard or the drawing scale.
    uint64_t settings_revision() const { return settingsRevision_; }
    // The preferences' count (the guide colour is one), 0 without them.
    uint64_t prefs_revision() const;
    size_t art_count() const { return arts_.size(); }
    // The art changed since the last take_changed_art() (its own fields, or the list of its
    // children), each once, in the order of their first change; disposed art may be among them.
    // The publisher takes them so that the cost of a publication follows what changed, not the
    // size of the document.
    std::vector<HandleId> take_changed_art();
    // The same into out, whose capacity goes on serving the next changes.
    void take_changed_art(std::vector<HandleId>& out);
    // Called with the art's id whenever it changes as take_changed_art() counts it, and when it goes:
    // readers besides the publisher (the figures' measures, the snapping index) follow the document
    // by it. The answer names the observer for remove_art_observer().
    int add_art_observer(std::function<void(HandleId)> observer);
    void remove_art_observer(int id);
    const std::vector<HandleId>& layer_order() const { return order_; }
    const Layer* layer(HandleId id) const { return layers_.find(id); }
    // The dump's form of one art object (its children included).
    nlohmann::json art_json(HandleId id) const;
    // The dump's form of one layer (its art included).
    // withArt false: without the layer's "art" (a reader that keeps the art its own way).
    nlohmann::json layer_json(HandleId id, bool withArt = true) const;

    // 0..255 from the host's smart-guide colour preferences ("snapomatic/Color/*").
    std::array<int, 3> guide_color() const;

    // The "document" part of the snapshot (art listed front-most first).
    nlohmann::json to_json(bool withArt = true) const;

private:
    const PrefStore* prefs_;
    Art* find_mut(AIArtHandle art) { return arts_.find(from_handle(art)); }
    Art* path_mut(AIArtHandle art, ASErr* err);
    const Art* path(AIArtHandle art, ASErr* err) const;
    Layer* layer_mut(AILayerHandle layer) { return layers_.find(from_handle(layer)); }
    HandleId add_art(int16_t type, HandleId parent, HandleId layer);
    ASErr place(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* out);
    void copy_children(const Document& from, HandleId fromGroup, HandleId toGroup, HandleId layer);
    void erase_tree(HandleId id);
    void touch() { ++revision_; }
    void touch(Art& art, HandleId id);
    void touch_layers() { layersRevision_ = ++revision_; }

    HandleTable<Art, Kind::Art> arts_;
    HandleTable<Layer, Kind::Layer> layers_;
    std::vector<HandleId> order_; // layers, top first
    HandleId current_ = 0;
    int layersMade_ = 0;
    float artboardWidth_ = static_cast<float>(kArtboardWidth);
    float artboardHeight_ = static_cast<float>(kArtboardHeight);
    DrawingScale scale_;
    uint64_t revision_ = 0, layersRevision_ = 0, settingsRevision_ = 0;
    uint64_t artMade_ = 0;
    std::vector<HandleId> changedArt_;
    uint64_t changeList_ = 1;
    std::vector<std::pair<int, std::function<void(HandleId)>>> observers_;
    int observersMade_ = 0;
    void notify(HandleId id) {
        for (auto& o : observers_) o.second(id);
    }
};

} // namespace host
