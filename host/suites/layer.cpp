// "AI Layer Suite": trampolines over the document's layers.
#include "AILayer.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/misuse.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

namespace host {
namespace {

constexpr const char* kSuite = kAILayerSuiteName;
Document& doc() { return *current().document; }

ASErr CountLayers(int32_t* count) {
    HOST_FAULT(kSuite, "CountLayers");
    if (!count) return report(kSuite, "CountLayers", kBadParameterErr);
    *count = doc().layer_count();
    return kNoErr;
}

ASErr GetNthLayer(int32_t index, AILayerHandle* layer) {
    HOST_FAULT(kSuite, "GetNthLayer");
    if (!layer) return report(kSuite, "GetNthLayer", kBadParameterErr);
    *layer = doc().layer_at(index);
    return *layer ? kNoErr : report(kSuite, "GetNthLayer", kOutOfRangeErr);
}

ASErr GetCurrentLayer(AILayerHandle* layer) {
    HOST_FAULT(kSuite, "GetCurrentLayer");
    if (!layer) return report(kSuite, "GetCurrentLayer", kBadParameterErr);
    *layer = doc().current_layer();
    return kNoErr;
}

ASErr SetCurrentLayer(AILayerHandle layer) {
    HOST_FAULT(kSuite, "SetCurrentLayer");
    return report(kSuite, "SetCurrentLayer", doc().set_current_layer(layer));
}

ASErr InsertLayer(AILayerHandle base, int16_t paintOrder, AILayerHandle* layer) {
    HOST_FAULT(kSuite, "InsertLayer");
    return report(kSuite, "InsertLayer", doc().insert_layer(base, paintOrder, layer));
}

ASErr GetLayerTitle(AILayerHandle layer, AIUnicodeStringHandle title) {
    HOST_FAULT(kSuite, "GetLayerTitle");
    std::string* out = current().strings->find(title);
    if (!out) return report(kSuite, "GetLayerTitle", kBadHandleErr);
    return report(kSuite, "GetLayerTitle", doc().layer_title(layer, out));
}

ASErr SetLayerTitle(AILayerHandle layer, AIUnicodeStringHandle title) {
    HOST_FAULT(kSuite, "SetLayerTitle");
    const std::string* in = current().strings->find(title);
    if (!in) return report(kSuite, "SetLayerTitle", kBadHandleErr);
    return report(kSuite, "SetLayerTitle", doc().set_layer_title(layer, *in));
}

ASErr GetLayerEditable(AILayerHandle layer, ASBoolean* editable) {
    HOST_FAULT(kSuite, "GetLayerEditable");
    if (!editable) return report(kSuite, "GetLayerEditable", kBadParameterErr);
    bool e = false;
    ASErr err = doc().layer_editable(layer, &e);
    if (!err) *editable = e ? kASTrue : kASFalse;
    return report(kSuite, "GetLayerEditable", err);
}

ASErr SetLayerEditable(AILayerHandle layer, ASBoolean editable) {
    HOST_FAULT(kSuite, "SetLayerEditable");
    return report(kSuite, "SetLayerEditable", doc().set_layer_editable(layer, editable != 0));
}

ASErr GetLayerVisible(AILayerHandle layer, ASBoolean* visible) {
    HOST_FAULT(kSuite, "GetLayerVisible");
    if (!visible) return report(kSuite, "GetLayerVisible", kBadParameterErr);
    bool v = false;
    ASErr err = doc().layer_visible(layer, &v);
    if (!err) *visible = v ? kASTrue : kASFalse;
    return report(kSuite, "GetLayerVisible", err);
}

const AILayerSuite kTable = {CountLayers,   GetNthLayer,   GetCurrentLayer,  SetCurrentLayer,  InsertLayer,
                             GetLayerTitle, SetLayerTitle, GetLayerEditable, SetLayerEditable, GetLayerVisible};

} // namespace

void register_layer_suite(SuiteRegistry& registry) { registry.add(kAILayerSuiteName, kAILayerSuiteVersion, &kTable); }

} // namespace host
