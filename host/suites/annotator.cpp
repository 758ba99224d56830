// "AI Annotator Suite" and "AI Annotator Drawer Suite": trampolines over the annotators and the
// recording drawer of the annotation pass.
#include "AIAnnotator.h"
#include "annotate/annotators.h"
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

namespace host {
namespace {

// Forwards the annotator and annotator drawer callbacks to the current host's Annotators object,
// which does the work and answers with an error code. Each callback runs inside call(), so an
// armed fault returns before the object is reached, and a misuse code coming back is logged. Text
// arguments come as string handles and are resolved here first; the other handles and pointers are
// passed on unchecked for Annotators to judge.
constexpr const char* kSuite = kAIAnnotatorSuiteName;
// Faults and log lines are keyed by suite name, so the drawer callbacks must pass this one and not
// kSuite.
constexpr const char* kDrawer = kAIAnnotatorDrawerSuiteName;
Annotators& annotators() { return *current().annotators; }

ASErr AddAnnotator(SPPluginRef plugin, const char* name, AIAnnotatorHandle* annotator) {
    return call(kSuite, "AddAnnotator", [&](Call&) { return annotators().add(plugin, name, annotator); });
}

ASErr SetAnnotatorActive(AIAnnotatorHandle annotator, ASBoolean active) {
    // ASBoolean is reduced to a bool, so any nonzero value activates.
    return call(kSuite, "SetAnnotatorActive", [&](Call&) { return annotators().set_active(annotator, active != 0); });
}

ASErr InvalAnnotationRect(AIDocumentViewHandle view, const AIRect* rect) {
    return call(kSuite, "InvalAnnotationRect", [&](Call&) { return annotators().invalidate(view, rect); });
}

// Positional: the order must follow the members of the suite struct.
const AIAnnotatorSuite kAnnotatorTable = {AddAnnotator, SetAnnotatorActive, InvalAnnotationRect};

ASErr SetColor(AIAnnotatorDrawer* drawer, const AIRGBColor* color) {
    return call(kDrawer, "SetColor", [&](Call&) { return annotators().set_color(drawer, color); });
}

ASErr SetLineWidth(AIAnnotatorDrawer* drawer, AIReal width) {
    return call(kDrawer, "SetLineWidth", [&](Call&) { return annotators().set_line_width(drawer, width); });
}

ASErr DrawLine(AIAnnotatorDrawer* drawer, const AIPoint* start, const AIPoint* end) {
    return call(kDrawer, "DrawLine", [&](Call&) { return annotators().draw_line(drawer, start, end); });
}

ASErr DrawRect(AIAnnotatorDrawer* drawer, const AIRect* rect, ASBoolean fill) {
    // As with active above, any nonzero fill counts as true.
    return call(kDrawer, "DrawRect", [&](Call&) { return annotators().draw_rect(drawer, rect, fill != 0); });
}

ASErr SetFontPreset(AIAnnotatorDrawer* drawer, int32_t preset) {
    return call(kDrawer, "SetFontPreset", [&](Call&) { return annotators().set_font_preset(drawer, preset); });
}

ASErr GetTextBounds(AIAnnotatorDrawer* drawer, AIUnicodeStringHandle text, AIRect* bounds) {
    return call(kDrawer, "GetTextBounds", [&](Call& c) -> ASErr {
        const std::string* s = c.host().strings->find(text);
        // No explicit misuse() is needed: call() reports this code and logs it with its general
        // text. Returning here also keeps *s from dereferencing null.
        if (!s) return kBadHandleErr;
        // The string is borrowed from the host's string table for the duration of this call.
        return annotators().text_bounds(drawer, *s, bounds);
    });
}

ASErr DrawTextAligned(AIAnnotatorDrawer* drawer, AIUnicodeStringHandle text, int32_t hAlign, int32_t vAlign,
                      const AIRect* rect) {
    return call(kDrawer, "DrawTextAligned", [&](Call& c) -> ASErr {
        const std::string* s = c.host().strings->find(text);
        // The text is resolved before the drawer is looked at, so a bad string handle decides the
        // answer even if the drawer is bad too.
        if (!s) return kBadHandleErr;
        // The alignment values go through unchanged; no range is checked at this level.
        return annotators().draw_text_aligned(drawer, *s, hAlign, vAlign, rect);
    });
}

const AIAnnotatorDrawerSuite kDrawerTable = {SetColor,      SetLineWidth,  DrawLine,       DrawRect,
                                             SetFontPreset, GetTextBounds, DrawTextAligned};

} // namespace

void register_annotator_suites(SuiteRegistry& registry) {
    // The two suites are registered separately, each with its own name, version and table.
    registry.add(kAIAnnotatorSuiteName, kAIAnnotatorSuiteVersion, &kAnnotatorTable);
    registry.add(kAIAnnotatorDrawerSuiteName, kAIAnnotatorDrawerSuiteVersion, &kDrawerTable);
}

} // namespace host
