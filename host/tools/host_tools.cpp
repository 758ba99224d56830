// The host's tools: the table of rows, then one class per tool with its own press, drag and release.
//
// [SECTION] the tools   [SECTION] the table
#include "tools/host_tools.h"

#include "tools/editor.h"

#include "document/view.h"
#include "AIArt.h"
#include "AITool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace host {

namespace {

// ---------------------------------------------------------------------------------------------------
// [SECTION] the tools

// The rectangle from one point to another, as a marquee or a zoom shows it.
void show_span(Editor& e, const char* kind, AIRealPoint a, AIRealPoint b) {
    e.show_rect(kind, std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
}

// A tool whose every press starts a drag from the point pressed.
class PressTool : public HostTool {
public:
    explicit PressTool(Editor& e) : e_(e) {}
    bool down(AIRealPoint p, uint32_t) override {
        start_ = p;
        return true;
    }

protected:
    Editor& e_;
    AIRealPoint start_{0, 0};
};

// Where a press on the selection's frame takes hold (view pixels): within kHandleReach of one of
// the eight handles it scales, further out beyond a corner (up to kTurnReach) it turns. The page
// shows its cursors by the same rule (edit.js).
constexpr double kHandleReach = 5, kTurnReach = 20;

// The handle (0 to 7: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left) or
// the corner zone to turn by (8 + the corner's handle) under the point; -1 for neither.
int frame_part(const std::array<float, 4>& b, AIRealPoint p, double pixel) {
    const double l = b[0], bo = b[1], r = b[2], t = b[3], mh = (l + r) / 2, mv = (bo + t) / 2;
    const double hs[8][2] = {{l, t}, {mh, t}, {r, t}, {r, mv}, {r, bo}, {mh, bo}, {l, bo}, {l, mv}};
    int best = -1;
    double bestDist = kHandleReach * pixel;
    for (int i = 0; i < 8; ++i) {
        const double d = std::max(std::fabs(p.h - hs[i][0]), std::fabs(p.v - hs[i][1]));
        if (d <= bestDist) best = i, bestDist = d;
    }
    if (best >= 0) return best;
    const bool outside = p.h < l || p.h > r || p.v < bo || p.v > t;
    if (!outside) return -1;
    for (int i : {0, 2, 4, 6})
        if (std::hypot(p.h - hs[i][0], p.v - hs[i][1]) <= kTurnReach * pixel) return 8 + i;
    return -1;
}

// A press on art selects its top-level art (shift: adds or removes it) and a drag moves the
// selection; a press on empty canvas starts a marquee. A press on a handle of the selection's frame
// scales it (shift: in proportion, option: about its centre), one beyond a corner turns it about
// its centre (shift: by 15°).
class SelectTool final : public HostTool {
public:
    explicit SelectTool(Editor& e) : e_(e) {}
    bool down(AIRealPoint p, uint32_t modifiers) override {
        bool shift = (modifiers & kAIEventShiftKey) != 0;
        std::vector<HandleId>& sel = e_.held_selection();
        e_.set_anchor(0, e_.anchor_index());
        start_ = last_ = p;
        moved_ = false;
        shift_ = shift;
        part_ = -1;
        if (!sel.empty())
            if (auto b = e_.selection_bounds()) {
                part_ = frame_part(*b, p, 1 / e_.view().zoom());
                if (part_ >= 0) {
                    frame_ = *b;
                    marquee_ = false;
                    e_.start_drag_transform();
                    return true;
                }
            }
        HandleId hit = e_.top_at(p);
        auto it = std::find(sel.begin(), sel.end(), hit);
        if (!hit) {
            if (!shift) sel.clear();
            marquee_ = true;
            return true;
        }
        if (shift && it != sel.end()) {
            sel.erase(it);
            return false;
        }
        if (it == sel.end()) {
            if (!shift) sel.clear();
            sel.push_back(hit);
        }
        marquee_ = false;
        return true;
    }
    void drag(AIRealPoint p, uint32_t modifiers) override {
        if (part_ >= 8) {
            turn(p, modifiers);
        } else if (part_ >= 0) {
            scale(p, modifiers);
        } else if (marquee_) {
            show_span(e_, "marquee", start_, p);
        } else if (float dh = p.h - last_.h, dv = p.v - last_.v; dh != 0 || dv != 0) {
            for (HandleId id : e_.held_selection())
                e_.doc().transform(to_handle<AIArtHandle>(id), {1, 0, 0, 1, dh, dv}, 0);
            moved_ = true;
        }
        last_ = p;
    }
    void up(AIRealPoint, uint32_t) override {
        if (part_ >= 0) {
            e_.end_drag_transform(part_ >= 8 ? "Rotation" : "Mise à l'échelle");
            part_ = -1;
            return;
        }
        if (!marquee_) {
            if (moved_) e_.step("Déplacement");
            return;
        }
        const float* r = e_.rect();
        if (e_.rect_shown()) e_.select_in(r[0], r[1], r[2], r[3], shift_);
        e_.hide_rect();
    }

private:
    // The handle follows the point; the opposite handle (option: the centre) stays.
    void scale(AIRealPoint p, uint32_t modifiers) {
        const auto& b = frame_;
        const double hs[8][2] = {{b[0], b[3]}, {0, b[3]}, {b[2], b[3]}, {b[2], 0},
                                 {b[2], b[1]}, {0, b[1]}, {b[0], b[1]}, {b[0], 0}};
        const bool movesH = part_ != 1 && part_ != 5, movesV = part_ != 3 && part_ != 7;
        const double ch = (b[0] + b[2]) / 2.0, cv = (b[1] + b[3]) / 2.0;
        const bool centred = (modifiers & kAIEventOptionKey) != 0;
        const double fh = centred ? ch : movesH ? b[0] + b[2] - hs[part_][0] : ch;
        const double fv = centred ? cv : movesV ? b[1] + b[3] - hs[part_][1] : cv;
        // A side of no length (a straight line along the other axis) cannot be scaled.
        auto factor = [](double to, double from, double fixed) {
            const double span = from - fixed;
            if (span == 0) return 1.0;
            double f = (to - fixed) / span;
            // Never quite flat: a factor of 0 would lose the art's shape for the rest of the drag.
            if (std::fabs(f) < 1e-3) f = std::copysign(1e-3, f == 0 ? 1.0 : f);
            return f;
        };
        double sx = movesH ? factor(p.h, hs[part_][0], fh) : 1;
        double sy = movesV ? factor(p.v, hs[part_][1], fv) : 1;
        if (modifiers & kAIEventShiftKey) {
            // In proportion: the factor of the axis the handle moves (a corner: the larger one).
            const double f = !movesV ? sx : !movesH ? sy : std::fabs(sx) >= std::fabs(sy) ? sx : sy;
            sx = sy = f;
        }
        const AIRealMatrix m{
            static_cast<float>(sx),          0, 0, static_cast<float>(sy), static_cast<float>(fh - sx * fh),
            static_cast<float>(fv - sy * fv)};
        e_.show_drag_transform(m);
    }
    // About the frame's centre, by the angle the pointer turned through from the press.
    void turn(AIRealPoint p, uint32_t modifiers) {
        const double ch = (frame_[0] + frame_[2]) / 2.0, cv = (frame_[1] + frame_[3]) / 2.0;
        double deg =
            (std::atan2(p.v - cv, p.h - ch) - std::atan2(start_.v - cv, start_.h - ch)) * 180 / std::numbers::pi;
        if (modifiers & kAIEventShiftKey) deg = std::round(deg / 15) * 15;
        const double r = deg * std::numbers::pi / 180;
        const auto c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
        const AIRealMatrix m{
            c, s, -s, c, static_cast<float>(ch - (c * ch - s * cv)), static_cast<float>(cv - (s * ch + c * cv))};
        e_.show_drag_transform(m);
    }

    Editor& e_;
    AIRealPoint start_{0, 0}, last_{0, 0};
    bool marquee_ = false, shift_ = false, moved_ = false;
    int part_ = -1;                // what of the frame the press took (frame_part), -1: none
    std::array<float, 4> frame_{}; // the selection's bounds at the press
};

// A press within 4 view pixels of an anchor takes it; a drag moves it with its handles.
class DirectTool final : public HostTool {
public:
    explicit DirectTool(Editor& e) : e_(e) {}
    bool down(AIRealPoint p, uint32_t) override {
        HandleId path = 0;
        int index = -1;
        double best = e_.tolerance();
        const Document& d = e_.doc();
        for (int32_t i = d.layer_count() - 1; i >= 0; --i) {
            const Layer* l = d.find(d.layer_at(i));
            if (!l->visible || !l->editable) continue;
            std::vector<HandleId> todo{l->group};
            while (!todo.empty()) {
                const Art* a = d.find(todo.back());
                HandleId id = todo.back();
                todo.pop_back();
                todo.insert(todo.end(), a->children.begin(), a->children.end());
                if (a->type != kPathArt || a->guide) continue;
                for (size_t k = 0; k < a->segments.size(); ++k) {
                    double dist = std::hypot(p.h - a->segments[k].p.h, p.v - a->segments[k].p.v);
                    if (dist <= best) best = dist, path = id, index = static_cast<int>(k);
                }
            }
        }
        e_.set_anchor(path, index);
        last_ = p;
        moved_ = false;
        return path != 0;
    }
    void drag(AIRealPoint p, uint32_t) override {
        float dh = p.h - last_.h, dv = p.v - last_.v;
        last_ = p;
        AIPathSegment s{};
        AIArtHandle path = to_handle<AIArtHandle>(e_.anchor_path());
        const auto index = static_cast<int16_t>(e_.anchor_index());
        if (e_.doc().segments(path, index, 1, &s) != kNoErr) return;
        for (AIRealPoint* q : {&s.p, &s.in, &s.out}) q->h += dh, q->v += dv;
        moved_ |= e_.doc().set_segments(path, index, 1, &s) == kNoErr;
    }
    void up(AIRealPoint, uint32_t) override {
        if (moved_) e_.step("Déplacement de point");
    }

private:
    Editor& e_;
    AIRealPoint last_{0, 0};
    bool moved_ = false;
};

// Each press adds a point to the path under way (the first makes a path on top of the current
// layer): a corner for a click, a smooth point for a drag, its handles following the pointer (the
// outgoing one under it, the other opposite); shift keeps the new side at a multiple of 45°. A press
// on the first point closes the path.
class PenTool final : public HostTool {
public:
    explicit PenTool(Editor& e) : e_(e) {}
    bool down(AIRealPoint p, uint32_t modifiers) override {
        Document& d = e_.doc();
        AIArtHandle path = to_handle<AIArtHandle>(e_.pen_path());
        const Art* a = d.find(path);
        index_ = -1;
        if (a && a->type == kPathArt && !a->segments.empty()) {
            const AIRealPoint first = a->segments.front().p;
            if (a->segments.size() >= 2 && std::hypot(p.h - first.h, p.v - first.v) <= e_.tolerance()) {
                d.set_closed(path, true);
                e_.set_pen_path(0);
                e_.held_selection() = {from_handle(path)};
                e_.step("Tracé à la plume");
                return false;
            }
            pressed_ = p;
            if (modifiers & kAIEventShiftKey) p = Editor::at_45(a->segments.back().p, p);
            AIPathSegment s{p, p, p, true};
            index_ = static_cast<int16_t>(a->segments.size());
            d.set_segments(path, index_, 1, &s);
            anchor_ = p;
            return true;
        }
        e_.set_pen_path(0);
        e_.set_pen_path(e_.draw_path({{p, p, p, true}}, false));
        if (!e_.pen_path()) return false;
        e_.held_selection().clear();
        index_ = 0;
        anchor_ = pressed_ = p;
        return true;
    }
    void drag(AIRealPoint p, uint32_t) override {
        // Within the click's reach the point stays a corner. The handles follow the pointer's way
        // from the press (the anchor may lie elsewhere, on its 45° line).
        const float dh = p.h - pressed_.h, dv = p.v - pressed_.v;
        const bool smooth = std::hypot(dh, dv) > e_.tolerance();
        const AIRealPoint out = smooth ? AIRealPoint{anchor_.h + dh, anchor_.v + dv} : anchor_;
        const AIRealPoint in = smooth ? AIRealPoint{anchor_.h - dh, anchor_.v - dv} : anchor_;
        AIPathSegment s{anchor_, in, out, !smooth}, now{};
        // Written only when it changes: a click's release leaves the document as the press made it.
        AIArtHandle path = to_handle<AIArtHandle>(e_.pen_path());
        if (e_.doc().segments(path, index_, 1, &now) != kNoErr) return;
        auto same = [](AIRealPoint a, AIRealPoint b) { return a.h == b.h && a.v == b.v; };
        if (same(now.p, s.p) && same(now.in, s.in) && same(now.out, s.out) && now.corner == s.corner) return;
        e_.doc().set_segments(path, index_, 1, &s);
    }
    void up(AIRealPoint p, uint32_t modifiers) override { drag(p, modifiers); }

private:
    Editor& e_;
    int16_t index_ = -1;                       // the point the press added
    AIRealPoint anchor_{0, 0}, pressed_{0, 0}; // where it went, and where the press was
};

// A drag draws a closed rectangle path (shift: a square; option: from the centre), then selected.
class RectangleTool final : public PressTool {
public:
    using PressTool::PressTool;
    void drag(AIRealPoint p, uint32_t modifiers) override {
        float dh = p.h - start_.h, dv = p.v - start_.v;
        if (modifiers & kAIEventShiftKey) {
            float side = std::max(std::fabs(dh), std::fabs(dv));
            dh = std::copysign(side, dh);
            dv = std::copysign(side, dv);
        }
        float h0 = start_.h, v0 = start_.v;
        if (modifiers & kAIEventOptionKey) h0 -= dh, v0 -= dv;
        float h1 = start_.h + dh, v1 = start_.v + dv;
        e_.set_rect_from(start_);
        e_.show_rect("rectangle", std::min(h0, h1), std::min(v0, v1), std::max(h0, h1), std::max(v0, v1));
    }
    void up(AIRealPoint p, uint32_t modifiers) override {
        drag(p, modifiers);
        e_.hide_rect();
        const float* r = e_.rect();
        if (r[2] <= r[0] || r[3] <= r[1]) return;
        std::vector<AIPathSegment> corners;
        // Counter-clockwise from the bottom-left corner.
        for (AIRealPoint q :
             {AIRealPoint{r[0], r[1]}, AIRealPoint{r[2], r[1]}, AIRealPoint{r[2], r[3]}, AIRealPoint{r[0], r[3]}})
            corners.push_back({q, q, q, true});
        HandleId id = e_.draw_path(std::move(corners), true);
        if (!id) return;
        e_.held_selection() = {id};
        e_.step("Rectangle");
    }
};

// Each click lays a corner of the room under way (the editor holds it until it closes).
class RoomTool final : public HostTool {
public:
    explicit RoomTool(Editor& e) : e_(e) {}
    bool down(AIRealPoint p, uint32_t modifiers) override {
        e_.room_click(p, modifiers);
        return false;
    }

private:
    Editor& e_;
};

// A press on a path copies its paint (the stroke's colour and width, its fill, opacity, dashes, caps
// and joins) to every path of the selection.
class EyedropperTool final : public HostTool {
public:
    explicit EyedropperTool(Editor& e) : e_(e) {}
    bool down(AIRealPoint p, uint32_t) override {
        HandleId from = e_.path_at(p);
        std::vector<HandleId> todo = e_.held_selection();
        if (!from) return false;
        Document& d = e_.doc();
        const Art* src = d.find(from);
        Rgb color = src->strokeColor;
        float width = src->strokeWidth;
        PathPaint paint = src->paint;
        bool any = false;
        while (!todo.empty()) {
            const Art* a = d.find(todo.back());
            HandleId id = todo.back();
            todo.pop_back();
            todo.insert(todo.end(), a->children.begin(), a->children.end());
            if (a->type == kPathArt && !a->guide && id != from) {
                any |= d.set_stroke(to_handle<AIArtHandle>(id), color, width) == kNoErr;
                d.set_paint(to_handle<AIArtHandle>(id), paint);
            }
        }
        if (any) e_.step("Pipette");
        return false;
    }

private:
    Editor& e_;
};

// A drag measures from the press to the pointer; the line stays until the next press.
class MeasureTool final : public PressTool {
public:
    using PressTool::PressTool;
    void drag(AIRealPoint p, uint32_t) override { e_.set_measure(start_, p); }
    void up(AIRealPoint p, uint32_t) override { e_.set_measure(start_, p); }
};

// A drag scrolls the view so that the point taken hold of stays under the pointer.
class HandTool final : public PressTool {
public:
    using PressTool::PressTool;
    bool down(AIRealPoint p, uint32_t modifiers) override {
        h_ = e_.view().center().h;
        v_ = e_.view().center().v;
        return PressTool::down(p, modifiers);
    }
    void drag(AIRealPoint p, uint32_t) override {
        // Points are read in the view of the press: the page, which scrolls as it goes, sends them
        // so, and a change of the view on its way back cannot make the hand run ahead.
        double h = std::clamp(h_ - (p.h - start_.h), 0.0, Document::kArtboardWidth);
        double v = std::clamp(v_ - (p.v - start_.v), 0.0, Document::kArtboardHeight);
        e_.view().move_by_host(e_.view().zoom(), h, v);
    }

private:
    double h_ = 0, v_ = 0; // the view's centre when the hand took hold
};

// A click zooms in a step about the point (option: out); a drag zooms to the rectangle.
class ZoomTool final : public PressTool {
public:
    using PressTool::PressTool;
    void drag(AIRealPoint p, uint32_t) override { show_span(e_, "zoom", start_, p); }
    void up(AIRealPoint p, uint32_t modifiers) override {
        const float* r = e_.rect();
        double z = e_.view().zoom();
        bool dragged = e_.rect_shown() && (r[2] - r[0]) * z > 4 && (r[3] - r[1]) * z > 4;
        e_.hide_rect();
        if (dragged) e_.zoom_to(r);
        else e_.zoom_about(p, (modifiers & kAIEventOptionKey) != 0);
    }
};

// A click places a counting marker of the current category.
class CountTool final : public HostTool {
public:
    explicit CountTool(Editor& e) : e_(e) {}
    bool down(AIRealPoint p, uint32_t) override {
        e_.place_marker(p);
        return false;
    }

private:
    Editor& e_;
};

template <class T> std::unique_ptr<HostTool> make(Editor& e) { return std::make_unique<T>(e); }

// ---------------------------------------------------------------------------------------------------
// [SECTION] the table

// Internal names are the titles, except for the eyedropper, which plug-ins look up by its host name.
// Tooltips say what the tool does and its key.
const HostToolRow kRows[] = {
    {"Outil Sélection",
     "Outil Sélection",
     "v",
     "Sélection (V) : un clic sélectionne un objet, Maj-clic en ajoute ou en retire ; glisser déplace la "
     "sélection, ou sélectionne dans un rectangle hors des objets ; ses poignées la mettent à l'échelle (Maj : "
     "en proportion, Alt : depuis le centre), et juste hors d'un coin la font pivoter (Maj : par 15°)",
     {"default"},
     R"(<path d="M7 3v16l4-4 3 6 2-1-3-6h6z" fill="#222"/>)",
     "select",
     ToolPlace::NewGroup,
     make<SelectTool>},
    {"Outil Sélection directe",
     "Outil Sélection directe",
     "a",
     "Sélection directe (A) : sélectionne et déplace un point d'ancrage d'un tracé",
     {"default"},
     R"(<path d="M7 3v16l4-4 3 6 2-1-3-6h6z" fill="#fff" stroke="#222" stroke-width="1.2"/>)",
     "direct",
     ToolPlace::PreviousGroup,
     make<DirectTool>},
    {"Outil Plume",
     "Outil Plume",
     "p",
     "Plume (P) : chaque clic ajoute un point, glisser en fait un point lisse ; Maj : à 45° près ; un clic "
     "sur le premier point ferme le tracé, Entrée ou Échap le termine ouvert",
     {"crosshair"},
     R"(<path d="M12 3l5 9-3 7h-4l-3-7z" fill="none" stroke="#222" stroke-width="1.5"/>)"
     R"(<circle cx="12" cy="12" r="1.5" fill="#222"/>)",
     "pen",
     ToolPlace::NewGroup,
     make<PenTool>},
    {"Outil Rectangle",
     "Outil Rectangle",
     "m",
     "Rectangle (M) : glisser trace un rectangle ; Maj : un carré, Alt : depuis le centre",
     {"crosshair"},
     R"(<rect x="5" y="7" width="14" height="10" fill="none" stroke="#222" stroke-width="1.5"/>)",
     "rectangle",
     ToolPlace::NewGroup,
     make<RectangleTool>},
    {"Outil Pièce",
     "Outil Pièce",
     "r",
     "Pièce (R) : chaque clic pose un coin ; tapez une longueur (« 4,20 », « 420 cm ») puis Entrée pour le côté "
     "dans la direction de la souris ; Maj : à 45° près ; un clic sur le premier coin, Entrée ou un double-clic "
     "ferme la pièce, Échap l'abandonne, Retour arrière reprend le dernier coin",
     {"crosshair"},
     R"(<path d="M4 4h9v8h7v8H4z" fill="none" stroke="#222" stroke-width="1.5"/>)",
     "room",
     ToolPlace::PreviousGroup,
     make<RoomTool>},
    {"Host Eyedropper Tool",
     "Outil Pipette",
     "i",
     "Pipette (I) : un clic sur un tracé copie son contour (couleur et épaisseur) aux tracés sélectionnés",
     {"copy"},
     R"(<path d="M16 4l4 4-3 3-1-1-7 7H6v-3l7-7-1-1z" fill="none" stroke="#222" stroke-width="1.5"/>)",
     "eyedropper",
     ToolPlace::NewGroup,
     make<EyedropperTool>},
    {"Outil Mesure",
     "Outil Mesure",
     "u",
     "Mesure (U) : glisser d'un point à un autre donne la distance, l'angle, Δx et Δy",
     {"crosshair"},
     R"(<path d="M3 15l12-12 6 6-12 12z M6 12l2 2 M9 9l3 3 M12 6l2 2" fill="none" stroke="#222" stroke-width="1.3"/>)",
     "measure",
     ToolPlace::PreviousToolset,
     make<MeasureTool>},
    {"Outil Comptage",
     "Outil Comptage",
     "k",
     "Comptage (K) : chaque clic place un repère numéroté de la catégorie choisie dans « Mesures » (Prise, "
     "Porte…) ; « Mesures » donne le nombre de chaque catégorie",
     {"crosshair"},
     R"(<circle cx="12" cy="12" r="6" fill="none" stroke="#c82828" stroke-width="1.8"/>)"
     R"(<path d="M9 12h6" stroke="#c82828" stroke-width="1.5"/>)",
     "count",
     ToolPlace::PreviousGroup,
     make<CountTool>},
    {"Outil Main",
     "Outil Main",
     "h",
     "Main (H) : glisser fait défiler la vue",
     {"grab", "grabbing"},
     R"(<path d="M8 20v-8l-2-3 1-1 3 3V5h2v6-7h2v7-6h2v7-5h2v9l-2 5z" fill="none" stroke="#222" stroke-width="1.2"/>)",
     "hand",
     ToolPlace::NewGroup,
     make<HandTool>},
    {"Outil Zoom",
     "Outil Zoom",
     "z",
     "Zoom (Z) : un clic agrandit autour du point, Alt-clic réduit, glisser agrandit le rectangle tracé",
     {"zoom-in", nullptr, "zoom-out"},
     R"(<circle cx="10" cy="10" r="5" fill="none" stroke="#222" stroke-width="1.8"/>)"
     R"(<path d="M14 14l5 5" stroke="#222" stroke-width="2"/>)",
     "zoom",
     ToolPlace::PreviousGroup,
     make<ZoomTool>},
};

} // namespace

std::span<const HostToolRow> host_tool_rows() { return kRows; }

} // namespace host
