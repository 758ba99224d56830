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

// A short name for the image's bytes (16 hex digits), the same for the same content.
std::string image_key(const PlacedImage& image);

struct Art {
    int16_t type = 0;            // kGroupArt, kPathArt or kImageArt
    std::string name;            // UTF-8; empty: the art has no name of its own
    HandleId parent = 0;         // the group it sits in; 0 for a layer's own group
    HandleId layer = 0;          // the layer it belongs to
    std::vector<HandleId> children; // groups: front-most first
    std::vector<AIPathSegment> segments; // paths
    bool closed = false;
    bool guide = false;
    float strokeWidth = 1;       // points; guides are drawn in the guide colour whatever theirs
    Rgb strokeColor{0, 0, 0};
    PlacedImage image;           // images
    uint64_t revision = 0;       // the document's revision at its last change (children included)
    uint64_t deepRevision = 0;   // the same, for a change of it or of anything inside it, however deep
    uint64_t listed = 0;         // the change list it was last put on (see changed_art)
    uint64_t made = 0;           // creation rank in the document (1, 2, ...)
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
// A point of the dump: [h, v], each as its float reads.
DumpValue point_value(const AIRealPoint& p);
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
    HandleId group = 0; // the layer's own group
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

class Document {
public:
    static constexpr double kArtboardWidth = 595.28;  // A4 in points, the default artboard
    static constexpr double kArtboardHeight = 841.89;
    static constexpr size_t kPathReserve = 8;         // segments reserved by every new path

    // One layer, "Calque 1", current. The guide colour of the snapshot comes from prefs (the
    // default colour without them).
    explicit Document(const PrefStore* prefs = nullptr);

    // Becomes a copy of other (artboard, layers, art, current layer) with fresh handles: the old ones
    // go stale and none of other's handles are valid here.
    void replace_with(const Document& other);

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
    // Moves the art (not a layer's own group) to the top of another group, in whatever layer.
    ASErr move_to_group(AIArtHandle art, AIArtHandle group);

    // [images] Placed like new_art; kBadParameterErr without data or size, kNotFiniteErr for a
    // non-finite placement.
    ASErr new_image(int16_t paintOrder, AIArtHandle prep, PlacedImage image, AIArtHandle* out);

    // [transform] Row-vector matrix (h' = a·h + c·v + tx, v' = b·h + d·v + ty) on every anchor and
    // handle, children included. lineScale ≠ 0 scales stroke widths. A non-finite matrix or result is
    // kNotFiniteErr and changes nothing.
    ASErr transform(AIArtHandle art, const AIRealMatrix& m, float lineScale);

    // [layers] index 0 is the topmost layer.
    int32_t layer_count() const { return static_cast<int32_t>(order_.size()); }
    // The count that names the next new layer (« Calque N+1 »); a document read from a file starts
    // it at its layers, and the session puts it back where it was when it rebuilds one.
    int layers_made() const { return layersMade_; }
    void set_layers_made(int made) { layersMade_ = std::max(made, layer_count()); }
    AILayerHandle layer_at(int32_t index) const; // null out of range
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
