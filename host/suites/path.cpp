// "AI Path Suite": trampolines over the document's paths. SetPathSegments and SetPathClosed run on
// every mouse move: no allocation, no log line on success.
#include "AIPath.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/misuse.h"
#include "suites/suites.h"

namespace host {
namespace {

constexpr const char* kSuite = kAIPathSuiteName;
Document& doc() { return *current().document; }

ASErr SetPathSegmentCount(AIArtHandle path, int16_t count) {
    HOST_FAULT(kSuite, "SetPathSegmentCount");
    return report(kSuite, "SetPathSegmentCount", doc().set_segment_count(path, count));
}

ASErr GetPathSegmentCount(AIArtHandle path, int16_t* count) {
    HOST_FAULT(kSuite, "GetPathSegmentCount");
    return report(kSuite, "GetPathSegmentCount", doc().segment_count(path, count));
}

ASErr SetPathSegments(AIArtHandle path, int16_t first, int16_t count, const AIPathSegment* segments) {
    HOST_FAULT(kSuite, "SetPathSegments");
    return report(kSuite, "SetPathSegments", doc().set_segments(path, first, count, segments));
}

ASErr GetPathSegments(AIArtHandle path, int16_t first, int16_t count, AIPathSegment* segments) {
    HOST_FAULT(kSuite, "GetPathSegments");
    return report(kSuite, "GetPathSegments", doc().segments(path, first, count, segments));
}

ASErr SetPathClosed(AIArtHandle path, ASBoolean closed) {
    HOST_FAULT(kSuite, "SetPathClosed");
    return report(kSuite, "SetPathClosed", doc().set_closed(path, closed != 0));
}

ASErr GetPathClosed(AIArtHandle path, ASBoolean* closed) {
    HOST_FAULT(kSuite, "GetPathClosed");
    if (!closed) return report(kSuite, "GetPathClosed", kBadParameterErr);
    bool c = false;
    ASErr err = doc().closed(path, &c);
    if (!err) *closed = c ? kASTrue : kASFalse;
    return report(kSuite, "GetPathClosed", err);
}

ASErr SetPathGuide(AIArtHandle path, ASBoolean isGuide) {
    HOST_FAULT(kSuite, "SetPathGuide");
    return report(kSuite, "SetPathGuide", doc().set_guide(path, isGuide != 0));
}

ASErr GetPathGuide(AIArtHandle path, ASBoolean* isGuide) {
    HOST_FAULT(kSuite, "GetPathGuide");
    if (!isGuide) return report(kSuite, "GetPathGuide", kBadParameterErr);
    bool g = false;
    ASErr err = doc().guide(path, &g);
    if (!err) *isGuide = g ? kASTrue : kASFalse;
    return report(kSuite, "GetPathGuide", err);
}

const AIPathSuite kTable = {SetPathSegmentCount, GetPathSegmentCount, SetPathSegments, GetPathSegments,
                            SetPathClosed,       GetPathClosed,       SetPathGuide,    GetPathGuide};

} // namespace

void register_path_suite(SuiteRegistry& registry) { registry.add(kAIPathSuiteName, kAIPathSuiteVersion, &kTable); }

} // namespace host
