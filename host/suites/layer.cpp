// "AI Layer Suite": trampolines over the document's layers.
#include "AILayer.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

namespace host {
namespace {

// Lets plug-ins count, find, create, select and change layers by forwarding to the current host's
// Document. Each function runs its work as a lambda through call, tagged with the suite and
// function name. Titles travel as handles into the host's string table, which are resolved to
// std::string before the document is asked. Nothing is cached here: the document is looked up on
// each call.
constexpr const char* kSuite = kAILayerSuiteName;
// There must be a current host that owns a document when this is called.
Document& doc() { return *current().document; }

ASErr CountLayers(int32_t* count) {
    return call(kSuite, "CountLayers", [&](Call&) -> ASErr {
        if (!count) return kBadParameterErr;
        *count = doc().layer_count();
        return kNoErr;
    });
}

ASErr GetNthLayer(int32_t index, AILayerHandle* layer) {
    return call(kSuite, "GetNthLayer", [&](Call&) -> ASErr {
        if (!layer) return kBadParameterErr;
        *layer = doc().layer_at(index);
        // A null from layer_at marks a bad index; *layer has then already been overwritten with
        // that null.
        return *layer ? kNoErr : kOutOfRangeErr;
    });
}

ASErr GetCurrentLayer(AILayerHandle* layer) {
    return call(kSuite, "GetCurrentLayer", [&](Call&) -> ASErr {
        if (!layer) return kBadParameterErr;
        *layer = doc().current_layer();
        // Unlike GetNthLayer, a null layer is passed on with kNoErr.
        return kNoErr;
    });
}

ASErr SetCurrentLayer(AILayerHandle layer) {
    return call(kSuite, "SetCurrentLayer", [&](Call&) { return doc().set_current_layer(layer); });
}

ASErr InsertLayer(AILayerHandle base, int16_t paintOrder, AILayerHandle* layer) {
    return call(kSuite, "InsertLayer", [&](Call&) { return doc().insert_layer(base, paintOrder, layer); });
}

ASErr GetLayerTitle(AILayerHandle layer, AIUnicodeStringHandle title) {
    return call(kSuite, "GetLayerTitle", [&](Call&) -> ASErr {
        // The plug-in supplies an existing host string, and the document gets a pointer to it to
        // fill in, so no new handle is made.
        std::string* out = current().strings->find(title);
        if (!out) return kBadHandleErr;
        return doc().layer_title(layer, out);
    });
}

ASErr SetLayerTitle(AILayerHandle layer, AIUnicodeStringHandle title) {
    return call(kSuite, "SetLayerTitle", [&](Call&) -> ASErr {
        const std::string* in = current().strings->find(title);
        if (!in) return kBadHandleErr;
        return doc().set_layer_title(layer, *in);
    });
}

ASErr GetLayerEditable(AILayerHandle layer, ASBoolean* editable) {
    return call(kSuite, "GetLayerEditable", [&](Call&) -> ASErr {
        if (!editable) return kBadParameterErr;
        bool e = false;
        ASErr err = doc().layer_editable(layer, &e);
        // The caller's value is written on success alone; after an error it keeps what it held.
        if (!err) *editable = e ? kASTrue : kASFalse;
        return err;
    });
}

ASErr SetLayerEditable(AILayerHandle layer, ASBoolean editable) {
    // The interface's ASBoolean is an integer, so a value such as 2 also counts as true.
    return call(kSuite, "SetLayerEditable", [&](Call&) { return doc().set_layer_editable(layer, editable != 0); });
}

ASErr GetLayerVisible(AILayerHandle layer, ASBoolean* visible) {
    return call(kSuite, "GetLayerVisible", [&](Call&) -> ASErr {
        if (!visible) return kBadParameterErr;
        bool v = false;
        ASErr err = doc().layer_visible(layer, &v);
        if (!err) *visible = v ? kASTrue : kASFalse;
        return err;
    });
}

// Entries are matched to the suite's members by position. GetLayerEditable and GetLayerVisible
// have the same signature, so swapping them would still compile and answer the wrong question.
const AILayerSuite kTable = {CountLayers,   GetNthLayer,   GetCurrentLayer,  SetCurrentLayer,  InsertLayer,
                             GetLayerTitle, SetLayerTitle, GetLayerEditable, SetLayerEditable, GetLayerVisible};

} // namespace

// The registry receives the table's address; kTable has static storage, so the pointer stays valid
// while the program runs.
void register_layer_suite(SuiteRegistry& registry) { registry.add(kAILayerSuiteName, kAILayerSuiteVersion, &kTable); }

} // namespace host
