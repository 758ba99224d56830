// Annotators and the recording drawer of the annotation pass.
#include "annotate/annotators.h"

#include "SPCallers.h"
#include "document/document.h"
#include "document/view.h"
#include "text/metrics.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace host {

// All three arguments are kept by reference, so they must outlive this object. send may still be
// empty at this point, since draw() tests it before each call.
Annotators::Annotators(const Document& document, const View& view, const SendMessage& send)
    : document_(document), view_(view), send_(send) {
    // A label pass records a few dozen commands; keep room so recording does not allocate.
    recording_.reserve(64);
    // Both lists need the room because draw() swaps them after each pass.
    last_.reserve(64);
}

ASErr Annotators::add(SPPluginRef plugin, const char* name, AIAnnotatorHandle* out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    // *out is already null here, so a refused call never leaves an old handle with the caller.
    if (!plugin || !name) return kBadParameterErr;
    auto [id, a] = table_.emplace();
    a->plugin = plugin;
    a->name = name;
    order_.push_back(id);
    dirty_ = true;
    *out = to_handle<AIAnnotatorHandle>(id);
    return kNoErr;
}

ASErr Annotators::set_active(AIAnnotatorHandle annotator, bool active) {
    Annotator* a = table_.find(annotator);
    if (!a) return kBadHandleErr;
    // Setting the state it already has costs no new pass.
    if (a->active != active) {
        a->active = active;
        dirty_ = true; // its drawing must appear or go
    }
    return kNoErr;
}

ASErr Annotators::invalidate(AIDocumentViewHandle view, const AIRect* rect) {
    if (!rect) return kBadParameterErr;
    // A null view passes. The rect is only tested for null: its extent is not kept, and the whole
    // layer is drawn again.
    if (view && view != view_.handle()) return kBadHandleErr;
    // The labels invalidate their own boxes while drawing; that must not call for another pass.
    if (!drawing()) dirty_ = true;
    return kNoErr;
}

bool Annotators::invalid() const { return dirty_ || docSeen_ != document_.revision() || viewSeen_ != view_.revision(); }

void Annotators::draw() {
    if (drawing()) return;
    recording_.clear();
    // From here drawing() is true, which opens the drawer calls and stops a nested draw(). The
    // growing serial makes a drawer kept from an earlier pass fail in check().
    drawer_ = make_id(Kind::AnnotatorDrawer, ++drawerSerial_); // a new drawer per pass
    // By index: an annotator added during the pass must not invalidate the loop.
    for (size_t i = 0; i < order_.size(); ++i) {
        // Looked up at its turn, so one that an earlier annotator has just switched off is
        // skipped.
        const Annotator* a = table_.find(order_[i]);
        if (!a || !a->active || !send_) continue;
        AIAnnotatorMessage msg{};
        msg.annotator = to_handle<AIAnnotatorHandle>(order_[i]);
        msg.view = view_.handle();
        msg.drawer = to_handle<AIAnnotatorDrawer*>(drawer_);
        // Each annotator starts from preset 0, so text_bounds() does not measure with the preset
        // the previous one chose.
        preset_ = 0;
        send_(a->plugin, kCallerAIAnnotation, kSelectorAIDrawAnnotation, &msg.d);
    }
    drawer_ = 0;
    // Compared before the swap, while last_ still holds the previous pass: a pass that draws the
    // same things again leaves the revision alone.
    if (recording_ != last_) ++revision_;
    std::swap(recording_, last_);
    dirty_ = false;
    // Read after the annotators have run, so a revision that moved during the pass counts as seen
    // and invalid() does not ask for another.
    docSeen_ = document_.revision();
    viewSeen_ = view_.revision();
    ++passes_;
}

nlohmann::json Annotators::to_json() const { return host::to_json(last_); }

ASErr Annotators::check(AIAnnotatorDrawer* d) const {
    // Tested first because drawer_ is 0 between passes, and a zero handle would otherwise match
    // it.
    if (!drawing()) return kWrongPhaseErr;
    return from_handle(d) == drawer_ ? kNoErr : kBadHandleErr;
}

ASErr Annotators::set_color(AIAnnotatorDrawer* d, const AIRGBColor* color) {
    if (ASErr err = check(d)) return err;
    if (!color) return kBadParameterErr;
    recording_.color(color->red, color->green, color->blue);
    return kNoErr;
}

ASErr Annotators::set_line_width(AIAnnotatorDrawer* d, float width) {
    if (ASErr err = check(d)) return err;
    // Must precede the sign test: NaN < 0 is false, so NaN would get through. A width of 0 is
    // accepted.
    if (!std::isfinite(width)) return kNotFiniteErr;
    if (width < 0) return kBadParameterErr;
    recording_.line_width(width);
    return kNoErr;
}

ASErr Annotators::draw_line(AIAnnotatorDrawer* d, const AIPoint* start, const AIPoint* end) {
    if (ASErr err = check(d)) return err;
    if (!start || !end) return kBadParameterErr;
    recording_.line(start->h, start->v, end->h, end->v);
    return kNoErr;
}

ASErr Annotators::draw_rect(AIAnnotatorDrawer* d, const AIRect* rect, bool fill) {
    if (ASErr err = check(d)) return err;
    if (!rect) return kBadParameterErr;
    const DrawRect r{rect->left, rect->top, rect->right, rect->bottom};
    if (fill) recording_.fill_rect(r);
    else recording_.rect(r);
    return kNoErr;
}

ASErr Annotators::set_font_preset(AIAnnotatorDrawer* d, int32_t preset) {
    if (ASErr err = check(d)) return err;
    if (preset < 0 || preset > 2) return kBadParameterErr;
    // Kept here for text_bounds() as well as recorded, so that measuring follows the preset chosen
    // for drawing.
    preset_ = preset;
    recording_.font_preset(preset);
    return kNoErr;
}

ASErr Annotators::text_bounds(AIAnnotatorDrawer* d, const std::string& utf8, AIRect* bounds) {
    if (ASErr err = check(d)) return err;
    if (!bounds) return kBadParameterErr;
    // Measures without recording anything. The box starts at the origin, so the caller has to move
    // it to where the text goes.
    TextSize s = text_metrics().measure(utf8, annotator_font_preset(preset_));
    *bounds = {0, 0, s.width, s.height};
    return kNoErr;
}

ASErr Annotators::draw_text_aligned(AIAnnotatorDrawer* d, const std::string& utf8, int32_t hAlign, int32_t vAlign,
                                    const AIRect* rect) {
    if (ASErr err = check(d)) return err;
    if (!rect || hAlign < 0 || hAlign > 2 || vAlign < 0 || vAlign > 2) return kBadParameterErr;
    // The range test above makes the narrowing to int8_t lossless.
    recording_.text_in_rect(utf8, DrawRect{rect->left, rect->top, rect->right, rect->bottom},
                            static_cast<int8_t>(hAlign), static_cast<int8_t>(vAlign));
    return kNoErr;
}

} // namespace host
