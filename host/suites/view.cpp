// "AI Document View Suite": the one view's conversions and zoom.
#include "AIDocumentView.h"
#include "core/host.h"
#include "document/view.h"
#include "suites/misuse.h"
#include "suites/suites.h"

namespace host {
namespace {

constexpr const char* kSuite = kAIDocumentViewSuiteName;

// The view a handle stands for (null: the current one), or null after a misuse line.
const View* view_of(AIDocumentViewHandle handle, const char* op) {
    const View* v = current().view.get();
    if (!v || !v->accepts(handle)) {
        report(kSuite, op, kBadHandleErr);
        return nullptr;
    }
    return v;
}

ASErr ArtworkPointToViewPoint(AIDocumentViewHandle view, const AIRealPoint* artworkPoint, AIPoint* viewPoint) {
    HOST_FAULT(kSuite, "ArtworkPointToViewPoint");
    const View* v = view_of(view, "ArtworkPointToViewPoint");
    if (!v) return kBadHandleErr;
    if (!artworkPoint) return report(kSuite, "ArtworkPointToViewPoint", kBadParameterErr);
    return report(kSuite, "ArtworkPointToViewPoint", v->artwork_to_view(*artworkPoint, viewPoint));
}

ASErr ViewPointToArtworkPoint(AIDocumentViewHandle view, const AIPoint* viewPoint, AIRealPoint* artworkPoint) {
    HOST_FAULT(kSuite, "ViewPointToArtworkPoint");
    const View* v = view_of(view, "ViewPointToArtworkPoint");
    if (!v) return kBadHandleErr;
    if (!viewPoint) return report(kSuite, "ViewPointToArtworkPoint", kBadParameterErr);
    return report(kSuite, "ViewPointToArtworkPoint", v->view_to_artwork(*viewPoint, artworkPoint));
}

ASErr GetDocumentViewZoom(AIDocumentViewHandle view, AIReal* zoom) {
    HOST_FAULT(kSuite, "GetDocumentViewZoom");
    const View* v = view_of(view, "GetDocumentViewZoom");
    if (!v) return kBadHandleErr;
    if (!zoom) return report(kSuite, "GetDocumentViewZoom", kBadParameterErr);
    *zoom = static_cast<AIReal>(v->zoom());
    return kNoErr;
}

const AIDocumentViewSuite kTable = {ArtworkPointToViewPoint, ViewPointToArtworkPoint, GetDocumentViewZoom};

} // namespace

void register_view_suite(SuiteRegistry& registry) {
    registry.add(kAIDocumentViewSuiteName, kAIDocumentViewSuiteVersion, &kTable);
}

} // namespace host
