// "AI Transform Art Suite": a matrix applied to art through the document model.
#include "AITransformArt.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/call.h"
#include "suites/suites.h"

namespace host {
namespace {

constexpr const char* kSuite = kAITransformArtSuiteName;

ASErr TransformArt(AIArtHandle art, const AIRealMatrix* matrix, AIReal lineScale, int32_t flags) {
    return call(kSuite, "TransformArt", [&](Call& c) -> ASErr {
        if (!matrix) return kBadParameterErr;
        Document& doc = *c.host().document;
        // Only the objects themselves can be transformed here; without that flag there is nothing to do.
        if (!(flags & kTransformObjects)) return doc.valid(art) ? kNoErr : kBadHandleErr;
        return doc.transform(art, *matrix, lineScale);
    });
}

const AITransformArtSuite kTable = {TransformArt};

} // namespace

void register_transform_suite(SuiteRegistry& registry) {
    registry.add(kAITransformArtSuiteName, kAITransformArtSuiteVersion, &kTable);
}

} // namespace host
