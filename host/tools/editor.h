// What the host's own tools act on: the selection, the anchor of the direct selection, the pen's
// path, the rectangle dragged and the measure (each tool's class, in host_tools.cpp, handles its
// mouse), with the clipboard and the commands of « Édition ». The page and the scripts reach it
// through the same input lines; what it shows is the dump's "edit".
#pragma once

#include "core/handles.h"
#include "core/selection.h"
#include "document/document.h"
#include "tools/host_tools.h"
#include "tools/tools.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Host;
class View;

class Editor final : public SelectionSource {
public:
    explicit Editor(Host& host);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Mouse input for a host tool (its row; null for a host tool that does nothing); modifiers are
    // kAIEvent...Key bits. Any press ends the measure shown.
    void mouse(const HostToolRow* tool, ToolPalette::Mouse kind, AIRealPoint p, uint32_t modifiers);
    // Another tool was chosen: the pen's path ends, a drag in progress is dropped.
    void tool_changed();
    // A press for a plug-in's tool: the host's measuring line goes, as with any other action.
    void press_elsewhere() { clear_measure(); }

    // [selection] Every operation answers whether it did anything. The selection holds top-level
    // art of visible, unlocked layers (a figure is its group); art that goes or whose layer is hidden
    // or locked leaves it.
    bool select_at(AIRealPoint p, bool shift);
    void select_in(float h1, float v1, float h2, float v2, bool shift); // marquee: art it touches
    bool select_all();
    // The art (or the top-level art that holds it) becomes the selection, or joins it / leaves it
    // with shift; false when its layer is hidden or locked, or nothing changed.
    bool select_art(HandleId art, bool shift);
    bool deselect();
    bool nudge(float dh, float dv);
    bool remove_selection();
    bool copy();
    bool cut();
    bool paste();     // in place, on top of the current layer, selected
    bool duplicate(); // 10 pt right and down
    bool move_selection_to(AILayerHandle layer);
    std::vector<HandleId> selection() const override;
    // Return or Escape with the pen: the open path ends. False when none was under way.
    bool end_path();
    // Escape with nothing else to cancel: the selection and the measure go.
    bool escape();

    // [transform] The selection as one object: its bounds (left, bottom, right, top), one of their
    // nine reference points, and the operations on it. Each is one undo step and answers null when it
    // did it, else why not (in French); all or nothing: a refusal changes nothing.
    enum class Ref : uint8_t { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };
    // "tl" "t" "tr" "l" "centre" "r" "bl" "b" "br"; nullopt for another word.
    static std::optional<Ref> ref_from_word(std::string_view word);
    std::optional<std::array<float, 4>> selection_bounds() const;
    static AIRealPoint ref_point(const std::array<float, 4>& bounds, Ref ref);
    // The direction of the first side of the selection's first path, in degrees (-180, 180]: what
    // « Transformation » shows as its angle (0 for a rectangle as drawn); 0 without a path.
    double selection_angle() const;
    const char* transform_selection(const AIRealMatrix& m, std::string_view step);
    const char* move_by(double dh, double dv);
    const char* scale_by(double sx, double sy, Ref ref);
    const char* rotate_by(double degrees, Ref ref); // counter-clockwise, about the reference point
    // The reference point to (x, y), the bounds to w × h (a side of length 0 keeps 0).
    const char* set_bounds(double x, double y, double w, double h, Ref ref);
    const char* set_angle(double degrees, Ref ref);
    enum class Align : uint8_t { Left, HCentre, Right, Top, VCentre, Bottom };
    const char* align(Align how);            // on the selection's bounds, two objects or more
    const char* distribute(bool horizontal); // centres evenly between the outer two, three or more
    // A drag of the selection's handles: start() keeps the selection as it is, then each show()
    // transforms it from there (restore and apply), so the result follows the last point only.
    void start_drag_transform();
    void show_drag_transform(const AIRealMatrix& m);
    void end_drag_transform(std::string_view step);

    // The « Transformation » palette (Fenêtre › Transformation).
    bool transform_palette() const { return transformPalette_; }
    void show_transform_palette(bool shown);

    // [rooms] « Outil Pièce »: the corners laid so far, none when no room is under way. Lengths typed
    // are real lengths (a bare number in the unit of « Mesures »), drawn at the document's scale.
    // Every operation answers whether it did anything, with the reason in *why when it did not.
    bool room_under_way() const { return !roomCorners_.empty(); }
    // A click: the first corner, the next (shift: the side at a multiple of 45°), or on the first
    // corner with three laid, the room closed. A click on the last corner is ignored.
    void room_click(AIRealPoint p, uint32_t modifiers);
    // The side under way laid at the typed length along the mouse's direction; closes the room when
    // it ends on the first corner.
    bool room_length(std::string_view text, std::string* why);
    bool room_close(std::string* why); // Return on an empty entry, a double-click
    bool room_back();                  // Backspace: the last corner taken back
    bool room_abandon();               // Escape: nothing of the room stays
    // Room n (1: the first made) renamed; its side (1: from its first corner) at a typed length.
    bool rename_room(int64_t n, std::string_view utf8, std::string* why);
    bool room_side(int64_t n, int64_t side, std::string_view text, std::string* why);

    // [view] 100 % about the centre, and the whole artboard in the view.
    void actual_size();
    void fit_artboard();

    // The « Calques » palette (Fenêtre › Calques).
    bool layers_palette() const { return layersPalette_; }
    void show_layers_palette(bool shown);

    // [contour] The « Contour » palette (Fenêtre › Contour): the stroke of the selected paths.
    enum class Dash : uint8_t { None, Dashed, Dotted }; // « plein », « tirets », « pointillés »
    struct Contour {
        std::optional<Rgb> color;
        std::optional<float> width; // points
        std::optional<Dash> dash;
    };
    // What the paths of the selection share (those inside its groups, guides aside); a member the
    // paths differ in is empty. Nothing when the selection holds no path.
    std::optional<Contour> contour() const;
    // What is given on every path of the selection, as one step « Contour ». A width must be
    // finite, within 0..kMaxStrokeWidth (0 strokes nothing). A dashed or dotted path keeps the look
    // of its pattern at a new width; a pattern read from another program's file stays as it was.
    // False when nothing changed.
    static constexpr float kMaxStrokeWidth = 1000;
    bool set_contour(const Contour& c);
    // The pattern of a dash at a width, and the dash a path's pattern shows as.
    static std::vector<float> dash_pattern(Dash dash, float width);
    static Dash dash_of(const Art& path);
    bool contour_palette() const { return contourPalette_; }
    void show_contour_palette(bool shown);
    // Where the user put the host's own palettes (« Calques », « Transformation », « Contour »,
    // « Mesures »): the top-left corner in screen pixels, by name; a palette not moved has none and
    // opens at the page's place for it. False for another name.
    using PalettePlaces = std::map<std::string, std::array<int, 2>, std::less<>>;
    bool set_palette_place(std::string_view name, int top, int left);
    const PalettePlaces& palette_places() const { return palettePlaces_; }
    void put_palette_places(PalettePlaces places);

    // The commands of « Édition » (after Annuler and Rétablir) and Fenêtre › Calques, in the menu bar.
    void add_menu_items();

    // One call per user action: it makes one undo step, named as « Annuler » names it
    // ("Déplacement", "Rectangle"...), through the host's stepDone.
    void step(std::string_view name);

    // What outlives the document (the clipboard, the count of steps): a session that rebuilds its
    // models from a new document gives it to the new editor.
    struct Lasting;
    Lasting lasting() const;
    void take(const Lasting& kept);

    // The dump's "edit" member, and a count that moves whenever it may change without the document
    // changing (the selection's bounds follow the document; a measure's texts, its scale and the unit
    // of « Mesures »).
    nlohmann::json to_json() const;
    uint64_t revision() const override { return revision_; }
    // Whether to_json() reads the document now: only through a selection, an anchor or a pen path.
    bool reads_document() const { return !selection_.empty() || anchorPath_ || penPath_; }

    // [toolkit] What the host tools (host_tools.cpp) act on and with.
    Document& doc() const;
    View& view() const;
    float tolerance() const; // 4 view pixels, in points
    // Top-level art under the point in visible, unlocked layers, front-most first; 0 for none.
    HandleId top_at(AIRealPoint p) const;
    HandleId path_at(AIRealPoint p) const; // the front-most path itself
    // The selection itself, art that can no longer be selected taken out first.
    std::vector<HandleId>& held_selection();
    // The anchor of the direct selection (path 0: none).
    void set_anchor(HandleId path, int index) { anchorPath_ = path, anchorIndex_ = index; }
    HandleId anchor_path() const { return anchorPath_; }
    int anchor_index() const { return anchorIndex_; }
    // The point at p's distance from `from` in the direction of a multiple of 45° nearest to p's.
    static AIRealPoint at_45(AIRealPoint from, AIRealPoint p);
    // The pen's open path under way (0: none).
    HandleId pen_path() const { return penPath_; }
    void set_pen_path(HandleId path) { penPath_ = path; }
    // A path on top of the current layer; 0 (with the reason in the information line) when the
    // layer cannot take new art.
    HandleId draw_path(std::vector<AIPathSegment> segments, bool closed);
    // « Outil Comptage »: a marker of the counting category at p, on top of the current layer, the
    // next number of its category in its name (« Prise 3 »); one step. 0 (with the reason in the
    // information line) when the layer cannot take new art.
    HandleId place_marker(AIRealPoint p);
    // The rectangle dragged (left, bottom, right, top); kind as the dump's edit.preview names it.
    void show_rect(const char* kind, float l, float b, float r, float t);
    void set_rect_from(AIRealPoint p) { rectFrom_ = p; } // where the rectangle's drag started
    void hide_rect() { rectShown_ = false; }
    bool rect_shown() const { return rectShown_; }
    const float* rect() const { return rect_; }
    void set_measure(AIRealPoint a, AIRealPoint b);
    // A step in or out about the point, which stays under the pointer.
    void zoom_about(AIRealPoint p, bool out);
    void zoom_to(const float rect[4]); // the rectangle (left, bottom, right, top) fills the view

private:
    struct Copy {
        int16_t type = 0;
        std::string name;
        std::vector<AIPathSegment> segments;
        bool closed = false;
        Rgb color{0, 0, 0};
        float width = 1;
        PathPaint paint;
        bool compound = false;
        PlacedImage image;
        std::vector<Copy> children;
        std::map<std::string, std::string> notes;
    };

public:
    struct Lasting {
        std::vector<Copy> clipboard;
        uint64_t steps = 0;
        std::string lastStep;
        // The selection, by handle: a checkpoint's document copy keeps its handles, so a replay from
        // it starts with what was selected there.
        std::vector<HandleId> selection;
    };

private:
    bool hit(HandleId art, AIRealPoint p, float tolerance) const;
    bool selectable(HandleId art) const;
    bool select_top(HandleId top, bool shift); // top-level art or 0
    void prune() const;
    // The current layer's own group, or 0 (with the reason in the information line) when it cannot
    // take new art.
    HandleId drawing_group();
    HandleId make(const Copy& c, HandleId group, bool top);
    Copy copy_of(HandleId art) const;
    std::string measure_info() const;
    // « 3,53 cm   45,0° »: the real length from a to b and its direction, as the measure writes them.
    std::string length_and_angle(AIRealPoint a, AIRealPoint b) const;
    // « Objet › Déduire de la pièce » (deduct) and « Mesurer comme pièce »: the closed paths of the
    // selection marked; a cut-out that lies in no room is refused, named in the information line.
    void mark_selected_paths(bool deduct);
    std::array<double, 2> room_target() const; // where the side under way ends: the pointer, shift applied
    std::string room_side_text() const;        // the side under way's real length, « 4,20 m »
    std::string room_info() const;
    std::string room_measures(HandleId room) const;
    std::optional<double> typed_length(std::string_view text, std::string* why) const; // document points
    HandleId room_numbered(int64_t n, std::string* why) const;
    void clear_measure();
    void refresh_menus();
    nlohmann::json address(HandleId art) const;
    nlohmann::json contour_json() const;

    Host& host_;
    uint64_t revision_ = 0;
    mutable std::vector<HandleId> selection_;
    HandleId anchorPath_ = 0;
    int anchorIndex_ = -1;
    HandleId penPath_ = 0;
    // Kept in doubles: sides typed along right angles come back exactly to the first corner.
    std::vector<std::array<double, 2>> roomCorners_;
    uint32_t pointerModifiers_ = 0;
    // One object per host tool, made at its first press; the one whose drag is under way.
    std::map<const HostToolRow*, std::unique_ptr<HostTool>> tools_;
    HostTool* pressed_ = nullptr;
    AIRealPoint pointer_{0, 0};
    bool rectShown_ = false;
    const char* rectKind_ = "rectangle";
    float rect_[4] = {0, 0, 0, 0}; // left, bottom, right, top: rectangle, marquee or zoom preview
    AIRealPoint rectFrom_{0, 0};
    bool measured_ = false;
    AIRealPoint measureFrom_{0, 0}, measureTo_{0, 0};
    std::string info_;
    std::vector<Copy> clipboard_;
    bool layersPalette_ = false;
    bool transformPalette_ = false;
    std::vector<Document::Geometry> dragStart_; // the selection as its handles' drag found it
    bool dragChanged_ = false;
    bool contourPalette_ = false;
    PalettePlaces palettePlaces_;
    uint64_t steps_ = 0;
    std::string lastStep_;
};

} // namespace host
