// The pointer snapped before any tool sees it: the mouse lines rewritten at the point the tools get,
// so that the log (and every replay from it, which does not snap again) holds what they were given;
// the menu item « Affichage › Magnétisme » and its key.
#include "session/session.h"

#include "document/document.h"
#include "document/view.h"
#include "menus/menus.h"
#include "session/words.h"
#include "snap/snapper.h"
#include "text/macroman.h"
#include "tools/tools.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace host {

namespace {

// The shortest text that reads back as the same float.
std::string float_word(AIReal value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

} // namespace

void Session::add_snap_items() {
    MenuBar& menus = *host_->menus;
    snapItem_ = menus.add_host_item(utf8_to_macroman("Affichage").c_str(), "Magnétisme", [this] {
        Snapper& s = *host_->snapper;
        s.set_enabled(!s.enabled());
        show_snap();
    });
    menus.set_item_shortcut(snapItem_, kSnapKeyLabel);
    menus.set_item_tip(snapItem_, "Le pointeur s'accroche aux extrémités, milieux, intersections et traits "
                                  "à moins de 8 pixels ; Ctrl enfoncée pendant le déplacement : sans magnétisme");
    show_snap();
}

void Session::show_snap() {
    if (host_->menus && snapItem_) host_->menus->set_item_checked(snapItem_, host_->snapper->enabled());
}

std::string Session::snap_mouse_line(const Words& w) {
    Snapper& snapper = *host_->snapper;
    auto x = parse_number(w[1]);
    auto y = parse_number(w[2]);
    uint32_t mods = 0;
    std::string_view bad;
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y) || !parse_modifiers(w, 3, &mods, &bad)) return {};
    // Ctrl held: the pointer goes where the hand puts it. The hand tool holds the page, not a point
    // of the drawing: a pulled pointer would make the view jump.
    const ToolPalette::Tool* tool = host_->tools->selected_tool();
    const bool hand = tool && !tool->plugin && tool->title == "Outil Main";
    if (!snapper.enabled() || (mods & kModControl) || hand) {
        snapper.show({});
        return {};
    }
    const AIRealPoint p = ToolPalette::on_pasteboard(*x, *y);
    // While the button is down, what the press is changing stays out of reach: a rectangle's corner
    // or a dragged selection would otherwise pull the pointer back onto itself.
    const bool pressing = host_->tools->button_down() && (w[0] == "drag" || w[0] == "up");
    const uint64_t frozen = pressing ? pressRevision_ : std::numeric_limits<uint64_t>::max();
    const SnapPoint s = snapper.find(p, Snapper::kReachPixels / host_->view->zoom(), frozen);
    snapper.show(s);
    if (!s || (s.point.h == p.h && s.point.v == p.v)) return {};
    std::string line = std::string(w[0]) + " " + float_word(s.point.h) + " " + float_word(s.point.v);
    for (size_t i = 3; i < w.size(); ++i) line += " " + std::string(w[i]);
    return line;
}

} // namespace host
