// "AI Transform Art Suite": a matrix applied to art through the document model.
#include "AITransformArt.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/misuse.h"
#include "suites/suites.h"

namespace host {
namespace {

constexpr const char* kSuite = kAITransformArtSuiteName;

ASErr TransformArt(AIArtHandle art, const AIRealMatrix* matrix, AIReal lineScale, int32_t flags) {
    HOST_FAULT(kSuite, "TransformArt");
    if (!matrix) return report(kSuite, "TransformArt", kBadParameterErr);
    Document& doc = *current().document;
    // Only the objects themselves can be transformed here; without that flag there is nothing to do.
    if (!(flags & kTransformObjects))
        return report(kSuite, "TransformArt", doc.valid(art) ? kNoErr : kBadHandleErr);
    return report(kSuite, "TransformArt", doc.transform(art, *matrix, lineScale));
}

const AITransformArtSuite kTable = {TransformArt};

} // namespace

void register_transform_suite(SuiteRegistry& registry) {
    registry.add(kAITransformArtSuiteName, kAITransformArtSuiteVersion, &kTable);
}

} // namespace host
