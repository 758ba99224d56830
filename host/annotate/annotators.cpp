// Annotators and the recording drawer of the annotation pass.
#include "annotate/annotators.h"

#include "SPCallers.h"
#include "core/host.h"
#include "document/document.h"
#include "document/view.h"
#include "text/metrics.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace host {
namespace {

uint64_t document_revision() {
    return has_current() && current().document ? current().document->revision() : 0;
}
uint64_t view_revision() { return has_current() && current().view ? current().view->revision() : 0; }
bool known_view(AIDocumentViewHandle view) {
    if (!view) return true;
    return has_current() && current().view && current().view->handle() == view;
}

} // namespace

Annotators::Annotators() {
    // A label pass records a few dozen commands; keep room so recording does not allocate.
    recording_.reserve(64);
    last_.reserve(64);
}

ASErr Annotators::add(SPPluginRef plugin, const char* name, AIAnnotatorHandle* out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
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
    if (a->active != active) {
        a->active = active;
        dirty_ = true; // its drawing must appear or go
    }
    return kNoErr;
}

ASErr Annotators::invalidate(AIDocumentViewHandle view, const AIRect* rect) {
    if (!rect) return kBadParameterErr;
    if (!known_view(view)) return kBadHandleErr;
    // The labels invalidate their own boxes while drawing; that must not call for another pass.
    if (!drawing()) dirty_ = true;
    return kNoErr;
}

bool Annotators::invalid() const {
    return dirty_ || docSeen_ != document_revision() || viewSeen_ != view_revision();
}

void Annotators::draw() {
    if (drawing() || !has_current()) return;
    Host& h = current();
    recording_.clear();
    drawerSerial_ = (drawerSerial_ + 1) & 0xFFFFFF;
    if (drawerSerial_ == 0) drawerSerial_ = 1;
    drawer_ = (static_cast<HandleId>(Kind::AnnotatorDrawer) << 24) | drawerSerial_;
    // By index: an annotator added during the pass must not invalidate the loop.
    for (size_t i = 0; i < order_.size(); ++i) {
        const Annotator* a = table_.find(order_[i]);
        if (!a || !a->active || !h.send) continue;
        AIAnnotatorMessage msg{};
        msg.annotator = to_handle<AIAnnotatorHandle>(order_[i]);
        msg.view = h.view ? h.view->handle() : nullptr;
        msg.drawer = to_handle<AIAnnotatorDrawer*>(drawer_);
        preset_ = 0;
        h.send(a->plugin, kCallerAIAnnotation, kSelectorAIDrawAnnotation, &msg.d);
    }
    drawer_ = 0;
    if (recording_ != last_) ++revision_;
    std::swap(recording_, last_);
    dirty_ = false;
    docSeen_ = document_revision();
    viewSeen_ = view_revision();
    ++passes_;
}

nlohmann::json Annotators::to_json() const { return host::to_json(last_); }

ASErr Annotators::check(AIAnnotatorDrawer* d) const {
    if (!drawing()) return kWrongPhaseErr;
    return from_handle(d) == drawer_ ? kNoErr : kBadHandleErr;
}

DrawCommand& Annotators::record(DrawCommand::Op op) {
    DrawCommand& c = recording_.emplace_back();
    c.op = op;
    return c;
}

ASErr Annotators::set_color(AIAnnotatorDrawer* d, const AIRGBColor* color) {
    if (ASErr err = check(d)) return err;
    if (!color) return kBadParameterErr;
    DrawCommand& c = record(DrawCommand::Op::Color);
    c.r = color->red;
    c.g = color->green;
    c.b = color->blue;
    return kNoErr;
}

ASErr Annotators::set_line_width(AIAnnotatorDrawer* d, float width) {
    if (ASErr err = check(d)) return err;
    if (!std::isfinite(width)) return kNotFiniteErr;
    if (width < 0) return kBadParameterErr;
    record(DrawCommand::Op::LineWidth).width = width;
    return kNoErr;
}

ASErr Annotators::draw_line(AIAnnotatorDrawer* d, const AIPoint* start, const AIPoint* end) {
    if (ASErr err = check(d)) return err;
    if (!start || !end) return kBadParameterErr;
    DrawCommand& c = record(DrawCommand::Op::Line);
    c.x0 = start->h;
    c.y0 = start->v;
    c.x1 = end->h;
    c.y1 = end->v;
    return kNoErr;
}

ASErr Annotators::draw_rect(AIAnnotatorDrawer* d, const AIRect* rect, bool fill) {
    if (ASErr err = check(d)) return err;
    if (!rect) return kBadParameterErr;
    DrawCommand& c = record(fill ? DrawCommand::Op::FillRect : DrawCommand::Op::Rect);
    c.x0 = rect->left;
    c.y0 = rect->top;
    c.x1 = rect->right;
    c.y1 = rect->bottom;
    return kNoErr;
}

ASErr Annotators::set_font_preset(AIAnnotatorDrawer* d, int32_t preset) {
    if (ASErr err = check(d)) return err;
    if (preset < 0 || preset > 2) return kBadParameterErr;
    preset_ = preset;
    record(DrawCommand::Op::FontPreset).code = preset;
    return kNoErr;
}

ASErr Annotators::text_bounds(AIAnnotatorDrawer* d, const std::string& utf8, AIRect* bounds) {
    if (ASErr err = check(d)) return err;
    if (!bounds) return kBadParameterErr;
    TextSize s = text_metrics().measure(utf8, annotator_font_preset(preset_));
    *bounds = {0, 0, s.width, s.height};
    return kNoErr;
}

ASErr Annotators::draw_text_aligned(AIAnnotatorDrawer* d, const std::string& utf8, int32_t hAlign, int32_t vAlign,
                                    const AIRect* rect) {
    if (ASErr err = check(d)) return err;
    if (!rect || hAlign < 0 || hAlign > 2 || vAlign < 0 || vAlign > 2) return kBadParameterErr;
    DrawCommand& c = record(DrawCommand::Op::TextInRect);
    c.x0 = rect->left;
    c.y0 = rect->top;
    c.x1 = rect->right;
    c.y1 = rect->bottom;
    c.hAlign = static_cast<int8_t>(hAlign);
    c.vAlign = static_cast<int8_t>(vAlign);
    c.text = utf8;
    return kNoErr;
}

} // namespace host
