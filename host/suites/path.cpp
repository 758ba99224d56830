// "AI Path Suite": trampolines over the document's paths. SetPathSegments and SetPathClosed run on
// every mouse move: no allocation, no log line on success.
#include "AIPath.h"
#include "core/host.h"
#include "document/document.h"
#include "suites/call.h"
#include "suites/suites.h"

namespace host {
namespace {

// Lets plug-ins read and change a path's segments, closed state and guide state through the
// current host's Document. Segment calls pass their arguments straight through and return the
// document's code. The boolean calls also convert between the interface's ASBoolean and C++ bool.
// No path data is kept here between calls.
constexpr const char* kSuite = kAIPathSuiteName;
// Fetched on each call, so a change of current host is followed; that host must have a document.
Document& doc() { return *current().document; }

ASErr SetPathSegmentCount(AIArtHandle path, int16_t count) {
    return call(kSuite, "SetPathSegmentCount", [&](Call&) { return doc().set_segment_count(path, count); });
}

ASErr GetPathSegmentCount(AIArtHandle path, int16_t* count) {
    return call(kSuite, "GetPathSegmentCount", [&](Call&) { return doc().segment_count(path, count); });
}

ASErr SetPathSegments(AIArtHandle path, int16_t first, int16_t count, const AIPathSegment* segments) {
    // The plug-in's array is passed by pointer with no copy made here, which keeps this frequent
    // call cheap.
    return call(kSuite, "SetPathSegments", [&](Call&) { return doc().set_segments(path, first, count, segments); });
}

ASErr GetPathSegments(AIArtHandle path, int16_t first, int16_t count, AIPathSegment* segments) {
    return call(kSuite, "GetPathSegments", [&](Call&) { return doc().segments(path, first, count, segments); });
}

ASErr SetPathClosed(AIArtHandle path, ASBoolean closed) {
    // Any nonzero value means closed, so 1 and 255 have the same effect.
    return call(kSuite, "SetPathClosed", [&](Call&) { return doc().set_closed(path, closed != 0); });
}

ASErr GetPathClosed(AIArtHandle path, ASBoolean* closed) {
    return call(kSuite, "GetPathClosed", [&](Call&) -> ASErr {
        if (!closed) return kBadParameterErr;
        // The document reports into a bool, which differs in type from ASBoolean, so a local
        // stands between them.
        bool c = false;
        ASErr err = doc().closed(path, &c);
        // Skipped on error, so the caller's value survives a bad path.
        if (!err) *closed = c ? kASTrue : kASFalse;
        return err;
    });
}

ASErr SetPathGuide(AIArtHandle path, ASBoolean isGuide) {
    return call(kSuite, "SetPathGuide", [&](Call&) { return doc().set_guide(path, isGuide != 0); });
}

ASErr GetPathGuide(AIArtHandle path, ASBoolean* isGuide) {
    return call(kSuite, "GetPathGuide", [&](Call&) -> ASErr {
        if (!isGuide) return kBadParameterErr;
        bool g = false;
        ASErr err = doc().guide(path, &g);
        if (!err) *isGuide = g ? kASTrue : kASFalse;
        return err;
    });
}

// Matched by position: SetPathClosed and SetPathGuide share a signature, so the compiler would
// accept them swapped.
const AIPathSuite kTable = {SetPathSegmentCount, GetPathSegmentCount, SetPathSegments, GetPathSegments,
                            SetPathClosed,       GetPathClosed,       SetPathGuide,    GetPathGuide};

} // namespace

void register_path_suite(SuiteRegistry& registry) { registry.add(kAIPathSuiteName, kAIPathSuiteVersion, &kTable); }

} // namespace host
