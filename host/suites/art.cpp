// "AI Art Suite": trampolines over the document's art tree.
#include "AIArt.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

namespace host {
namespace {

// Forwards art operations to the current document, which owns the tree and does the checking of
// art and layer handles. Each trampoline returns the model's code through call(), which logs
// misuse codes and honours armed faults. Only the name operations do work of their own, resolving
// a Unicode string handle to the host's std::string before they reach the document.
constexpr const char* kSuite = kAIArtSuiteName;
Document& doc() { return *current().document; }

ASErr NewArt(int16_t type, int16_t paintOrder, AIArtHandle prep, AIArtHandle* newArt) {
    return call(kSuite, "NewArt", [&](Call&) { return doc().new_art(type, paintOrder, prep, newArt); });
}

ASErr DisposeArt(AIArtHandle art) {
    return call(kSuite, "DisposeArt", [&](Call&) { return doc().dispose(art); });
}

// Asking about disposed art is what this call is for: no misuse line.
ASBoolean ValidArt(AIArtHandle art, ASBoolean /*searchAllLayerLists*/) {
    // An armed fault answers kASFalse, the same as for art that is gone.
    return call_value(kSuite, "ValidArt", kASFalse, [&](Call&) { return doc().valid(art) ? kASTrue : kASFalse; });
}

ASErr GetArtType(AIArtHandle art, int16_t* type) {
    return call(kSuite, "GetArtType", [&](Call&) { return doc().art_type(art, type); });
}

ASErr GetFirstArtOfLayer(AILayerHandle layer, AIArtHandle* art) {
    return call(kSuite, "GetFirstArtOfLayer", [&](Call&) { return doc().first_art_of_layer(layer, art); });
}

ASErr GetArtFirstChild(AIArtHandle art, AIArtHandle* child) {
    return call(kSuite, "GetArtFirstChild", [&](Call&) { return doc().first_child(art, child); });
}

ASErr GetArtName(AIArtHandle art, AIUnicodeStringHandle name, ASBoolean* isDefaultName) {
    return call(kSuite, "GetArtName", [&](Call&) -> ASErr {
        // Points at the host's own string, so the document writes the name straight into what the
        // plug-in's handle refers to.
        std::string* out = current().strings->find(name);
        // No log call is needed here, since report() recognises this code and writes the line.
        if (!out) return kBadHandleErr;
        bool dflt = false;
        ASErr err = doc().art_name(art, out, &dflt);
        // The flag is optional and is written only on success; after an error the caller's value
        // is unchanged.
        if (!err && isDefaultName) *isDefaultName = dflt ? kASTrue : kASFalse;
        return err;
    });
}

ASErr SetArtName(AIArtHandle art, AIUnicodeStringHandle name) {
    return call(kSuite, "SetArtName", [&](Call&) -> ASErr {
        const std::string* in = current().strings->find(name);
        // Checked before the document is called, so a bad string handle leaves the art's name
        // alone.
        if (!in) return kBadHandleErr;
        return doc().set_art_name(art, *in);
    });
}

const AIArtSuite kTable = {NewArt,           DisposeArt, ValidArt,  GetArtType, GetFirstArtOfLayer,
                           GetArtFirstChild, GetArtName, SetArtName};

} // namespace

void register_art_suite(SuiteRegistry& registry) { registry.add(kAIArtSuiteName, kAIArtSuiteVersion, &kTable); }

} // namespace host
