// Annotators: plug-in drawings over the artwork, outside the document. At idle, when the annotation
// layer is invalid, each active annotator gets "AI Annotation" / "AI Draw" with a recording drawer
// that is valid only during that pass; the pass's display list is what the page shows.
#pragma once

#include "AIAnnotator.h"
#include <cstddef> // before handles.h, which uses size_t
#include "core/handles.h"
#include "core/host.h" // SendMessage
#include "draw/display_list.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Annotator {
    SPPluginRef plugin = nullptr;
    std::string name;
    bool active = true;
};

class Document;
class View;

class Annotators {
public:
    // The pass follows the document's and the view's revisions and sends through send.
    Annotators(const Document& document, const View& view, const SendMessage& send);

    // [annotator suite] kBadHandleErr for a stale annotator or a view that is not the host's.
    ASErr add(SPPluginRef plugin, const char* name, AIAnnotatorHandle* out); // active at once
    ASErr set_active(AIAnnotatorHandle annotator, bool active);
    ASErr invalidate(AIDocumentViewHandle view, const AIRect* rect); // view null: every view
    const Annotator* find(AIAnnotatorHandle annotator) const { return table_.find(from_handle(annotator)); }
    size_t size() const { return order_.size(); }

    // True when a rect was invalidated outside a pass, an annotator was switched, or the document or
    // the view changed since the last pass (or there was none yet).
    bool invalid() const;
    // The whole annotation layer needs a pass: the plug-in may have changed what its labels show
    // without touching the document (a panel choice of the active diagonal, say).
    void invalidate_all() {
        if (!drawing()) dirty_ = true;
    }
    // The pass: every active annotator in the order they were added. Invalidations made during it
    // do not call for another one.
    void draw();
    bool drawing() const { return drawer_ != 0; }
    int passes() const { return passes_; }

    // The last pass's drawing, in view pixels ("annotations" of the snapshot).
    const DisplayList& last() const { return last_; }
    nlohmann::json to_json() const;
    // Bumped by every change of what to_json() shows.
    uint64_t revision() const { return revision_; }

    // [drawer suite] kWrongPhaseErr outside a pass, kBadHandleErr for another pass's drawer.
    ASErr set_color(AIAnnotatorDrawer* d, const AIRGBColor* color);
    ASErr set_line_width(AIAnnotatorDrawer* d, float width);
    ASErr draw_line(AIAnnotatorDrawer* d, const AIPoint* start, const AIPoint* end);
    ASErr draw_rect(AIAnnotatorDrawer* d, const AIRect* rect, bool fill);
    ASErr set_font_preset(AIAnnotatorDrawer* d, int32_t preset);
    ASErr text_bounds(AIAnnotatorDrawer* d, const std::string& utf8, AIRect* bounds);
    ASErr draw_text_aligned(AIAnnotatorDrawer* d, const std::string& utf8, int32_t hAlign, int32_t vAlign,
                            const AIRect* rect);

private:
    ASErr check(AIAnnotatorDrawer* d) const;

    const Document& document_;
    const View& view_;
    const SendMessage& send_;

    HandleTable<Annotator, Kind::Annotator> table_;
    std::vector<HandleId> order_;
    bool dirty_ = true;
    uint64_t revision_ = 0;
    uint64_t docSeen_ = 0, viewSeen_ = 0;
    HandleId drawer_ = 0; // the drawer of the pass under way, 0 outside a pass
    uint64_t drawerSerial_ = 0;
    int32_t preset_ = 0;
    int passes_ = 0;
    DisplayList recording_, last_;
};

} // namespace host
