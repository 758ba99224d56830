// "AI Art Suite": trampolines over the document's art tree.
#include "AIArt.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/misuse.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

namespace host {
namespace {

constexpr const char* kSuite = kAIArtSuiteName;
Document& doc() { return *current().document; }

ASErr NewArt(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* newArt) {
    HOST_FAULT(kSuite, "NewArt");
    return report(kSuite, "NewArt", doc().new_art(type, paintOrder, prep, newArt));
}

ASErr DisposeArt(AIArtHandle art) {
    HOST_FAULT(kSuite, "DisposeArt");
    return report(kSuite, "DisposeArt", doc().dispose(art));
}

// Asking about disposed art is what this call is for: no misuse line.
ASBoolean ValidArt(AIArtHandle art, ASBoolean /*searchAllLayerLists*/) {
    if (current().faults.check(kSuite, "ValidArt")) return kASFalse;
    return doc().valid(art) ? kASTrue : kASFalse;
}

ASErr GetArtType(AIArtHandle art, int16_t* type) {
    HOST_FAULT(kSuite, "GetArtType");
    return report(kSuite, "GetArtType", doc().art_type(art, type));
}

ASErr GetFirstArtOfLayer(AILayerHandle layer, AIArtHandle* art) {
    HOST_FAULT(kSuite, "GetFirstArtOfLayer");
    return report(kSuite, "GetFirstArtOfLayer", doc().first_art_of_layer(layer, art));
}

ASErr GetArtFirstChild(AIArtHandle art, AIArtHandle* child) {
    HOST_FAULT(kSuite, "GetArtFirstChild");
    return report(kSuite, "GetArtFirstChild", doc().first_child(art, child));
}

ASErr GetArtName(AIArtHandle art, AIUnicodeStringHandle name, ASBoolean* isDefaultName) {
    HOST_FAULT(kSuite, "GetArtName");
    std::string* out = current().strings->find(name);
    if (!out) return report(kSuite, "GetArtName", kBadHandleErr);
    bool dflt = false;
    ASErr err = doc().art_name(art, out, &dflt);
    if (!err && isDefaultName) *isDefaultName = dflt ? kASTrue : kASFalse;
    return report(kSuite, "GetArtName", err);
}

ASErr SetArtName(AIArtHandle art, AIUnicodeStringHandle name) {
    HOST_FAULT(kSuite, "SetArtName");
    const std::string* in = current().strings->find(name);
    if (!in) return report(kSuite, "SetArtName", kBadHandleErr);
    return report(kSuite, "SetArtName", doc().set_art_name(art, *in));
}

const AIArtSuite kTable = {NewArt, DisposeArt, ValidArt, GetArtType, GetFirstArtOfLayer, GetArtFirstChild,
                           GetArtName, SetArtName};

} // namespace

void register_art_suite(SuiteRegistry& registry) { registry.add(kAIArtSuiteName, kAIArtSuiteVersion, &kTable); }

} // namespace host
