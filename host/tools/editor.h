// The host's own tools at work: the selection and the direct selection, the pen, the rectangle, the
// eyedropper, the measure, the hand and the zoom, with the clipboard and the commands of « Édition ».
// The page and the scripts reach it through the same input lines; what it shows is the dump's "edit".
#pragma once

#include "core/handles.h"
#include "document/document.h"
#include "tools/tools.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Host;

class Editor {
public:
    enum class Tool : uint8_t { None, Select, Direct, Pen, Rectangle, Eyedropper, Measure, Hand, Zoom };
    // The host tool with that internal name (Mac Roman); None for another.
    static Tool tool_of(std::string_view macName);

    explicit Editor(Host& host);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Mouse input for a host tool; modifiers are kAIEvent...Key bits. Any press ends the measure shown.
    void mouse(Tool tool, ToolPalette::Mouse kind, AIRealPoint p, uint32_t modifiers);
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
    std::vector<HandleId> selection() const;
    // Return or Escape with the pen: the open path ends. False when none was under way.
    bool end_path();
    // Escape with nothing else to cancel: the selection and the measure go.
    bool escape();

    // [view] 100 % about the centre, and the whole artboard in the view.
    void actual_size();
    void fit_artboard();

    // The « Calques » palette (Fenêtre › Calques).
    bool layers_palette() const { return layersPalette_; }
    void show_layers_palette(bool shown);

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
    // changing (the selection's bounds follow the document).
    nlohmann::json to_json() const;
    uint64_t revision() const { return revision_; }
    // Whether to_json() reads the document now: only through a selection, an anchor or a pen path.
    bool reads_document() const { return !selection_.empty() || anchorPath_ || penPath_; }

private:
    struct Copy {
        int16_t type = 0;
        std::string name;
        std::vector<AIPathSegment> segments;
        bool closed = false;
        Rgb color{0, 0, 0};
        float width = 1;
        PlacedImage image;
        std::vector<Copy> children;
    };

public:
    struct Lasting {
        std::vector<Copy> clipboard;
        uint64_t steps = 0;
        std::string lastStep;
    };

private:
    enum class Drag : uint8_t { None, Move, Marquee, Anchor, Rectangle, Measure, Hand, Zoom };

    Document& doc() const;
    // Top-level art under the point in visible, unlocked layers, front-most first; 0 for none.
    HandleId top_at(AIRealPoint p) const;
    HandleId path_at(AIRealPoint p) const; // the front-most path itself
    bool hit(HandleId art, AIRealPoint p, float tolerance) const;
    bool selectable(HandleId art) const;
    bool select_top(HandleId top, bool shift); // top-level art or 0
    void prune() const;
    float tolerance() const; // 4 view pixels, in points
    // The current layer's own group, or 0 (with the reason in the information line) when it cannot
    // take new art.
    HandleId drawing_group();
    HandleId make(const Copy& c, HandleId group, bool top);
    Copy copy_of(HandleId art) const;
    void rectangle_drag(AIRealPoint p, uint32_t modifiers);
    void finish_rectangle();
    void pen_click(AIRealPoint p);
    void zoom_about(AIRealPoint p, bool out);
    void set_measure(AIRealPoint a, AIRealPoint b);
    void clear_measure();
    void refresh_menus();
    nlohmann::json address(HandleId art) const;

    Host& host_;
    uint64_t revision_ = 0;
    mutable std::vector<HandleId> selection_;
    HandleId anchorPath_ = 0;
    int anchorIndex_ = -1;
    HandleId penPath_ = 0;
    Drag drag_ = Drag::None;
    bool dragShift_ = false, moved_ = false;
    AIRealPoint start_{0, 0}, last_{0, 0}, pointer_{0, 0};
    double handH_ = 0, handV_ = 0; // the view's centre when the hand took hold
    bool rectShown_ = false;
    float rect_[4] = {0, 0, 0, 0}; // left, bottom, right, top: rectangle, marquee or zoom preview
    bool measured_ = false;
    AIRealPoint measureFrom_{0, 0}, measureTo_{0, 0};
    std::string info_;
    std::vector<Copy> clipboard_;
    bool layersPalette_ = false;
    uint64_t steps_ = 0;
    std::string lastStep_;
};

} // namespace host
