// "AI Annotator Suite" and "AI Annotator Drawer Suite": trampolines over the annotators and the
// recording drawer of the annotation pass.
#include "AIAnnotator.h"
#include "annotate/annotators.h"
#include "core/host.h"
#include "suites/misuse.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

namespace host {
namespace {

constexpr const char* kSuite = kAIAnnotatorSuiteName;
constexpr const char* kDrawer = kAIAnnotatorDrawerSuiteName;
Annotators& annotators() { return *current().annotators; }

ASErr AddAnnotator(SPPluginRef plugin, const char* name, AIAnnotatorHandle* annotator) {
    HOST_FAULT(kSuite, "AddAnnotator");
    return report(kSuite, "AddAnnotator", annotators().add(plugin, name, annotator));
}

ASErr SetAnnotatorActive(AIAnnotatorHandle annotator, ASBoolean active) {
    HOST_FAULT(kSuite, "SetAnnotatorActive");
    return report(kSuite, "SetAnnotatorActive", annotators().set_active(annotator, active != 0));
}

ASErr InvalAnnotationRect(AIDocumentViewHandle view, const AIRect* rect) {
    HOST_FAULT(kSuite, "InvalAnnotationRect");
    return report(kSuite, "InvalAnnotationRect", annotators().invalidate(view, rect));
}

const AIAnnotatorSuite kAnnotatorTable = {AddAnnotator, SetAnnotatorActive, InvalAnnotationRect};

ASErr SetColor(AIAnnotatorDrawer* drawer, const AIRGBColor* color) {
    HOST_FAULT(kDrawer, "SetColor");
    return report(kDrawer, "SetColor", annotators().set_color(drawer, color));
}

ASErr SetLineWidth(AIAnnotatorDrawer* drawer, AIReal width) {
    HOST_FAULT(kDrawer, "SetLineWidth");
    return report(kDrawer, "SetLineWidth", annotators().set_line_width(drawer, width));
}

ASErr DrawLine(AIAnnotatorDrawer* drawer, const AIPoint* start, const AIPoint* end) {
    HOST_FAULT(kDrawer, "DrawLine");
    return report(kDrawer, "DrawLine", annotators().draw_line(drawer, start, end));
}

ASErr DrawRect(AIAnnotatorDrawer* drawer, const AIRect* rect, ASBoolean fill) {
    HOST_FAULT(kDrawer, "DrawRect");
    return report(kDrawer, "DrawRect", annotators().draw_rect(drawer, rect, fill != 0));
}

ASErr SetFontPreset(AIAnnotatorDrawer* drawer, int32_t preset) {
    HOST_FAULT(kDrawer, "SetFontPreset");
    return report(kDrawer, "SetFontPreset", annotators().set_font_preset(drawer, preset));
}

ASErr GetTextBounds(AIAnnotatorDrawer* drawer, AIUnicodeStringHandle text, AIRect* bounds) {
    HOST_FAULT(kDrawer, "GetTextBounds");
    const std::string* s = current().strings->find(text);
    if (!s) return report(kDrawer, "GetTextBounds", kBadHandleErr);
    return report(kDrawer, "GetTextBounds", annotators().text_bounds(drawer, *s, bounds));
}

ASErr DrawTextAligned(AIAnnotatorDrawer* drawer, AIUnicodeStringHandle text, int32_t hAlign, int32_t vAlign,
                      const AIRect* rect) {
    HOST_FAULT(kDrawer, "DrawTextAligned");
    const std::string* s = current().strings->find(text);
    if (!s) return report(kDrawer, "DrawTextAligned", kBadHandleErr);
    return report(kDrawer, "DrawTextAligned", annotators().draw_text_aligned(drawer, *s, hAlign, vAlign, rect));
}

const AIAnnotatorDrawerSuite kDrawerTable = {SetColor,      SetLineWidth,  DrawLine,       DrawRect,
                                             SetFontPreset, GetTextBounds, DrawTextAligned};

} // namespace

void register_annotator_suites(SuiteRegistry& registry) {
    registry.add(kAIAnnotatorSuiteName, kAIAnnotatorSuiteVersion, &kAnnotatorTable);
    registry.add(kAIAnnotatorDrawerSuiteName, kAIAnnotatorDrawerSuiteVersion, &kDrawerTable);
}

} // namespace host
