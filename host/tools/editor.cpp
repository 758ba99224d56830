// The host's tools and the commands of « Édition » over the document and the view.
//
// [SECTION] tools and hits   [SECTION] mouse   [SECTION] selection and clipboard   [SECTION] transform
// [SECTION] view   [SECTION] dump
#include "tools/editor.h"

#include "core/host.h"
#include "core/units.h"
#include "document/numbers.h"
#include "document/view.h"
#include "measure/calibration.h"
#include "measure/scale_bar.h"
#include "measure/figures.h"
#include "measure/measures.h"
#include "measure/outline.h"
#include "measure/rooms.h"
#include "measure/surfaces.h"
#include "menus/menus.h"
#include "text/macroman.h"
#include "AIArt.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace host {

// ---------------------------------------------------------------------------------------------------
// [SECTION] tools and hits

namespace {

// Both ends are also the first and last of the zoom steps, so stepping with zoom_about and fitting
// with zoom_to or fit_artboard keep to one range. Change them together.
constexpr double kMinZoom = 0.05, kMaxZoom = 64;
// Must stay in ascending order: zoom_about walks the list from one end and keeps the last step
// that qualifies, which is the nearest one only if the list is sorted.
constexpr double kZoomSteps[] = {0.05, 0.0833, 0.125, 0.1667, 0.25, 0.3333, 0.5, 0.6667, 0.75, 1, 1.5,
                                 2,    3,      4,     6,      8,    12,     16,  24,     32,   64};
constexpr float kDuplicateOffset = 10; // points, right and down

using Poly = std::vector<AIRealPoint>;

// Exact comparison on purpose: a handle that lies on its own point means a straight side, and a
// handle a hair away already makes a curve.
bool same(const AIRealPoint& a, const AIRealPoint& b) { return a.h == b.h && a.v == b.v; }

// The path as straight pieces: curved sides cut in 16. A placed image: its outline.
Poly flatten(const Art& a) {
    Poly out;
    if (a.type == kImageArt) {
        // The placement matrix takes the image's own corners into the document. The first corner
        // comes again at the end, so that the fourth side is among the pieces that hit measures.
        const AIRealMatrix& m = a.image.placement;
        const float w = static_cast<float>(a.image.width), h = static_cast<float>(a.image.height);
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}, {0.0f, 0.0f}})
            out.push_back({m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty});
        return out;
    }
    // No segments gives an empty outline and a single one gives one point; hit tests for both
    // before it looks at pieces.
    const auto& s = a.segments;
    if (s.empty()) return out;
    out.push_back(s[0].p);
    auto side = [&](const AIPathSegment& x, const AIPathSegment& y) {
        // A side is straight when both handles that shape it lie on their points: the leaving
        // handle of x and the arriving handle of y. One more point is then enough.
        if (same(x.out, x.p) && same(y.in, y.p)) {
            out.push_back(y.p);
            return;
        }
        // Starts at 1 because the side's first point is already in the outline. At i = 16, t is 1
        // and u is 0, so the piece ends on y.p without rounding. Halfway, at i = 8, the four
        // weights are 0.125, 0.375, 0.375 and 0.125.
        for (int i = 1; i <= 16; ++i) {
            float t = static_cast<float>(i) / 16, u = 1 - t;
            float a0 = u * u * u, a1 = 3 * u * u * t, a2 = 3 * u * t * t, a3 = t * t * t;
            out.push_back({a0 * x.p.h + a1 * x.out.h + a2 * y.in.h + a3 * y.p.h,
                           a0 * x.p.v + a1 * x.out.v + a2 * y.in.v + a3 * y.p.v});
        }
    };
    for (size_t i = 1; i < s.size(); ++i) side(s[i - 1], s[i]);
    // The side back to the first point. A closed path of one point has none, hence the size test.
    if (a.closed && s.size() > 1) side(s.back(), s.front());
    return out;
}

// Projects p on the line through a and b and holds the foot between the two ends. With a (0, 0)
// and b (10, 0), the point (5, 3) gives t = 0.5 and a distance of 3; (14, 3) would give 1.4, is
// held at 1, and is 5 away from b. A piece of no length measures to a.
double distance_to_piece(AIRealPoint p, AIRealPoint a, AIRealPoint b) {
    double dx = b.h - a.h, dy = b.v - a.v, len = dx * dx + dy * dy;
    double t = len > 0 ? std::clamp(((p.h - a.h) * dx + (p.v - a.v) * dy) / len, 0.0, 1.0) : 0.0;
    return std::hypot(p.h - (a.h + t * dx), p.v - (a.v + t * dy));
}

// Counts the sides that a ray going right from p crosses: an odd count is inside, so a
// self-crossing outline has holes by the even-odd rule. For an empty outline j wraps around, but
// the loop does not run and j is not used.
bool inside(const Poly& poly, AIRealPoint p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const AIRealPoint &a = poly[i], &b = poly[j];
        // The first test takes one end above p and the other at or below it, so a corner shared by
        // two sides is not counted twice. It also rules out level sides, which keeps the division
        // from meeting zero.
        if ((a.v > p.v) != (b.v > p.v) && p.h < (b.h - a.h) * (p.v - a.v) / (b.v - a.v) + a.h) in = !in;
    }
    return in;
}

// Left, bottom, right and top, with v growing upwards. It starts inside out, so the first point
// added sets all four sides and a box that took nothing is known by l > r.
struct Box {
    float l = INFINITY, b = INFINITY, r = -INFINITY, t = -INFINITY;
    bool empty() const { return l > r; }
    void add(AIRealPoint p) { l = std::min(l, p.h), r = std::max(r, p.h), b = std::min(b, p.v), t = std::max(t, p.v); }
    // An empty box has to be passed over: its corners are infinite and would stretch this one
    // without end.
    void add(const Box& o) {
        if (!o.empty()) add(AIRealPoint{o.l, o.b}), add(AIRealPoint{o.r, o.t});
    }
    nlohmann::json json() const {
        if (empty()) return nullptr;
        return nlohmann::json::array({tidy(l), tidy(b), tidy(r), tidy(t)});
    }
};

// The box of the shape itself: curves by their flattened points, not by their handles, and without
// the stroke's width. Groups join their children's boxes. Unknown art, a guide or a group with
// nothing drawn in it gives an empty box, which callers must test before reading its sides.
Box bounds(const Document& doc, HandleId id) {
    Box box;
    const Art* a = doc.find(id);
    if (!a) return box;
    if (a->type == kGroupArt) {
        for (HandleId c : a->children) box.add(bounds(doc, c));
    } else if (!a->guide) {
        for (AIRealPoint p : flatten(*a)) box.add(p);
    }
    return box;
}

} // namespace

Editor::Editor(Host& host) : host_(host) {}

void Editor::add_menu_items() {
    if (!host_.menus) return;
    MenuBar& m = *host_.menus;
    const std::string edit = utf8_to_macroman("Édition"); // the group is named in Mac Roman
    struct Command {
        const char* text;
        const char* keys;
        void (*run)(Editor&);
    };
    // The lambdas capture nothing, so they fit plain function pointers and the table can be
    // constexpr. The editor is bound only below, where each entry's pointer is copied into the
    // item's own action.
    static constexpr Command kCommands[] = {
        {"Couper", "Ctrl+X", [](Editor& e) { e.cut(); }},
        {"Copier", "Ctrl+C", [](Editor& e) { e.copy(); }},
        {"Coller", "Ctrl+V", [](Editor& e) { e.paste(); }},
        {"Dupliquer", "Ctrl+D", [](Editor& e) { e.duplicate(); }},
        {"Supprimer", "Suppr", [](Editor& e) { e.remove_selection(); }},
        {"Tout sélectionner", "Ctrl+A", [](Editor& e) { e.select_all(); }},
        {"Désélectionner", "Ctrl+Maj+A", [](Editor& e) { e.deselect(); }},
    };
    for (const Command& c : kCommands) {
        AIMenuItemHandle item = m.add_host_item(edit.c_str(), c.text, [this, run = c.run] { run(*this); });
        m.set_item_shortcut(item, c.keys);
    }
    // The three palettes that the editor holds itself are toggled by passing the opposite of the
    // present flag; the show functions then put the menu's check mark right.
    m.add_host_item(utf8_to_macroman("Fenêtre").c_str(), "Calques", [this] { show_layers_palette(!layersPalette_); });
    m.add_host_item(utf8_to_macroman("Fenêtre").c_str(), "Transformation",
                    [this] { show_transform_palette(!transformPalette_); });
    m.add_host_item(utf8_to_macroman("Fenêtre").c_str(), "Contour", [this] { show_contour_palette(!contourPalette_); });
    // This palette's state belongs to the figures, so it is read, flipped and handed back whole.
    // No show function stands behind it, hence the direct call to refresh_menus.
    m.add_host_item(utf8_to_macroman("Fenêtre").c_str(), "Mesures", [this] {
        Figures::Palette p = host_.figures->palette();
        p.shown = !p.shown;
        host_.figures->set_palette(p);
        refresh_menus();
    });
    const std::string object = utf8_to_macroman("Objet");
    m.add_host_item(object.c_str(), "Étalonner l'échelle…", [this] { host_.calibration->begin(); });
    m.add_host_item(object.c_str(), "Placer une barre d'échelle", [this] {
        ++revision_; // a locked layer's reason goes to the information line
        // A layer that takes no drawing gives 0 here, with the reason in info_. The bar is then
        // not placed, the selection stays as it was and no step is recorded.
        HandleId group = drawing_group();
        if (HandleId bar = group ? place_scale_bar(doc(), group) : 0) {
            selection_ = {bar};
            step("Barre d'échelle");
        }
    });
    // « Aligner » and its submenu: the selection's pieces on its bounds.
    struct Placing {
        const char* text;
        void (*run)(Editor&);
    };
    static constexpr Placing kPlacings[] = {
        {"Aligner à gauche", [](Editor& e) { e.align(Align::Left); }},
        {"Centrer horizontalement", [](Editor& e) { e.align(Align::HCentre); }},
        {"Aligner à droite", [](Editor& e) { e.align(Align::Right); }},
        {"Aligner en haut", [](Editor& e) { e.align(Align::Top); }},
        {"Centrer verticalement", [](Editor& e) { e.align(Align::VCentre); }},
        {"Aligner en bas", [](Editor& e) { e.align(Align::Bottom); }},
        {"Répartir horizontalement", [](Editor& e) { e.distribute(true); }},
        {"Répartir verticalement", [](Editor& e) { e.distribute(false); }},
    };
    // The item's own action is empty: it is there as the parent of the submenu. The placings are
    // added only if the submenu's group could be made under it.
    AIMenuItemHandle aligner = m.add_host_item(object.c_str(), "Aligner", [] {});
    AIMenuGroup alignGroup = nullptr;
    if (aligner && m.add_submenu_group("Aligner", 0, aligner, &alignGroup) == kNoErr)
        for (const Placing& p : kPlacings) m.add_host_item("Aligner", p.text, [this, run = p.run] { run(*this); });
    // The page opens its survey dialog on this item; scripts write `survey` lines.
    m.add_host_item("Objet", "Relevé…", [] {});
    m.add_host_item(object.c_str(), "Mesurer comme pièce", [this] { mark_selected_paths(false); });
    m.add_host_item(object.c_str(), "Déduire de la pièce", [this] { mark_selected_paths(true); });
    // This callback holds a bare pointer to the editor, so the destructor takes it off the menu
    // bar. The direct call after it gives the items their first state.
    m.hostUpdate = [this] { refresh_menus(); };
    refresh_menus();
}

// Goes down from the selection through its groups to the closed paths and marks them with a note:
// "deduct" to take them off a room, "measure" to count them as one. Refused paths do not stop the
// others: their reasons are gathered into one message, and all the marks together make one step.
void Editor::mark_selected_paths(bool deduct) {
    ++revision_; // the reason of a refusal goes to the information line
    info_.clear();
    Document& d = doc();
    Surfaces& surfaces = host_.figures->surfaces();
    // selection() gives a copy, so it can serve as the stack of art still to look at without
    // touching the real selection.
    std::vector<HandleId> paths, todo = selection();
    while (!todo.empty()) {
        const HandleId id = todo.back();
        todo.pop_back();
        const Art* a = d.find(id);
        if (!a) continue;
        if (a->type == kGroupArt) todo.insert(todo.end(), a->children.begin(), a->children.end());
        else if (surfaces.closed_path(id)) paths.push_back(id);
    }
    if (paths.empty()) {
        info_ = "Sélectionnez un tracé fermé.";
        return;
    }
    std::vector<std::string> outside;
    bool marked = false;
    for (HandleId id : paths) {
        const Art* a = d.find(id);
        const std::string name = a->name.empty() ? "Tracé" : a->name;
        if (deduct) {
            // A path already marked is passed over without counting as a change, so running the
            // command twice records no second step.
            if (d.note(to_handle<AIArtHandle>(id), "deduct") == "1") continue;
            // A path is a room if the group around it carries a "room" note or if it carries
            // "measure" itself; either way it cannot be taken off another room. The tests from
            // here on stop at the first failure, so a path gives one reason in the message.
            const Art* parent = d.find(a->parent);
            if ((parent && parent->notes.count("room")) || a->notes.count("measure")) {
                outside.push_back("« " + name + " » est une pièce");
                continue;
            }
            // This is the measuring code's flatten, which takes a tolerance, not the one above
            // with its fixed 16 pieces. The corner count and the crossing test both work on its
            // result.
            const Ring ring = flatten(a->segments, 0.01);
            if (ring.size() > kMaxClippedCorners) {
                outside.push_back("« " + name + " » a trop de points");
                continue;
            }
            if (self_crossing(ring)) {
                outside.push_back("« " + name + " » se recoupe");
                continue;
            }
            if (!surfaces.room_containing(id)) {
                outside.push_back("« " + name + " » n'est dans aucune pièce");
                continue;
            }
            marked |= d.set_note(to_handle<AIArtHandle>(id), "deduct", "1") == kNoErr;
        } else {
            if (d.note(to_handle<AIArtHandle>(id), "measure") == "1") continue;
            // Empties the opposite mark first, so that a path does not end up both counted as a
            // room and deducted from one.
            d.set_note(to_handle<AIArtHandle>(id), "deduct", "");
            marked |= d.set_note(to_handle<AIArtHandle>(id), "measure", "1") == kNoErr;
        }
    }
    // Only deductions can be refused, so the wording speaks of them alone. Two refusals read « A »
    // est une pièce, « B » se recoupe : ils ne sont pas déduits.
    if (!outside.empty()) {
        std::string list;
        for (const std::string& o : outside) list += (list.empty() ? "" : ", ") + o;
        info_ = list + " : " + (outside.size() > 1 ? "ils ne sont pas déduits." : "il n'est pas déduit.");
    }
    if (marked) step(deduct ? "Déduction" : "Mesure comme pièce");
}

Editor::~Editor() {
    // The callback points at this editor and would outlive it if it stayed in the menu bar.
    if (host_.menus) host_.menus->hostUpdate = nullptr;
}

Document& Editor::doc() const { return *host_.document; }

// How near a click must be, in document points, so that it feels the same on screen at any zoom: 2
// points at zoom 2, 8 points at zoom 0.5. Without a view the zoom counts as 1.
float Editor::tolerance() const { return static_cast<float>(4 / (host_.view ? host_.view->zoom() : 1.0)); }

// Only the layer decides: it must be both visible and editable. Art that the document no longer
// holds is not selectable either, which is what lets prune drop dead handles.
bool Editor::selectable(HandleId id) const {
    const Art* a = doc().find(id);
    if (!a) return false;
    const Layer* l = doc().find(to_handle<AILayerHandle>(a->layer));
    return l && l->visible && l->editable;
}

// Drops art that is gone, or whose layer was hidden or locked, since the last call. It works on
// selection_ from const methods too, so that readers see a valid list; the methods that follow
// handles from selection_ without a test count on this having run first.
void Editor::prune() const {
    std::erase_if(selection_, [&](HandleId id) { return !selectable(id); });
}

// A group is hit through any of its children, at any depth. A path or image is hit within tol of
// its outline, and a closed path or an image also anywhere inside, whatever its paint. An open
// path is hit on its line only.
bool Editor::hit(HandleId id, AIRealPoint p, float tol) const {
    const Art* a = doc().find(id);
    if (!a) return false;
    if (a->type == kGroupArt) {
        for (HandleId c : a->children)
            if (hit(c, p, tol)) return true;
        return false;
    }
    if (a->guide || (a->type != kPathArt && a->type != kImageArt)) return false;
    Poly poly = flatten(*a);
    if (poly.empty()) return false;
    // One point makes no piece, so the loop below would miss it; the distance to the point itself
    // stands in.
    if (poly.size() == 1) return std::hypot(p.h - poly[0].h, p.v - poly[0].v) <= tol;
    for (size_t i = 1; i < poly.size(); ++i)
        if (distance_to_piece(p, poly[i - 1], poly[i]) <= tol) return true;
    return (a->closed || a->type == kImageArt) && inside(poly, p);
}

// Layer 0 and child 0 are the front-most, so the first hit is the one on top. What comes back is a
// direct child of the layer's group, so a click inside a group finds the whole group. Hidden and
// locked layers are looked through. 0 means nothing was hit.
HandleId Editor::top_at(AIRealPoint p) const {
    const Document& d = doc();
    for (int32_t i = 0; i < d.layer_count(); ++i) {
        const Layer* l = d.find(d.layer_at(i));
        if (!l->visible || !l->editable) continue;
        for (HandleId c : d.find(l->group)->children)
            if (hit(c, p, tolerance())) return c;
    }
    return 0;
}

HandleId Editor::path_at(AIRealPoint p) const {
    HandleId top = top_at(p);
    // Down through the groups to the front-most path that is hit.
    for (HandleId id = top; id;) {
        const Art* a = doc().find(id);
        // The descent ends on the first art that is not a group, which may be a placed image as
        // well as a path. A group with no child hit would leave next at 0 and end the loop.
        if (a->type != kGroupArt) return id;
        HandleId next = 0;
        for (HandleId c : a->children)
            if (hit(c, p, tolerance())) {
                next = c;
                break;
            }
        id = next;
    }
    return 0;
}

// The gate for new art: gives the current layer's group, or 0 if the layer is hidden or locked,
// with the reason left in info_. room_close passes that reason on to its caller, so the text must
// be set before returning 0. With no current layer, info_ is left as it was.
HandleId Editor::drawing_group() {
    Document& d = doc();
    const Layer* l = d.find(d.current_layer());
    if (!l) return 0;
    if (!l->visible || !l->editable) {
        info_ =
            "Le calque « " + l->title + " » est " + (l->visible ? "verrouillé" : "masqué") + " : rien n'y est tracé.";
        return 0;
    }
    return l->group;
}

// Builds new art from a Copy, children included, and gives its handle, or 0 if the document
// refuses the art. It records no step and leaves the selection alone; both are up to the caller,
// who may make several objects in one action.
HandleId Editor::make(const Copy& c, HandleId group, bool top) {
    Document& d = doc();
    AIArtHandle out = nullptr;
    int16_t order = top ? kPlaceInsideOnTop : kPlaceInsideOnBottom;
    // An image takes its data at creation; the other kinds are created bare and filled in below.
    ASErr err = c.type == kImageArt ? d.new_image(order, to_handle<AIArtHandle>(group), c.image, &out)
                                    : d.new_art(c.type, order, to_handle<AIArtHandle>(group), &out);
    if (err != kNoErr) return 0;
    if (!c.name.empty()) d.set_art_name(out, c.name);
    if (c.compound) d.set_compound(out, true);
    for (const auto& [key, value] : c.notes) d.set_note(out, key, value);
    if (c.type == kPathArt) {
        d.set_segments(out, 0, static_cast<int16_t>(c.segments.size()), c.segments.data());
        d.set_closed(out, c.closed);
        d.set_stroke(out, c.color, c.width);
        d.set_paint(out, c.paint);
    }
    // Children are listed front-most first and go in at the bottom one after the other, so A, B, C
    // ends up as A, B, C. Placing them on top would turn the stack over.
    for (const Copy& child : c.children) make(child, from_handle(out), false);
    return from_handle(out);
}

// A deep copy by value: it holds no handles of the art it came from, so the clipboard stays good
// after a cut. The id must be one the document holds, since it is followed without a test; callers
// prune first.
Editor::Copy Editor::copy_of(HandleId id) const {
    const Art& a = *doc().find(id);
    // Positional: the values follow the order of the members of Copy, and the empty braces are the
    // children, filled in just below. A member added to Copy in the middle shifts this list.
    Copy c{a.type,  a.name,     a.segments, a.closed, a.strokeColor, a.strokeWidth,
           a.paint, a.compound, a.image,    {},       a.notes};
    // Guides inside a group are left behind, so a pasted or duplicated group comes without them.
    for (HandleId ch : a.children)
        if (const Art* x = doc().find(ch); x && !x->guide) c.children.push_back(copy_of(ch));
    return c;
}

// Closes one user action: counts it, keeps its name and tells the host if it listens. Call it
// once, after the whole change is in the document; an action over many objects is still one step,
// and an action that changed nothing should not get here.
void Editor::step(std::string_view name) {
    ++revision_;
    ++steps_;
    lastStep_ = name;
    if (host_.stepDone) host_.stepDone(std::string(name));
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] mouse

AIRealPoint Editor::at_45(AIRealPoint from, AIRealPoint p) {
    // Turns p around from onto the nearest multiple of 45°, keeping its distance. From (0, 0), the
    // point (10, 4) stands at about 22°, so it goes to (10.77, 0). room_target differs: it
    // projects and would give (10, 0).
    const double dh = p.h - from.h, dv = p.v - from.v, r = std::hypot(dh, dv);
    const int k = static_cast<int>(std::lround(std::atan2(dv, dh) / (std::numbers::pi / 4)));
    // The eight directions exactly: along the axes no rounding leaves the side a hair off.
    static constexpr double kCos[] = {1,  std::numbers::sqrt2 / 2,  0, -std::numbers::sqrt2 / 2,
                                      -1, -std::numbers::sqrt2 / 2, 0, std::numbers::sqrt2 / 2};
    // lround gives -4 to 4, and % keeps the sign, so 8 is added before the second %: -1, which is
    // 45° below the axis, becomes 7.
    const int i = ((k % 8) + 8) % 8;
    // The sine is the cosine a quarter turn earlier, two places back in the table; 6 places on is
    // the same and stays positive. For i = 2, straight up, that is kCos[0] = 1.
    const double c = kCos[i], s = kCos[(i + 6) % 8];
    return {static_cast<float>(from.h + r * c), static_cast<float>(from.v + r * s)};
}

// Sends a press to the tool in hand, and drags and the release to whichever tool accepted the
// press. The tool given with Move and Up is not looked at, so a gesture stays with the tool that
// began it.
void Editor::mouse(const HostToolRow* tool, ToolPalette::Mouse kind, AIRealPoint p, uint32_t modifiers) {
    ++revision_;
    pointer_ = p;
    pointerModifiers_ = modifiers;
    // The pen's next side as the next press would place it.
    if (const Art* a = doc().find(penPath_); a && !pressed_ && (modifiers & kAIEventShiftKey) && !a->segments.empty())
        pointer_ = at_45(a->segments.back().p, p);
    switch (kind) {
    case ToolPalette::Mouse::Down: {
        // A new press wipes the last measure and the message on the information line, before the
        // tool can write its own.
        clear_measure();
        pressed_ = nullptr;
        if (!tool || !tool->make) return;
        // A tool is made at its first press and then kept under its row, so whatever it holds
        // lasts from one gesture to the next.
        auto& made = tools_[tool];
        if (!made) made = tool->make(*this);
        // A tool whose down returns false gets neither the drags nor the release of that gesture.
        if (made->down(p, modifiers)) pressed_ = made.get();
        return;
    }
    case ToolPalette::Mouse::Move:
        if (pressed_) pressed_->drag(p, modifiers);
        return;
    case ToolPalette::Mouse::Up:
        // pressed_ is emptied before up runs, so the tool's release code already sees the editor
        // with no gesture under way.
        if (HostTool* t = std::exchange(pressed_, nullptr)) t->up(p, modifiers);
        return;
    }
}

View& Editor::view() const { return *host_.view; }

// Gives the member itself, not a copy: a tool that edits it edits the selection. A later prune may
// take entries out from under a loop over it.
std::vector<HandleId>& Editor::held_selection() {
    prune();
    return selection_;
}

// Draws in the current layer, in front of what is there, with the default stroke and paint of
// Copy. Gives 0 if the layer takes no drawing or the art could not be made. It neither selects the
// path nor records a step.
HandleId Editor::draw_path(std::vector<AIPathSegment> segments, bool closed) {
    HandleId group = drawing_group();
    if (!group) return 0;
    Copy c;
    c.type = kPathArt;
    c.segments = std::move(segments);
    c.closed = closed;
    return make(c, group, true);
}

HandleId Editor::place_marker(AIRealPoint p) {
    ++revision_;
    info_.clear();
    const HandleId group = drawing_group();
    if (!group) return 0;
    Figures& f = *host_.figures;
    const std::string category = f.count_category();
    // After the highest number of the category's markers (one deleted leaves its number unused).
    size_t number = 0;
    // The search starts at the current layer's group and goes down through its groups, so it is
    // this layer's markers that set the next number.
    std::vector<HandleId> todo{group};
    while (!todo.empty()) {
        const Art* a = doc().find(todo.back());
        todo.pop_back();
        if (!a || a->type != kGroupArt) continue;
        // The "count" note makes a group a marker, and a marker is not searched any deeper.
        if (auto it = a->notes.find("count"); it != a->notes.end()) {
            // The name must be the category, a space and at least one more character; the size
            // test keeps the substring below from being empty.
            if (it->second == category && a->name.size() > category.size() + 1 && a->name.starts_with(category + " ")) {
                size_t n = 0;
                const std::string_view digits = std::string_view(a->name).substr(category.size() + 1);
                // The rest must be digits to its very end: with the category "Porte", "Porte 12"
                // counts as 12 while "Porte 12b", or a number too large for size_t, is passed
                // over. Markers 1 and 3 are followed by 4.
                auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
                if (ec == std::errc() && end == digits.data() + digits.size()) number = std::max(number, n);
            }
            continue;
        }
        todo.insert(todo.end(), a->children.begin(), a->children.end());
    }
    // A ring of radius 6 pt, as four quarter circles, and a cross at its centre.
    constexpr float r = 6, k = 0.5523f * r;
    Copy ring;
    ring.type = kPathArt;
    ring.closed = true;
    ring.color = {200, 40, 40};
    ring.width = 1.5f;
    const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& d : dirs) {
        // The handles stand at right angles to the radius. For the direction (1, 0) the point is 6
        // to the right of the centre, with its arriving handle about 3.31 below it and its leaving
        // handle as far above, so the ring runs counter-clockwise.
        const AIRealPoint q{p.h + r * d[0], p.v + r * d[1]};
        ring.segments.push_back({q, {q.h + k * d[1], q.v - k * d[0]}, {q.h - k * d[1], q.v + k * d[0]}, false});
    }
    // Starting from the ring carries over its colour and width; its segments and its closing are
    // then replaced.
    Copy cross = ring;
    cross.closed = false;
    cross.segments.clear();
    for (AIRealPoint q : {AIRealPoint{p.h - r / 2, p.v}, AIRealPoint{p.h + r / 2, p.v}})
        cross.segments.push_back({q, q, q, true});
    Copy marker;
    marker.type = kGroupArt;
    // Name and note go together: the search above finds a marker by its note and reads the number
    // back from its name, so both must keep this form.
    marker.name = category + " " + std::to_string(number + 1);
    marker.notes = {{"count", category}};
    marker.children = {ring, cross};
    const HandleId id = make(marker, group, true);
    if (!id) return 0;
    selection_ = {id};
    step("Comptage");
    return id;
}

// The sides are in the order left, bottom, right, top that the state expects. The rectangle stays
// in the preview, ahead of a room or a pen path, until rectShown_ is cleared. The revision is not
// raised here; a gesture coming through mouse() has already done it.
void Editor::show_rect(const char* kind, float l, float b, float r, float t) {
    rectKind_ = kind;
    rect_[0] = l, rect_[1] = b, rect_[2] = r, rect_[3] = t;
    rectShown_ = true;
}

// Returns true if a pen path was under way, even if it was a lone point that is now thrown away.
// escape() relies on that to stop there and leave the selection alone.
bool Editor::end_path() {
    ++revision_;
    const Art* a = doc().find(penPath_);
    HandleId id = penPath_;
    // Forgotten before anything else, so that the path is finished once even if the document no
    // longer holds it.
    penPath_ = 0;
    if (!a) return false;
    // A single point draws nothing: it is no path.
    if (a->segments.size() < 2) {
        doc().dispose(to_handle<AIArtHandle>(id));
        return true;
    }
    selection_ = {id};
    step("Tracé à la plume");
    return true;
}

// A pen path under way is kept and finished, while an unfinished room is dropped: its corners are
// not in the document yet. The pressed tool is let go without its up being called.
void Editor::tool_changed() {
    ++revision_;
    end_path();
    room_abandon();
    pressed_ = nullptr;
    rectShown_ = false;
    anchorPath_ = 0;
}

// Takes back one thing at a time, the innermost first: the room being drawn, then the pen path,
// and only if neither was there the measure, the selection and the anchor together. Returns false
// when nothing was left to take back.
bool Editor::escape() {
    ++revision_;
    if (room_abandon()) return true;
    if (end_path()) return true;
    // Read before the three are cleared, or the answer would be false every time.
    bool any = measured_ || !selection_.empty() || anchorPath_;
    clear_measure();
    selection_.clear();
    anchorPath_ = 0;
    return any;
}

void Editor::set_measure(AIRealPoint a, AIRealPoint b) {
    measured_ = true;
    measureFrom_ = a;
    measureTo_ = b;
}

// Real lengths, as the figures' are: the document's divided by its scale, in the unit of « Mesures »
// (at the time of showing, so that a change of either reads again what was measured).
std::string Editor::length_and_angle(AIRealPoint a, AIRealPoint b) const {
    // Dividing by the factor turns drawing points into real ones: with a factor of 0.01, a side of
    // 72 points stands for 7200, which is 254 cm.
    const double factor = doc().scale().factor();
    const LengthUnit unit = host_.figures ? host_.figures->palette().unit : LengthUnit::Cm;
    const double dh = b.h - a.h, dv = b.v - a.v;
    // The angle grows counter-clockwise from the right, since v grows upwards: a side going
    // straight down reads as -90°.
    return length_text(std::hypot(dh, dv) / factor, unit) + " " + std::string(unit_name(unit)) + "   " +
           french_decimal(std::atan2(dv, dh) * 180 / std::numbers::pi, 1) + "°";
}

std::string Editor::measure_info() const {
    const double factor = doc().scale().factor();
    const LengthUnit unit = host_.figures ? host_.figures->palette().unit : LengthUnit::Cm;
    auto length = [&](double points) {
        return length_text(points / factor, unit) + " " + std::string(unit_name(unit));
    };
    // The differences keep their sign, from the first point to the second, so Δx is below zero for
    // a measure drawn leftwards; the distance has none.
    const double dh = measureTo_.h - measureFrom_.h, dv = measureTo_.v - measureFrom_.v;
    const std::string angle = french_decimal(std::atan2(dv, dh) * 180 / std::numbers::pi, 1) + "°";
    return "Distance : " + length(std::hypot(dh, dv)) + "   Angle : " + angle + "   Δx : " + length(dh) +
           "   Δy : " + length(dv);
}

// Besides the measure this empties the message line, so call it before writing a new message, not
// after.
void Editor::clear_measure() {
    ++revision_;
    measured_ = false;
    info_.clear();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] rooms

namespace {

rooms::Pt pt(AIRealPoint p) { return {p.h, p.v}; }

// A room's real lengths and areas as its drawing says them: two decimals in the unit of « Mesures »,
// « 4,20 m », « 22,00 m² ».
double unit_points(LengthUnit unit) {
    return points_per(unit == LengthUnit::Mm ? RealUnit::Mm : unit == LengthUnit::Cm ? RealUnit::Cm : RealUnit::M);
}
std::string room_length_text(double points, LengthUnit unit) {
    return french_decimal(points / unit_points(unit), 2) + " " + std::string(unit_name(unit));
}
std::string room_area_text(double squarePoints, LengthUnit unit) {
    // An area is divided by the square of the points in a unit: a centimetre has about 28.35
    // points, so about 803.5 square points make 1 cm².
    const double p = unit_points(unit);
    return french_decimal(squarePoints / (p * p), 2) + " " + std::string(area_unit_name(unit));
}

} // namespace

// Where the room's next corner would fall: the pointer itself or, with Shift and at least one
// corner placed, the pointer brought onto a multiple of 45° from the last corner. The preview, the
// side's text, the click and the typed length all ask here, so they agree.
rooms::Pt Editor::room_target() const {
    const rooms::Pt pointer = pt(pointer_);
    if (roomCorners_.empty() || !(pointerModifiers_ & kAIEventShiftKey)) return pointer;
    const rooms::Pt last = roomCorners_.back();
    const double dh = pointer[0] - last[0], dv = pointer[1] - last[1];
    const double step = std::numbers::pi / 4, angle = std::round(std::atan2(dv, dh) / step) * step;
    // The pointer's projection on the nearest direction at a multiple of 45°; along an axis exactly.
    const int eighth = static_cast<int>(std::lround(angle / step));
    // cos and sin of a multiple of 90° come out near zero but not at it, so zero is written
    // outright: eighth is 2 or -2 for the vertical, and 0, 4 or -4 for the horizontal.
    const double ch = eighth % 4 == 2 || eighth % 4 == -2 ? 0 : std::cos(angle);
    const double cv = eighth % 4 == 0 ? 0 : std::sin(angle);
    // The part of the pointer's move that lies along the direction. From (0, 0), a pointer at (10,
    // 8) snaps to 45°, gives 18 × 0.7071 = 12.73, and so the corner (9, 9).
    const double along = dh * ch + dv * cv;
    const double limit = kAIPasteboardLimit;
    return {std::clamp(last[0] + along * ch, -limit, limit), std::clamp(last[1] + along * cv, -limit, limit)};
}

// Needs at least one corner, since the last one is read without a test; its callers look at
// roomCorners_ first.
std::string Editor::room_side_text() const {
    const LengthUnit unit = host_.figures ? host_.figures->palette().unit : LengthUnit::Cm;
    const rooms::Pt last = roomCorners_.back(), to = room_target();
    return room_length_text(std::hypot(to[0] - last[0], to[1] - last[1]) / doc().scale().factor(), unit);
}

std::string Editor::room_info() const {
    return "Pièce : côté " + room_side_text() + " (" + std::to_string(roomCorners_.size()) +
           (roomCorners_.size() == 1 ? " coin)" : " coins)");
}

// The first click starts a room, the next ones add corners, and a click near the first corner
// closes it. Until then the corners live only in roomCorners_ and the document is untouched.
void Editor::room_click(AIRealPoint p, uint32_t modifiers) {
    ++revision_;
    // The pointer and modifiers are stored first because room_target reads them, not the
    // arguments.
    pointer_ = p;
    pointerModifiers_ = modifiers;
    if (roomCorners_.empty()) {
        // Nothing is drawn into a layer that cannot take it: say so at the first corner.
        if (!drawing_group()) return;
        roomCorners_.push_back(pt(p));
        selection_.clear();
        return;
    }
    const rooms::Pt q = room_target();
    const rooms::Pt last = roomCorners_.back(), first = roomCorners_.front();
    if (std::hypot(q[0] - last[0], q[1] - last[1]) <= tolerance()) return; // a second click on one point
    // Three corners are needed before the first one can be clicked to close. If closing fails, the
    // corners are still there and the reason goes to the information line, so another click can
    // try again.
    if (roomCorners_.size() >= 3 && std::hypot(q[0] - first[0], q[1] - first[1]) <= tolerance()) {
        std::string why;
        if (!room_close(&why)) info_ = why;
        return;
    }
    roomCorners_.push_back(q);
}

// Gives the typed length in drawing points, or nothing, with the reason for a length too great put
// in why. The limit is twice that of the pasteboard, its full width from -limit to limit; the
// exact place of the corners is checked by the callers.
std::optional<double> Editor::typed_length(std::string_view text, std::string* why) const {
    const LengthUnit unit = host_.figures ? host_.figures->palette().unit : LengthUnit::Cm;
    // Spaces at the end are cut so that the last character tells whether a unit was typed. With
    // metres in « Mesures », "4,2 " becomes "4,2 m".
    std::string typed(text);
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
    // A bare number is in the unit of « Mesures ».
    if (!typed.empty() && ((typed.back() >= '0' && typed.back() <= '9') || typed.back() == ',' || typed.back() == '.'))
        typed += " " + std::string(unit_name(unit));
    std::optional<double> real = calibration::parse_length(typed, why);
    if (!real) return std::nullopt;
    // The inverse of what is shown: a typed length is real, so it is multiplied by the factor
    // where displayed lengths are divided by it.
    const double points = *real * doc().scale().factor();
    if (!std::isfinite(points) || points > 2.0 * kAIPasteboardLimit) {
        *why = "Longueur trop grande : le côté sortirait de la table de montage.";
        return std::nullopt;
    }
    return points;
}

bool Editor::room_length(std::string_view text, std::string* why) {
    ++revision_;
    if (roomCorners_.empty()) {
        *why = "aucune pièce n'est en cours : cliquez son premier coin avec l'outil Pièce";
        return false;
    }
    std::optional<double> length = typed_length(text, why);
    if (!length) return false;
    // The pointer gives only the direction and the text gives the length. With the last corner at
    // (0, 0) and the target at (30, 40), a length of 100 gives the corner (60, 80). A pointer on
    // the corner itself has no direction, which is refused.
    const rooms::Pt last = roomCorners_.back(), to = room_target();
    const double dh = to[0] - last[0], dv = to[1] - last[1], d = std::hypot(dh, dv);
    if (d == 0) {
        *why = "Placez la souris dans la direction du côté.";
        return false;
    }
    const rooms::Pt q{last[0] + dh / d * *length, last[1] + dv / d * *length};
    if (std::fabs(q[0]) > kAIPasteboardLimit || std::fabs(q[1]) > kAIPasteboardLimit) {
        *why = "Longueur trop grande : le côté sortirait de la table de montage.";
        return false;
    }
    // The margin for closing is a millionth of the side, at least a millionth of a point, not the
    // mouse's tolerance: a typed length that stops visibly short of the first corner is meant as
    // another side.
    const rooms::Pt first = roomCorners_.front();
    // A side that ends on the first corner closes the room.
    if (roomCorners_.size() >= 3 && std::hypot(q[0] - first[0], q[1] - first[1]) <= 1e-6 * std::max(1.0, *length))
        return room_close(why);
    roomCorners_.push_back(q);
    // The mouse goes on from the new corner in the same direction.
    pointer_ = ToolPalette::on_pasteboard(q[0] + dh, q[1] + dv);
    return true;
}

// Turns the corners into a room in the current layer. On any failure it says why and keeps the
// corners, so the user can go on; only a room that was made empties them.
bool Editor::room_close(std::string* why) {
    ++revision_;
    if (roomCorners_.empty()) {
        *why = "aucune pièce n'est en cours";
        return false;
    }
    if (roomCorners_.size() < 3) {
        *why = "Une pièce a au moins trois coins.";
        return false;
    }
    HandleId group = drawing_group();
    if (!group) {
        *why = info_;
        return false;
    }
    const std::vector<rooms::Pt> c = roomCorners_;
    const std::string name = rooms::next_name(doc());
    HandleId room = rooms::make(doc(), group, c, name);
    if (!room) {
        *why = "la pièce n'a pas pu être tracée";
        return false;
    }
    // The corners must go before the result can be read: while any are left, the information line
    // shows the side being drawn instead of info_.
    roomCorners_.clear();
    selection_ = {room};
    info_ = room_measures(room);
    step("Pièce");
    return true;
}

// « « Pièce 3 » : 22,00 m², périmètre 20,00 m. », and whether its sides cross.
std::string Editor::room_measures(HandleId room) const {
    // Measures the room as the document now holds it, not the corners that were clicked. Lengths
    // are divided by the factor and areas by its square. The room must exist, as its name is read
    // without a test.
    const std::vector<rooms::Pt> c = rooms::corners(doc(), room);
    const std::string& name = doc().find(room)->name;
    const double factor = doc().scale().factor();
    const LengthUnit unit = host_.figures ? host_.figures->palette().unit : LengthUnit::Cm;
    const std::string measures = room_area_text(rooms::area(c) / (factor * factor), unit) + ", périmètre " +
                                 room_length_text(rooms::perimeter(c) / factor, unit);
    return rooms::self_crossing(c) ? "Les côtés de « " + name + " » se croisent : son aire est celle de ses boucles, " +
                                         "ajoutées : " + measures + "."
                                   : "« " + name + " » : " + measures + ".";
}

// Takes back the last corner. Taking back the only one ends the room, as an empty list means that
// none is being drawn.
bool Editor::room_back() {
    ++revision_;
    if (roomCorners_.empty()) return false;
    roomCorners_.pop_back();
    return true;
}

// The revision moves only if there was something to drop, so callers may try this first without
// marking a change.
bool Editor::room_abandon() {
    if (roomCorners_.empty()) return false;
    ++revision_;
    roomCorners_.clear();
    return true;
}

// Rooms are numbered from 1 in the order rooms::all gives them. A room on a hidden or locked layer
// is refused as well. When this gives 0, why holds the reason, so callers just return.
HandleId Editor::room_numbered(int64_t n, std::string* why) const {
    const std::vector<HandleId> all = rooms::all(doc());
    if (n < 1 || static_cast<size_t>(n) > all.size()) {
        *why = all.empty() ? "le document n'a pas de pièce"
                           : "pas de pièce " + std::to_string(n) + " : le document en a " + std::to_string(all.size());
        return 0;
    }
    const HandleId room = all[static_cast<size_t>(n - 1)];
    if (!selectable(room)) {
        const Layer* l = doc().find(to_handle<AILayerHandle>(doc().find(room)->layer));
        *why = "Le calque « " + (l ? l->title : std::string()) + " » est " +
               (l && !l->visible ? "masqué" : "verrouillé") + " : la pièce ne peut pas changer.";
        return 0;
    }
    return room;
}

bool Editor::rename_room(int64_t n, std::string_view utf8, std::string* why) {
    ++revision_;
    const HandleId room = room_numbered(n, why);
    if (!room) return false;
    // The same name again is a success but not a change, so no step is recorded.
    if (doc().find(room)->name == utf8) return true;
    if (rooms::rename(doc(), room, utf8) != kNoErr) {
        *why = utf8.empty() ? "Tapez le nom de la pièce." : "Nom trop long (200 octets au plus).";
        return false;
    }
    info_ = room_measures(room);
    step("Nom de pièce");
    return true;
}

// Gives one side, counted from 1, a typed length. The new corners are worked out and checked in
// full before the document is touched, so a refusal leaves the room as it was.
bool Editor::room_side(int64_t n, int64_t side, std::string_view text, std::string* why) {
    ++revision_;
    const HandleId room = room_numbered(n, why);
    if (!room) return false;
    const std::vector<rooms::Pt> c = rooms::corners(doc(), room);
    if (side < 1 || static_cast<size_t>(side) > c.size()) {
        *why = "pas de côté " + std::to_string(side) + " : la pièce en a " + std::to_string(c.size());
        return false;
    }
    std::optional<double> length = typed_length(text, why);
    if (!length) return false;
    std::optional<std::vector<rooms::Pt>> moved = rooms::with_side(c, static_cast<size_t>(side - 1), *length, why);
    if (!moved) return false;
    // The whole outline is checked, since a new side length can move more than one corner. The
    // test is written as not within the limit, so that a coordinate that is not a number is
    // refused too.
    for (const rooms::Pt& q : *moved)
        if (!(std::fabs(q[0]) <= kAIPasteboardLimit && std::fabs(q[1]) <= kAIPasteboardLimit)) {
            *why = "Longueur trop grande : la pièce sortirait de la table de montage.";
            return false;
        }
    if (*moved == c) return true;
    if (rooms::set_corners(doc(), room, *moved) != kNoErr) {
        *why = "Construction impossible !";
        return false;
    }
    info_ = room_measures(room);
    step("Longueur de côté");
    return true;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] selection and clipboard

std::vector<HandleId> Editor::selection() const {
    // The result is a copy, so a caller can go through it while the selection itself changes.
    prune();
    return selection_;
}

bool Editor::select_at(AIRealPoint p, bool shift) {
    ++revision_;
    prune();
    return select_top(top_at(p), shift);
}

// Climbs from any art to the object that a click would select, the direct child of a layer's
// group, and selects that.
bool Editor::select_art(HandleId art, bool shift) {
    ++revision_;
    prune();
    const Document& d = doc();
    HandleId top = art;
    // A layer's group has no parent, so the climb stops as soon as the parent is such a group. The
    // line below refuses unknown art, a layer's group itself, and art on a layer that is hidden or
    // locked.
    for (const Art* a = d.find(top); a && a->parent && d.find(a->parent)->parent; a = d.find(top)) top = a->parent;
    if (!d.find(top) || !d.find(top)->parent || !selectable(top)) return false;
    return select_top(top, shift);
}

// Without Shift, id becomes the whole selection, and 0, a click on nothing, empties it. With
// Shift, id is added or taken out, and 0 leaves all as it was. Returns whether the selection
// changed.
bool Editor::select_top(HandleId id, bool shift) {
    auto it = std::find(selection_.begin(), selection_.end(), id);
    if (!shift) {
        // Two cases change nothing: the object clicked was already the only one selected, or
        // nothing was clicked with nothing selected.
        bool changed = !(id && selection_.size() == 1 && it != selection_.end()) && !(!id && selection_.empty());
        selection_.clear();
        if (id) selection_.push_back(id);
        return changed;
    }
    if (!id) return false;
    if (it != selection_.end()) selection_.erase(it);
    else selection_.push_back(id);
    return true;
}

void Editor::select_in(float h1, float v1, float h2, float v2, bool shift) {
    ++revision_;
    prune();
    if (!shift) selection_.clear();
    // The two corners may come in any order, so a rectangle can be dragged in any direction.
    Box m{std::min(h1, h2), std::min(v1, v2), std::max(h1, h2), std::max(v1, v2)};
    const Document& d = doc();
    for (int32_t i = 0; i < d.layer_count(); ++i) {
        const Layer* l = d.find(d.layer_at(i));
        if (!l->visible || !l->editable) continue;
        for (HandleId c : d.find(l->group)->children) {
            Box b = bounds(d, c);
            // An object is taken as soon as its bounds touch the rectangle; it need not lie
            // inside. The bounds decide, not the shape, so a slanted line can be taken by its
            // empty corner.
            if (b.empty() || b.r < m.l || b.l > m.r || b.t < m.b || b.b > m.t) continue;
            // With Shift the earlier selection is still in the list, so an object already there
            // must not go in twice. Unlike a click, the rectangle adds and does not take out.
            if (std::find(selection_.begin(), selection_.end(), c) == selection_.end()) selection_.push_back(c);
        }
    }
}

bool Editor::select_all() {
    ++revision_;
    size_t before = selection().size();
    // Layers and children are taken front to back, and art without bounds, such as an empty group
    // or a guide, is left out as in select_in.
    selection_.clear();
    const Document& d = doc();
    for (int32_t i = 0; i < d.layer_count(); ++i) {
        const Layer* l = d.find(d.layer_at(i));
        if (!l->visible || !l->editable) continue;
        for (HandleId c : d.find(l->group)->children)
            if (!bounds(d, c).empty()) selection_.push_back(c);
    }
    return selection_.size() != before;
}

bool Editor::deselect() {
    ++revision_;
    bool any = !selection().empty() || anchorPath_;
    selection_.clear();
    anchorPath_ = 0;
    return any;
}

bool Editor::nudge(float dh, float dv) {
    ++revision_;
    prune();
    if (selection_.empty()) return false;
    for (HandleId id : selection_) doc().transform(to_handle<AIArtHandle>(id), {1, 0, 0, 1, dh, dv}, 0);
    step("Déplacement");
    return true;
}

bool Editor::remove_selection() {
    ++revision_;
    prune();
    if (selection_.empty()) return false;
    for (HandleId id : selection_) doc().dispose(to_handle<AIArtHandle>(id));
    selection_.clear();
    step("Suppression");
    return true;
}

bool Editor::copy() {
    ++revision_;
    prune();
    if (selection_.empty()) return false;
    // Emptied only once there is something to copy, so copying with nothing selected keeps the
    // earlier clipboard.
    clipboard_.clear();
    // Back-most first, so that pasting them one on top of the other keeps their order.
    std::vector<HandleId> order = selection_;
    const Document& d = doc();
    // Low indices are in front, so both are negated to sort the back-most first. The fourth child
    // of layer 1 ranks (-1, -3) and comes before the first child of layer 0, at (0, 0).
    auto rank = [&](HandleId id) {
        const Art* a = d.find(id);
        int32_t layer = d.layer_index(to_handle<AILayerHandle>(a->layer));
        const auto& sib = d.find(a->parent)->children;
        return std::pair(-layer, -(std::find(sib.begin(), sib.end(), id) - sib.begin()));
    };
    std::sort(order.begin(), order.end(), [&](HandleId a, HandleId b) { return rank(a) < rank(b); });
    for (HandleId id : order) clipboard_.push_back(copy_of(id));
    return true;
}

bool Editor::cut() {
    ++revision_;
    if (!copy()) return false;
    // The objects are deleted here rather than through remove_selection, which would record a step
    // of its own; the cut stays one step. copy() has pruned the selection just before.
    for (HandleId id : selection_) doc().dispose(to_handle<AIArtHandle>(id));
    selection_.clear();
    step("Couper");
    return true;
}

// Puts the copies where the originals stood, but in the current layer. The clipboard is back-most
// first and each object goes on top of the one before, so the order is kept. It is not emptied, so
// pasting again works.
bool Editor::paste() {
    ++revision_;
    if (clipboard_.empty()) return false;
    HandleId group = drawing_group();
    if (!group) return false;
    selection_.clear();
    for (const Copy& c : clipboard_)
        if (HandleId id = make(c, group, true)) selection_.push_back(id);
    step("Coller");
    return true;
}

bool Editor::duplicate() {
    ++revision_;
    prune();
    if (selection_.empty()) return false;
    std::vector<HandleId> made;
    for (HandleId id : selection_) {
        Copy c = copy_of(id);
        // The copy goes on top within the original's own parent, not in the current layer. a is
        // read only to give that parent, before make adds any art to the document.
        const Art* a = doc().find(id);
        HandleId copy = make(c, a->parent, true);
        if (!copy) continue;
        // The vertical offset is negative because v grows upwards, so the copy lands to the right
        // and below.
        doc().transform(to_handle<AIArtHandle>(copy), {1, 0, 0, 1, kDuplicateOffset, -kDuplicateOffset}, 0);
        made.push_back(copy);
    }
    // The copies take over the selection, so duplicating again copies the copies and builds a
    // staircase.
    selection_ = made;
    step("Dupliquer");
    return true;
}

bool Editor::move_selection_to(AILayerHandle layer) {
    ++revision_;
    prune();
    const Layer* l = doc().find(layer);
    // A locked or hidden layer takes no art, as it takes no drawing.
    if (!l || selection_.empty() || !l->visible || !l->editable) return false;
    // |= does not stop at the first success, so the remaining objects are still tried; one object
    // moved is enough for a step.
    bool any = false;
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it)
        any |= doc().move_to_group(to_handle<AIArtHandle>(*it), to_handle<AIArtHandle>(l->group)) == kNoErr;
    if (any) step("Déplacement vers un calque");
    return any;
}

void Editor::show_layers_palette(bool shown) {
    ++revision_;
    layersPalette_ = shown;
    refresh_menus();
}

// [contour] -------------------------------------------------------------------------------------------

namespace {

// The paths of the selection, inside its groups, guides aside.
std::vector<HandleId> selected_paths(const Document& d, std::vector<HandleId> todo) {
    std::vector<HandleId> paths;
    while (!todo.empty()) {
        const HandleId id = todo.back();
        todo.pop_back();
        const Art* a = d.find(id);
        if (!a) continue;
        if (a->type == kPathArt && !a->guide) paths.push_back(id);
        // Children go on the stack last to first, so that within a group they come off first to
        // last.
        todo.insert(todo.end(), a->children.rbegin(), a->children.rend());
    }
    return paths;
}

} // namespace

std::vector<float> Editor::dash_pattern(Dash dash, float width) {
    // Lengths that follow the width, so that a thick line's dashes are not squares; a hairline's
    // are still long enough to see.
    const float unit = std::max(width, 1.0f);
    if (dash == Dash::Dashed) return {4 * unit, 2 * unit};
    if (dash == Dash::Dotted) return {unit, unit};
    return {};
}

// Reads the kind back from the lengths. Anything but the exact dots of this width counts as
// dashed, also a pattern that dash_pattern did not make; set_contour tells those apart before
// rewriting one.
Editor::Dash Editor::dash_of(const Art& a) {
    if (a.paint.dash.empty()) return Dash::None;
    return a.paint.dash == dash_pattern(Dash::Dotted, a.strokeWidth) ? Dash::Dotted : Dash::Dashed;
}

// Starts from the first path and drops each member in which another path differs. Two red paths of
// widths 1 and 2 give a colour and a dash but no width. Nothing comes back if the selection holds
// no path.
std::optional<Editor::Contour> Editor::contour() const {
    prune();
    Contour c;
    bool first = true;
    bool colors = true, widths = true, dashes = true;
    for (HandleId id : selected_paths(doc(), selection_)) {
        const Art& a = *doc().find(id);
        if (first) {
            c = {a.strokeColor, a.strokeWidth, dash_of(a)};
            first = false;
            continue;
        }
        colors &= c.color == a.strokeColor;
        widths &= c.width == a.strokeWidth;
        dashes &= c.dash == dash_of(a);
    }
    if (first) return std::nullopt;
    if (!colors) c.color.reset();
    if (!widths) c.width.reset();
    if (!dashes) c.dash.reset();
    return c;
}

// Applies the members that are set and keeps each path's own value for the others. Returns false
// if the width is out of range or nothing changed, and then no step is recorded.
bool Editor::set_contour(const Contour& c) {
    ++revision_;
    prune();
    // Tested before any path is touched. isfinite also keeps out a width that is not a number.
    if (c.width && !(std::isfinite(*c.width) && *c.width >= 0 && *c.width <= kMaxStrokeWidth)) return false;
    Document& d = doc();
    bool any = false;
    for (HandleId id : selected_paths(d, selection_)) {
        const Art& a = *d.find(id);
        const AIArtHandle h = to_handle<AIArtHandle>(id);
        const Rgb color = c.color.value_or(a.strokeColor);
        const float width = c.width.value_or(a.strokeWidth);
        PathPaint paint = a.paint;
        const Dash was = dash_of(a);
        // True for a solid line or a pattern that dash_pattern would make for the old width. Such
        // dashes follow the new width: dashes of 4 and 2 at width 1 become 12 and 6 at width 3.
        // Any other pattern is left as it is, unless a dash was asked for.
        const bool ours = was == Dash::None || a.paint.dash == dash_pattern(was, a.strokeWidth);
        if (c.dash) paint.dash = dash_pattern(*c.dash, width);
        else if (ours) paint.dash = dash_pattern(was, width);
        // The offset was counted along the old pattern and means nothing in the new one.
        if (paint.dash != a.paint.dash) paint.dashOffset = 0;
        if (color == a.strokeColor && width == a.strokeWidth && paint == a.paint) continue;
        d.set_stroke(h, color, width);
        d.set_paint(h, std::move(paint));
        any = true;
    }
    if (any) step("Contour");
    return any;
}

void Editor::show_contour_palette(bool shown) {
    ++revision_;
    contourPalette_ = shown;
    refresh_menus();
}

bool Editor::set_palette_place(std::string_view name, int top, int left) {
    static constexpr std::string_view kNames[] = {"Calques", "Transformation", "Contour", "Mesures"};
    // The names are the texts of the palettes' menu items; another name is refused and leaves the
    // stored places alone.
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return false;
    auto it = palettePlaces_.find(name);
    if (it == palettePlaces_.end()) it = palettePlaces_.emplace(std::string(name), std::array<int, 2>{}).first;
    if (it->second != std::array<int, 2>{top, left}) ++revision_;
    it->second = {top, left};
    return true;
}

void Editor::put_palette_places(PalettePlaces places) {
    if (places != palettePlaces_) ++revision_;
    palettePlaces_ = std::move(places);
}

// Greys or checks the items after the selection, the clipboard and the palettes. Items are found
// by their text, so the words here must match those of add_menu_items to the letter: an item not
// found is passed over in silence.
void Editor::refresh_menus() {
    MenuBar& m = *host_.menus;
    bool some = !selection().empty();
    auto enable = [&](const char* text, bool on) {
        if (AIMenuItemHandle it = m.find_item(text)) m.set_item_enabled(it, on);
    };
    for (const char* t : {"Couper", "Copier", "Dupliquer", "Supprimer", "Désélectionner"}) enable(t, some);
    // Aligning needs two objects and distributing three, the same numbers that align and
    // distribute ask for.
    const size_t count = selection().size();
    for (const char* t : {"Aligner à gauche", "Centrer horizontalement", "Aligner à droite", "Aligner en haut",
                          "Centrer verticalement", "Aligner en bas"})
        enable(t, count >= 2);
    // The submenu itself is greyed when none of its placings would move anything.
    enable("Aligner", count >= 2);
    enable("Répartir horizontalement", count >= 3);
    enable("Répartir verticalement", count >= 3);
    if (AIMenuItemHandle it = m.find_item("Transformation")) m.set_item_checked(it, transformPalette_);
    enable("Coller", !clipboard_.empty());
    if (AIMenuItemHandle it = m.find_item("Calques")) m.set_item_checked(it, layersPalette_);
    if (AIMenuItemHandle it = m.find_item("Contour")) m.set_item_checked(it, contourPalette_);
    if (AIMenuItemHandle it = m.find_item("Mesures"))
        m.set_item_checked(it, host_.figures && host_.figures->palette().shown);
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] transform

namespace {

// The transforms below answer with nullptr when they succeed and otherwise with the reason, in
// words for the user. The texts are literals, so the pointers stay good.
constexpr const char* kNothingSelected = "rien n'est sélectionné";

// The matrix that applies m about the point (m's own origin goes there).
AIRealMatrix about(AIRealMatrix m, AIRealPoint c) {
    // Chooses the shift that brings c back to where it was. Doubling about (10, 20) gives tx = 10
    // - 20 = -10 and ty = 20 - 40 = -20, so (10, 20) goes to (20, 40) and back to (10, 20). Any
    // shift already in m is replaced.
    m.tx = c.h - (m.a * c.h + m.c * c.v);
    m.ty = c.v - (m.b * c.h + m.d * c.v);
    return m;
}

AIRealMatrix rotation(double degrees) {
    // Whole quarter turns exactly, so that four of them give the art back as it was.
    const double q = degrees / 90;
    double c, s;
    if (q == std::round(q)) {
        static constexpr double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
        // % keeps the sign, so 4 is added before the second %: -90° gives q = -1, then 3, with
        // cosine 0 and sine -1.
        const int k = static_cast<int>(((static_cast<long long>(q) % 4) + 4) % 4);
        c = kCos[k], s = kSin[k];
    } else {
        const double r = degrees * std::numbers::pi / 180;
        c = std::cos(r), s = std::sin(r);
    }
    const auto cf = static_cast<float>(c), sf = static_cast<float>(s);
    // Positive angles turn counter-clockwise: with 90°, the point (1, 0) goes to (0, 1), which is
    // up.
    return {cf, sf, -sf, cf, 0, 0};
}

} // namespace

std::optional<Editor::Ref> Editor::ref_from_word(std::string_view w) {
    static constexpr std::pair<std::string_view, Ref> kWords[] = {
        {"tl", Ref::TopLeft},    {"t", Ref::Top},         {"tr", Ref::TopRight},
        {"l", Ref::Left},        {"centre", Ref::Centre}, {"r", Ref::Right},
        {"bl", Ref::BottomLeft}, {"b", Ref::Bottom},      {"br", Ref::BottomRight},
    };
    for (const auto& [word, ref] : kWords)
        if (word == w) return ref;
    return std::nullopt;
}

AIRealPoint Editor::ref_point(const std::array<float, 4>& b, Ref ref) {
    const auto i = static_cast<int>(ref);
    // Ref must count its nine values row by row from the top left: the remainder by 3 is the
    // column, the quotient the row. Hence v starts with b[3], the top. The value 5 gives h[2] and
    // v[1], the middle of the right side.
    const float h[] = {b[0], (b[0] + b[2]) / 2, b[2]}, v[] = {b[3], (b[1] + b[3]) / 2, b[1]};
    return {h[i % 3], v[i / 3]};
}

std::optional<std::array<float, 4>> Editor::selection_bounds() const {
    prune();
    // The order of the four sides in the result, left, bottom, right, top, is the one that
    // ref_point and align read by index. Objects without bounds add nothing; if none has any,
    // there is no result.
    Box all;
    for (HandleId id : selection_) all.add(bounds(doc(), id));
    if (all.empty()) return std::nullopt;
    return std::array<float, 4>{all.l, all.b, all.r, all.t};
}

// The art stores no angle, so it is read from the first side of the first path found, as a
// straight line between its first two points. set_angle turns the selection by the difference from
// this value. 0 if no path has a direction.
double Editor::selection_angle() const {
    prune();
    const Document& d = doc();
    for (HandleId top : selection_) {
        std::vector<HandleId> todo{top};
        while (!todo.empty()) {
            const Art* a = d.find(todo.back());
            todo.pop_back();
            if (!a) continue;
            // Children front-most first: the back-most path is the first drawn.
            todo.insert(todo.end(), a->children.begin(), a->children.end());
            if (a->type != kPathArt || a->guide || a->segments.size() < 2) continue;
            const AIRealPoint p = a->segments[0].p, q = a->segments[1].p;
            // Two points on one spot have no direction, so the search goes on to the next path.
            if (same(p, q)) continue;
            double deg = std::atan2(q.v - p.v, q.h - p.h) * 180 / std::numbers::pi;
            // Keeps the angle above -180 and up to 180, so that a side pointing left has one
            // value, 180.
            return deg <= -180 ? deg + 360 : deg;
        }
    }
    return 0;
}

// Transforms the whole selection or none of it: if the document refuses one object, those already
// transformed are put back. Only a full success records a step, under the given name.
const char* Editor::transform_selection(const AIRealMatrix& m, std::string_view name) {
    ++revision_;
    prune();
    if (selection_.empty()) return kNothingSelected;
    Document& d = doc();
    std::vector<Document::Geometry> before;
    // Taken for all objects before the first is touched, as restore needs the state from before
    // the action.
    for (HandleId id : selection_) d.geometry(to_handle<AIArtHandle>(id), before);
    for (HandleId id : selection_)
        if (d.transform(to_handle<AIArtHandle>(id), m, 0) != kNoErr) {
            d.restore(before);
            return "la sélection sortirait des coordonnées possibles";
        }
    step(name);
    return nullptr;
}

const char* Editor::move_by(double dh, double dv) {
    if (!std::isfinite(dh) || !std::isfinite(dv)) return "déplacement hors limites";
    return transform_selection({1, 0, 0, 1, static_cast<float>(dh), static_cast<float>(dv)}, "Déplacement");
}

const char* Editor::scale_by(double sx, double sy, Ref ref) {
    if (!std::isfinite(sx) || !std::isfinite(sy)) return "échelle hors limites";
    // A factor of 0 would lay the art flat on a line, where no later scale can give it its shape back.
    if (sx == 0 || sy == 0) return "une échelle nulle aplatirait la sélection";
    const auto b = selection_bounds();
    if (!b) return kNothingSelected;
    // A negative factor is let through: it mirrors the selection about the reference point.
    const AIRealMatrix m{static_cast<float>(sx), 0, 0, static_cast<float>(sy), 0, 0};
    return transform_selection(about(m, ref_point(*b, ref)), "Mise à l'échelle");
}

const char* Editor::rotate_by(double degrees, Ref ref) {
    if (!std::isfinite(degrees)) return "angle hors limites";
    const auto b = selection_bounds();
    if (!b) return kNothingSelected;
    return transform_selection(about(rotation(degrees), ref_point(*b, ref)), "Rotation");
}

const char* Editor::set_angle(double degrees, Ref ref) {
    if (!std::isfinite(degrees)) return "angle hors limites";
    // Turns by what is missing: a selection at 30° asked to be at 45° turns by 15°.
    return rotate_by(degrees - selection_angle(), ref);
}

// Makes the selection w by h with its reference point at (x, y). One scale and one shift in a
// single matrix do both, so it is one step.
const char* Editor::set_bounds(double x, double y, double w, double h, Ref ref) {
    for (double n : {x, y, w, h})
        if (!std::isfinite(n)) return "dimensions hors limites";
    if (w < 0 || h < 0) return "une largeur ou une hauteur ne peut être négative";
    const auto b = selection_bounds();
    if (!b) return kNothingSelected;
    const double width = (*b)[2] - (*b)[0], height = (*b)[3] - (*b)[1];
    // A flat selection (a horizontal or vertical line) has no height or width to scale.
    if ((width == 0 && w != 0) || (height == 0 && h != 0)) return "la sélection n'a pas d'épaisseur dans ce sens";
    if ((w == 0 && width != 0) || (h == 0 && height != 0))
        return "une largeur ou une hauteur nulle aplatirait la sélection";
    // In a flat direction both the old and the new size are 0 by now, so the factor is 1 instead
    // of 0 / 0.
    const double sx = width == 0 ? 1 : w / width, sy = height == 0 ? 1 : h / height;
    // With the left side at 10, a width of 20, and x = 50 and w = 40 asked for on a left
    // reference, sx is 2 and the shift 50 - 2 × 10 = 30: the left side goes from 10 to 50 and the
    // right from 30 to 90.
    const AIRealPoint r = ref_point(*b, ref);
    // The reference point is scaled about itself, then taken to (x, y).
    const AIRealMatrix m{
        static_cast<float>(sx),          0, 0, static_cast<float>(sy), static_cast<float>(x - sx * r.h),
        static_cast<float>(y - sy * r.v)};
    return transform_selection(m, sx == 1 && sy == 1 ? "Déplacement" : "Mise à l'échelle");
}

const char* Editor::align(Align how) {
    ++revision_;
    prune();
    if (selection_.size() < 2) return "il faut au moins deux objets sélectionnés";
    // The common bounds are read once, before anything moves, so that all objects are placed
    // against the same lines.
    const auto all = *selection_bounds();
    Document& d = doc();
    std::vector<Document::Geometry> before;
    for (HandleId id : selection_) d.geometry(to_handle<AIArtHandle>(id), before);
    bool any = false;
    for (HandleId id : selection_) {
        const Box b = bounds(d, id);
        if (b.empty()) continue;
        float dh = 0, dv = 0;
        // Each case moves along one axis only. With the common left side at 10 and the object's at
        // 25, dh is -15. The indices follow left, bottom, right, top, so the top is 3.
        switch (how) {
        case Align::Left: dh = all[0] - b.l; break;
        case Align::HCentre: dh = (all[0] + all[2]) / 2 - (b.l + b.r) / 2; break;
        case Align::Right: dh = all[2] - b.r; break;
        case Align::Top: dv = all[3] - b.t; break;
        case Align::VCentre: dv = (all[1] + all[3]) / 2 - (b.b + b.t) / 2; break;
        case Align::Bottom: dv = all[1] - b.b; break;
        }
        if (dh == 0 && dv == 0) continue;
        if (d.transform(to_handle<AIArtHandle>(id), {1, 0, 0, 1, dh, dv}, 0) != kNoErr) {
            // As in transform_selection, one refusal puts back the objects already moved and
            // records nothing.
            d.restore(before);
            return "la sélection sortirait des coordonnées possibles";
        }
        any = true;
    }
    // Objects already in line are a success without a step.
    if (any) step("Alignement");
    return nullptr;
}

// Spaces the centres evenly, not the gaps between the objects. The two outermost stay where they
// are and the others move between them.
const char* Editor::distribute(bool horizontal) {
    ++revision_;
    prune();
    Document& d = doc();
    std::vector<std::pair<float, HandleId>> centres;
    for (HandleId id : selection_)
        if (Box b = bounds(d, id); !b.empty()) centres.emplace_back(horizontal ? (b.l + b.r) / 2 : (b.b + b.t) / 2, id);
    // Counts the objects that have bounds, which can be fewer than those selected.
    if (centres.size() < 3) return "il faut au moins trois objets sélectionnés";
    // In the order they stand; ties in the order of the selection.
    std::stable_sort(centres.begin(), centres.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // Centres at 0, 10 and 100 give a gap of 50, so the middle one moves by 40.
    const double first = centres.front().first,
                 gap = (centres.back().first - first) / static_cast<double>(centres.size() - 1);
    std::vector<Document::Geometry> before;
    for (HandleId id : selection_) d.geometry(to_handle<AIArtHandle>(id), before);
    bool any = false;
    for (size_t i = 1; i + 1 < centres.size(); ++i) {
        const auto delta = static_cast<float>(first + gap * static_cast<double>(i) - centres[i].first);
        if (delta == 0) continue;
        const AIRealMatrix m{1, 0, 0, 1, horizontal ? delta : 0, horizontal ? 0 : delta};
        if (d.transform(to_handle<AIArtHandle>(centres[i].second), m, 0) != kNoErr) {
            d.restore(before);
            return "la sélection sortirait des coordonnées possibles";
        }
        any = true;
    }
    if (any) step("Répartition");
    return nullptr;
}

// A drag calls this once, then show_drag_transform at each move and end_drag_transform at the
// release. The geometry kept here is what each move starts from.
void Editor::start_drag_transform() {
    dragStart_.clear();
    dragChanged_ = false;
    for (HandleId id : held_selection()) doc().geometry(to_handle<AIArtHandle>(id), dragStart_);
}

void Editor::show_drag_transform(const AIRealMatrix& m) {
    ++revision_;
    Document& d = doc();
    // Goes back to the start before applying m, so m must be the whole transform since the drag
    // began, not the change since the last move. This also keeps rounding from adding up over a
    // long drag.
    d.restore(dragStart_);
    for (HandleId id : held_selection())
        if (d.transform(to_handle<AIArtHandle>(id), m, 0) != kNoErr) {
            // A refused transform takes all the objects back to the start, not just the one
            // refused.
            d.restore(dragStart_);
            return;
        }
    dragChanged_ = true;
}

void Editor::end_drag_transform(std::string_view name) {
    dragStart_.clear();
    // The whole drag is one step, recorded only if some move was applied; exchange also readies
    // the flag for the next drag.
    if (std::exchange(dragChanged_, false)) step(name);
}

void Editor::show_transform_palette(bool shown) {
    ++revision_;
    transformPalette_ = shown;
    refresh_menus();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] view

void Editor::zoom_about(AIRealPoint p, bool out) {
    View& v = *host_.view;
    double z = v.zoom(), next = z;
    // Going out, the list is read upwards and the last step below z is kept; going in, it is read
    // downwards and the last above z is kept. The margin of a thousandth makes a zoom of 1/3 count
    // as the step 0.3333, so the next steps are 0.25 and 0.5. Beyond the last step, next stays z.
    if (out) {
        for (double s : kZoomSteps)
            if (s < z / 1.001) next = s;
    } else {
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
            if (*it > z * 1.001) next = *it;
    }
    // The point under the pointer stays there.
    double h = p.h + (v.center().h - p.h) * z / next, vv = p.v + (v.center().v - p.v) * z / next;
    // The centre's distance from the pointer shrinks by z / next: with the pointer at 40, the
    // centre at 100 and the zoom going from 1 to 2, the centre moves to 40 + 60 / 2 = 70.
    v.move_by_host(next, h, vv);
}

// Takes left, bottom, right, top. The smaller of the two ratios is used so that the whole
// rectangle fits, and the clamp holds a very small or flat rectangle at the greatest zoom.
void Editor::zoom_to(const float r[4]) {
    double fit =
        std::min(view().width() / static_cast<double>(r[2] - r[0]), view().height() / static_cast<double>(r[3] - r[1]));
    view().move_by_host(std::clamp(fit, kMinZoom, kMaxZoom), (r[0] + r[2]) / 2.0, (r[1] + r[3]) / 2.0);
}

void Editor::actual_size() {
    ++revision_;
    host_.view->move_by_host(1, host_.view->center().h, host_.view->center().v);
}

void Editor::fit_artboard() {
    ++revision_;
    View& v = *host_.view;
    // The 40 leaves 20 on either side of the artboard. In a view smaller than that the ratio falls
    // below zero and the clamp lifts it to the least zoom.
    double z = std::min((v.width() - 40) / Document::kArtboardWidth, (v.height() - 40) / Document::kArtboardHeight);
    z = std::clamp(std::round(z * 10000) / 10000, kMinZoom, kMaxZoom);
    v.move_by_host(z, Document::kArtboardWidth / 2, Document::kArtboardHeight / 2);
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] dump

nlohmann::json Editor::address(HandleId id) const {
    const Document& d = doc();
    std::vector<int> path;
    const Art* a = d.find(id);
    if (!a) return nullptr;
    for (HandleId at = id; d.find(at) && d.find(at)->parent; at = d.find(at)->parent) {
        const auto& sib = d.find(d.find(at)->parent)->children;
        path.insert(path.begin(), static_cast<int>(std::find(sib.begin(), sib.end(), at) - sib.begin()));
    }
    path.insert(path.begin(), d.layer_index(to_handle<AILayerHandle>(a->layer)));
    return path;
}

Editor::Lasting Editor::lasting() const { return Lasting{clipboard_, steps_, lastStep_, selection()}; }

// Takes up again what lasting() gave, once another document is in place. The selection has to be
// set before prune, which tests it against the document now held.
void Editor::take(const Lasting& kept) {
    clipboard_ = kept.clipboard;
    steps_ = kept.steps;
    lastStep_ = kept.lastStep;
    selection_ = kept.selection;
    prune(); // what the document in place no longer holds
    ++revision_;
    refresh_menus();
}

// What the « Contour » palette shows: the count of the selection's paths and the members they share
// (a member they differ in is left out, and the palette shows it empty).
nlohmann::json Editor::contour_json() const {
    // Indexed by the value of Dash, so the order must stay that of the enum: none, dashed, dotted.
    static constexpr const char* kDashes[] = {"none", "dash", "dot"};
    // contour() prunes the selection, so the count of paths on the next line is made on the
    // cleaned list.
    const std::optional<Contour> c = contour();
    nlohmann::json j = {{"paths", selected_paths(doc(), selection_).size()}};
    if (c && c->color) {
        // Six digits and the closing zero fit in the eight bytes, as long as each colour part
        // takes two digits.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", (*c->color)[0], (*c->color)[1], (*c->color)[2]);
        j["color"] = hex;
    }
    if (c && c->width) j["width"] = tidy(*c->width);
    if (c && c->dash) j["dash"] = kDashes[static_cast<size_t>(*c->dash)];
    return j;
}

// Writes the editor's state in one piece. What is not there is null rather than missing, except
// contour, which is given only while its palette is shown.
nlohmann::json Editor::to_json() const {
    prune();
    nlohmann::json sel = nlohmann::json::array();
    Box all;
    for (HandleId id : selection_) {
        Box b = bounds(doc(), id);
        all.add(b);
        sel.push_back({{"art", address(id)}, {"bounds", b.json()}});
    }
    nlohmann::json anchor = nullptr;
    if (const Art* a = doc().find(anchorPath_);
        a && anchorIndex_ >= 0 && static_cast<size_t>(anchorIndex_) < a->segments.size() && selectable(anchorPath_)) {
        nlohmann::json points = nlohmann::json::array();
        for (const AIPathSegment& s : a->segments) points.push_back({tidy(s.p.h), tidy(s.p.v)});
        anchor = {{"art", address(anchorPath_)}, {"index", anchorIndex_}, {"points", std::move(points)}};
    }
    nlohmann::json preview = nullptr;
    auto rect = [&] { return nlohmann::json::array({tidy(rect_[0]), tidy(rect_[1]), tidy(rect_[2]), tidy(rect_[3])}); };
    // One preview at a time: the rectangle of a gesture first, then the room being drawn, then the
    // pen path.
    if (rectShown_) {
        preview = {{"kind", rectKind_}, {"rect", rect()}};
    } else if (!roomCorners_.empty()) {
        nlohmann::json points = nlohmann::json::array();
        auto point = [](const rooms::Pt& q) {
            return nlohmann::json::array({tidy(static_cast<float>(q[0])), tidy(static_cast<float>(q[1]))});
        };
        for (const rooms::Pt& q : roomCorners_) points.push_back(point(q));
        preview = {{"kind", "room"},
                   {"points", std::move(points)},
                   {"to", point(room_target())},
                   {"length", room_side_text()}};
    } else if (const Art* a = doc().find(penPath_); a && !a->segments.empty()) {
        const AIPathSegment& last = a->segments.back();
        nlohmann::json points = nlohmann::json::array();
        for (const AIPathSegment& s : a->segments) points.push_back({tidy(s.p.h), tidy(s.p.v)});
        preview = {{"kind", "pen"}, {"points", std::move(points)}};
        if (pressed_) {
            // The point being pulled into a smooth one: its handles.
            preview["handles"] = {{tidy(last.in.h), tidy(last.in.v)}, {tidy(last.out.h), tidy(last.out.v)}};
        } else {
            preview["from"] = {tidy(last.p.h), tidy(last.p.v)};
            preview["to"] = {tidy(pointer_.h), tidy(pointer_.v)};
            preview["label"] = length_and_angle(last.p, pointer_);
        }
    }
    // A rectangle being drawn also gets its far corner and a label, measured along its diagonal
    // from rectFrom_ to the pointer. Other kinds of rectangle show only their sides.
    if (rectShown_ && std::string_view(rectKind_) == "rectangle") {
        preview["to"] = {tidy(pointer_.h), tidy(pointer_.v)};
        preview["label"] = length_and_angle(rectFrom_, pointer_);
    }
    nlohmann::json measure = nullptr;
    if (measured_)
        measure = {{"from", {tidy(measureFrom_.h), tidy(measureFrom_.v)}},
                   {"to", {tidy(measureTo_.h), tidy(measureTo_.v)}}};
    // One line for three uses, in this order: the measure, the room under way, then the last
    // message. A message in info_ is therefore seen only when neither of the others is there.
    std::string info = measured_ ? measure_info() : !roomCorners_.empty() ? room_info() : info_;
    nlohmann::json j = {{"selection", std::move(sel)},
                        {"bounds", all.json()},
                        {"anchor", std::move(anchor)},
                        {"preview", std::move(preview)},
                        {"measure", std::move(measure)},
                        {"info", std::move(info)},
                        {"clipboard", clipboard_.size()},
                        {"layersPalette", layersPalette_},
                        {"transformPalette", transformPalette_},
                        {"angle", selection_.empty() ? nlohmann::json(nullptr)
                                                     : nlohmann::json(tidy(static_cast<float>(selection_angle())))},
                        {"steps", steps_},
                        {"lastStep", lastStep_},
                        {"viewMoves", host_.view->host_moves()},
                        {"contourPalette", contourPalette_},
                        {"palettePlaces", nlohmann::json::object()}};
    for (const auto& [name, place] : palettePlaces_) j["palettePlaces"][name] = {place[0], place[1]};
    if (contourPalette_) j["contour"] = contour_json();
    return j;
}

} // namespace host
