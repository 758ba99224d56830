// "AI Document View Suite": the one view's conversions and zoom.
#include "AIDocumentView.h"
#include "core/host.h"
#include "document/view.h"
#include "suites/call.h"
#include "suites/suites.h"

namespace host {
namespace {

// Publishes point conversion in both directions and the zoom of the host's view. Each entry goes
// through on_view, which wraps the work in call, fetches the view and checks the handle before the
// entry's own lambda runs. The lambda then checks the pointer it will dereference and asks the
// View.
constexpr const char* kSuite = kAIDocumentViewSuiteName;

// An operation on the view a handle stands for (null: the current one).
template <class F> ASErr on_view(const char* op, AIDocumentViewHandle handle, F&& f) {
    return call(kSuite, op, [&](Call& c) -> ASErr {
        const View* v = c.host().view.get();
        // The view is tested before accepts() is called on it, so a host without a view answers
        // with the same error as a wrong handle.
        if (!v || !v->accepts(handle)) return kBadHandleErr;
        return f(*v);
    });
}

ASErr ArtworkPointToViewPoint(AIDocumentViewHandle view, const AIRealPoint* artworkPoint, AIPoint* viewPoint) {
    return on_view("ArtworkPointToViewPoint", view, [&](const View& v) -> ASErr {
        if (!artworkPoint) return kBadParameterErr;
        return v.artwork_to_view(*artworkPoint, viewPoint);
    });
}

ASErr ViewPointToArtworkPoint(AIDocumentViewHandle view, const AIPoint* viewPoint, AIRealPoint* artworkPoint) {
    return on_view("ViewPointToArtworkPoint", view, [&](const View& v) -> ASErr {
        if (!viewPoint) return kBadParameterErr;
        return v.view_to_artwork(*viewPoint, artworkPoint);
    });
}

ASErr GetDocumentViewZoom(AIDocumentViewHandle view, AIReal* zoom) {
    return on_view("GetDocumentViewZoom", view, [&](const View& v) -> ASErr {
        if (!zoom) return kBadParameterErr;
        *zoom = static_cast<AIReal>(v.zoom());
        return kNoErr;
    });
}

// Initialised by position, so the order here must follow the members of AIDocumentViewSuite.
const AIDocumentViewSuite kTable = {ArtworkPointToViewPoint, ViewPointToArtworkPoint, GetDocumentViewZoom};

} // namespace

void register_view_suite(SuiteRegistry& registry) {
    registry.add(kAIDocumentViewSuiteName, kAIDocumentViewSuiteVersion, &kTable);
}

} // namespace host
