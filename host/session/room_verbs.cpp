// The verbs of « Outil Pièce » and of rooms: the length typed while drawing, the close of a
// double-click, a room's name and a side's length.
#include "session/session.h"

#include "core/host.h"
#include "session/words.h"
#include "tools/editor.h"

namespace host {

Outcome Session::room_length(const Words& w) {
    std::string why;
    return host_->editor->room_length(w.join(1), &why) ? Outcome::done() : Outcome::refused(why);
}

Outcome Session::room(const Words& w) {
    Editor& ed = *host_->editor;
    const std::string_view action = w[1];
    std::string why;
    if (action == "close" && w.size() == 2) return ed.room_close(&why) ? Outcome::done() : Outcome::refused(why);
    if ((action == "name" && w.size() >= 4) || (action == "side" && w.size() >= 5)) {
        auto n = parse_integer(w[2]);
        if (!n) return Outcome::invalid("numéro de pièce incorrect : « " + std::string(w[2]) + " »");
        if (action == "name") return ed.rename_room(*n, w.join(3), &why) ? Outcome::done() : Outcome::refused(why);
        auto side = parse_integer(w[3]);
        if (!side) return Outcome::invalid("numéro de côté incorrect : « " + std::string(w[3]) + " »");
        return ed.room_side(*n, *side, w.join(4), &why) ? Outcome::done() : Outcome::refused(why);
    }
    return Outcome::invalid("« room » s'écrit : room close | room name N NOM | room side N I LONGUEUR");
}

} // namespace host
