// The document, math, text and preference suites as a plug-in calls them: acquired from the
// registry, Mac Roman texts, checked handles with misuse lines, fault hooks, and the figure's
// rotation about its first vertex built from real-math calls.
#include "AIArt.h"
#include "AIDocumentView.h"
#include "AILayer.h"
#include "AIPath.h"
#include "AIPreference.h"
#include "AIRealMath.h"
#include "AITransformArt.h"
#include "AIUnicodeString.h"
#include "ASLib.h"
#include "core/host.h"
#include "document/document.h"
#include "document/view.h"
#include "prefs/prefs.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>

using namespace host;

namespace {

// GoogleTest builds a new fixture for each test, so document contents, logged misuses, injected
// faults and preferences from one test can't reach the next. Tests call through the suite tables
// as a plug-in would, and go to the host member directly to inject faults or to check state the
// suites don't report, such as the JSON.
class Suites : public ::testing::Test {
protected:
    // The order matters: the document is given a raw pointer to the preference store, so the store
    // has to exist first, and each suite has to be registered before get asks for it.
    Suites() {
        host.log.quiet = true;
        host.strings = std::make_unique<UnicodeStrings>();
        host.prefs = std::make_unique<PrefStore>();
        host.document = std::make_unique<Document>(host.prefs.get());
        host.view = std::make_unique<View>();
        // The braced list deduces one element type, so a register function added here needs the
        // same signature as the others.
        for (auto reg : {register_art_suite, register_path_suite, register_layer_suite, register_transform_suite,
                         register_realmath_suite, register_unicode_suite, register_preference_suite,
                         register_view_suite, register_aslib_suite})
            reg(host.registry);
        art = get<AIArtSuite>(kAIArtSuiteName, kAIArtSuiteVersion);
        path = get<AIPathSuite>(kAIPathSuiteName, kAIPathSuiteVersion);
        layer = get<AILayerSuite>(kAILayerSuiteName, kAILayerSuiteVersion);
        xform = get<AITransformArtSuite>(kAITransformArtSuiteName, kAITransformArtSuiteVersion);
        math = get<AIRealMathSuite>(kAIRealMathSuiteName, kAIRealMathSuiteVersion);
        ustr = get<AIUnicodeStringSuite>(kAIUnicodeStringSuiteName, kAIUnicodeStringSuiteVersion);
        pref = get<AIPreferenceSuite>(kAIPreferenceSuiteName, kAIPreferenceSuiteVersion);
        // This is the plug-in's function table; the view object it works on is host.view.
        view = get<AIDocumentViewSuite>(kAIDocumentViewSuiteName, kAIDocumentViewSuiteVersion);
        lib = get<ASLibSuite>(kASLibSuiteName, kASLibSuiteVersion);
    }
    // Strict mode: a test that provokes misuse says how many lines it expects.
    void TearDown() override { EXPECT_EQ(host.log.misuses().size(), expectedMisuses); }

    // Returns a value, so it can't use ASSERT, which needs a void function. A failed acquire is
    // therefore reported and the test runs on, with a pointer that may be null.
    template <class S> const S* get(const char* name, int32_t version) {
        const void* s = nullptr;
        EXPECT_EQ(host.registry.acquire(name, version, &s), kNoErr) << name;
        return static_cast<const S*>(s);
    }
    AIArtHandle new_path() {
        AIArtHandle p = nullptr;
        EXPECT_EQ(art->NewArt(kPathArt, kPlaceAboveAll, nullptr, &p), kNoErr);
        return p;
    }

    Host host;
    const AIArtSuite* art;
    const AIPathSuite* path;
    const AILayerSuite* layer;
    const AITransformArtSuite* xform;
    const AIRealMathSuite* math;
    const AIUnicodeStringSuite* ustr;
    const AIPreferenceSuite* pref;
    const AIDocumentViewSuite* view;
    const ASLibSuite* lib;
    // Set this before an ASSERT that could leave the test early, because TearDown still runs and
    // compares the count.
    size_t expectedMisuses = 0;
};

// Both direction points sit on the anchor, so the sides between such segments are straight.
AIPathSegment seg(AIRealPoint p) { return {p, p, p, kASTrue}; }

} // namespace

TEST_F(Suites, RealMathInFloats) {
    AIRealPoint o{0, 0}, a{3, 4}, left{-1, 0}, r{};
    EXPECT_EQ(math->PointDistance(&o, &a), 5.0f);
    EXPECT_EQ(math->PointAngle(&o, &o), 0.0f);
    // Subtracting +0 from −0 keeps the −0, and a bare atan2(−0, −0) gives −π. Coincident points
    // must answer 0 whatever the signs of their zeros.
    AIRealPoint negZero{-0.0f, -0.0f};
    EXPECT_EQ(math->PointAngle(&o, &negZero), 0.0f);
    EXPECT_EQ(math->PointAngle(&o, &left), 3.14159265f); // (−π, π]: never −π
    // Here a bare atan2(−0, −1) would give −π, the end the range leaves out, so the suite has to
    // turn it into +π.
    AIRealPoint down{-1, -0.0f};
    EXPECT_EQ(math->PointAngle(&o, &down), 3.14159265f);
    EXPECT_FLOAT_EQ(math->PointAngle(&o, &a), std::atan2(4.0f, 3.0f));
    math->PolarVector(2, 3.14159265f / 2, &r);
    // The float nearest π/2 has a cosine that isn't quite zero, and EXPECT_FLOAT_EQ allows only a
    // few units in the last place, which is far too strict around 0. Hence an absolute tolerance.
    EXPECT_NEAR(r.h, 0, 1e-6);
    EXPECT_FLOAT_EQ(r.v, 2);
    math->PointAdd(&a, &a, &a); // result may be an input
    EXPECT_EQ(a.h, 6);
    EXPECT_EQ(math->RadianToDegree(3.14159265f), 180.0f); // the rotation slider shows 180 for π
    EXPECT_EQ(math->RadianToDegree(3.14159265f / 2), 90.0f);
    EXPECT_EQ(math->DegreeToRadian(180), 3.14159265f);
    // The vertical part comes first, as in the C library: (1, 0) points straight up, 90 degrees.
    // Swapped arguments would give 0.
    EXPECT_EQ(math->ATan2(1, 0), math->DegreeToRadian(90));
    EXPECT_FLOAT_EQ(math->Sin(math->DegreeToRadian(30)), 0.5f);
    EXPECT_FLOAT_EQ(math->Cos(0), 1);

    // Concat appends: translate then rotate a quarter turn sends (1, 0) to (1, 1) then (−1, 1).
    AIRealMatrix m;
    math->MatrixSetTranslate(&m, 0, 1);
    math->MatrixConcatRotate(&m, 3.14159265f / 2);
    // The last step moves (−1, 1) to (9, 1), the values checked below.
    math->MatrixConcatTranslate(&m, 10, 0);
    AIRealPoint p{1, 0};
    math->MatrixTransformPoint(&m, &p, &p);
    EXPECT_NEAR(p.h, 9, 1e-5);
    EXPECT_NEAR(p.v, 1, 1e-5);
    AIRealMatrix id, t, both;
    math->MatrixSetIdentity(&id);
    math->MatrixSetTranslate(&t, 2, 3);
    // The first matrix acts first: the origin goes to (2, 3) by t, then to about (6, 2) by m. In
    // the other order it would end near (11, 3).
    math->MatrixConcat(&t, &m, &both);
    AIRealPoint q{0, 0};
    math->MatrixTransformPoint(&both, &q, &q);
    AIRealPoint q2{2, 3};
    math->MatrixTransformPoint(&m, &q2, &q2);
    EXPECT_EQ(q.h, q2.h);
    EXPECT_EQ(q.v, q2.v);
}

TEST_F(Suites, FigureTurnsAboutItsFirstVertex) {
    // A = (0, 0), D = (0, 10); turning to angle 0 is a rotation by −π/2 about A: D goes to (10, 0).
    AIArtHandle p = new_path();
    AIRealPoint A{0, 0}, D{0, 10};
    AIPathSegment segs[2] = {seg(A), seg(D)};
    ASSERT_EQ(path->SetPathSegments(p, 0, 2, segs), kNoErr);
    float theta = math->PointAngle(&A, &D);
    AIRealMatrix m;
    // A rotation keeps only the origin fixed, so A is moved there, the turn is made, and A is
    // moved back. Leaving out either translation would shift the figure whenever A isn't at the
    // origin.
    math->MatrixSetTranslate(&m, -A.h, -A.v);
    // theta is π/2 for the upright side AD, so 0 − theta turns it clockwise onto the horizontal
    // axis. A target angle other than 0 would replace the 0.
    math->MatrixConcatRotate(&m, 0 - theta);
    math->MatrixConcatTranslate(&m, A.h, A.v);
    ASSERT_EQ(xform->TransformArt(p, &m, 0, kTransformObjects), kNoErr);
    // Reading back into the same array overwrites the input, so the checks see what the document
    // holds.
    ASSERT_EQ(path->GetPathSegments(p, 0, 2, segs), kNoErr);
    EXPECT_EQ(segs[0].p.h, 0);
    EXPECT_EQ(segs[0].p.v, 0);
    EXPECT_NEAR(segs[1].p.h, 10, 1e-5);
    EXPECT_NEAR(segs[1].p.v, 0, 1e-5);
}

TEST_F(Suites, PathWritesCheckHandlesAndValues) {
    AIArtHandle p = new_path();
    ASSERT_EQ(path->SetPathSegmentCount(p, 2), kNoErr);
    AIPathSegment four[4] = {seg({0, 0}), seg({1, 0}), seg({1, 1}), seg({0, 1})};
    EXPECT_EQ(path->SetPathSegments(p, 0, 4, four), kNoErr); // extends, as the guide needs
    int16_t n = 0;
    EXPECT_EQ(path->GetPathSegmentCount(p, &n), kNoErr);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(path->SetPathClosed(p, kASTrue), kNoErr);
    ASBoolean closed = kASFalse;
    EXPECT_EQ(path->GetPathClosed(p, &closed), kNoErr);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(host.log.misuses().empty()); // nothing logged on success

    // The bad value is in a direction point and the anchor stays finite, so checking anchors alone
    // would miss it. Later calls pass only four[0], which is finite, so they fail or succeed for
    // other reasons.
    four[2].in.h = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(path->SetPathSegments(p, 0, 4, four), kNotFiniteErr);
    // A write may extend the path from a start within it, as above, but a start of 9 in a path of
    // 4 would leave a gap.
    EXPECT_EQ(path->SetPathSegments(p, 9, 1, four), kOutOfRangeErr);
    ASSERT_EQ(art->DisposeArt(p), kNoErr);
    EXPECT_FALSE(art->ValidArt(p, kASTrue));
    EXPECT_EQ(path->SetPathSegments(p, 0, 1, four), kBadHandleErr);
    EXPECT_EQ(path->SetPathGuide(nullptr, kASTrue), kBadHandleErr);
    // The four are the NaN, the start past the end, the disposed path and the null handle. The
    // injected faults below add no misuse lines, so the total still holds at TearDown.
    expectedMisuses = 4; // ValidArt on disposed art is not misuse
    ASSERT_EQ(host.log.misuses().size(), 4u);
    EXPECT_NE(host.log.misuses()[0].find("AI Path Suite SetPathSegments"), std::string::npos);

    // Fault hook: the operation answers the injected code before touching anything.
    AIArtHandle q = new_path();
    // The last argument is how many calls fail: the first write gets the error and the second goes
    // through.
    host.faults.fail(kAIPathSuiteName, "SetPathSegments", kOutOfMemoryErr, 1);
    EXPECT_EQ(path->SetPathSegments(q, 0, 1, four), kOutOfMemoryErr);
    EXPECT_EQ(path->GetPathSegmentCount(q, &n), kNoErr);
    // n still held 4 from the earlier path, so 0 shows that the failed write added no segments.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(path->SetPathSegments(q, 0, 1, four), kNoErr); // healed
    host.faults.fail(kAIArtSuiteName, "ValidArt", kCantHappenErr, 1);
    // ValidArt has no error code to return, so an injected failure shows as false even though q is
    // live.
    EXPECT_FALSE(art->ValidArt(q, kASTrue));
    host.faults.fail(kAIRealMathSuiteName, "PointDistance", kCantHappenErr, 1);
    AIRealPoint a{0, 0}, b{3, 4};
    // This call returns a plain float, so the fault gives 0 in place of the true distance 5.
    EXPECT_EQ(math->PointDistance(&a, &b), 0.0f);
}

TEST_F(Suites, NamesAndTitlesCrossAsMacRoman) {
    AIUnicodeStringHandle name = nullptr, back = nullptr;
    // A hex escape takes in every hex digit after it. It ends here because r isn't one; a
    // following letter from a to f would need the literal split.
    ASSERT_EQ(ustr->InitializeFromPlatform(&name, "Quadrilat\x8Fre"), kNoErr); // è in Mac Roman
    ASSERT_EQ(ustr->Initialize(&back), kNoErr);
    AIArtHandle g = nullptr, lg = nullptr;
    AILayerHandle current = nullptr;
    ASSERT_EQ(layer->GetCurrentLayer(&current), kNoErr);
    ASSERT_EQ(art->GetFirstArtOfLayer(current, &lg), kNoErr);
    // Placed on top inside the layer's own group, g becomes the first art entry of layer 0 in the
    // JSON below.
    ASSERT_EQ(art->NewArt(kGroupArt, kPlaceInsideOnTop, lg, &g), kNoErr);

    ASBoolean dflt = kASFalse;
    ASSERT_EQ(art->GetArtName(g, back, &dflt), kNoErr);
    // An unnamed object still answers with kNoErr; the flag tells a default name from one that was
    // set.
    EXPECT_TRUE(dflt);
    ASSERT_EQ(art->SetArtName(g, name), kNoErr);
    ASSERT_EQ(art->GetArtName(g, back, &dflt), kNoErr);
    EXPECT_FALSE(dflt);
    EXPECT_EQ(host.document->to_json()["layers"][0]["art"][0]["name"], "Quadrilatère");
    char buf[32];
    int32_t len = 0;
    ASSERT_EQ(ustr->GetPlatform(back, buf, sizeof buf, &len), kNoErr);
    EXPECT_STREQ(buf, "Quadrilat\x8Fre");
    // Five bytes hold four characters and the terminator. The length is still that of the whole
    // name, 12 in Mac Roman, where è is one byte, so a caller can size a second try.
    ASSERT_EQ(ustr->GetPlatform(back, buf, 5, &len), kNoErr); // cut, terminated, full length told
    EXPECT_STREQ(buf, "Quad");
    EXPECT_EQ(len, 12);

    // The separate layer is found by comparing titles.
    AILayerHandle sep = nullptr;
    ASSERT_EQ(layer->InsertLayer(current, kPlaceAboveAll, &sep), kNoErr);
    AIUnicodeStringHandle want = nullptr, title = nullptr;
    ustr->InitializeFromPlatform(&want, "MRV\xA5Tetrax"); // • in Mac Roman
    ustr->Initialize(&title);
    ASSERT_EQ(layer->SetLayerTitle(sep, want), kNoErr);
    // cmp starts at 1, so the 0 expected below has to come from Compare.
    int32_t count = 0, cmp = 1;
    ASSERT_EQ(layer->CountLayers(&count), kNoErr);
    EXPECT_EQ(count, 2);
    AILayerHandle first = nullptr;
    // Index 0 is the topmost layer, which is the one just inserted above all.
    ASSERT_EQ(layer->GetNthLayer(0, &first), kNoErr);
    ASSERT_EQ(layer->GetLayerTitle(first, title), kNoErr);
    ASSERT_EQ(ustr->Compare(title, want, &cmp), kNoErr);
    EXPECT_EQ(cmp, 0);
    EXPECT_EQ(host.document->to_json()["layers"][0]["title"], "MRV•Tetrax");
    ASSERT_EQ(layer->SetLayerEditable(first, kASFalse), kNoErr);
    ASBoolean editable = kASTrue;
    ASSERT_EQ(layer->GetLayerEditable(first, &editable), kNoErr);
    EXPECT_FALSE(editable);

    ASSERT_EQ(ustr->Destroy(name), kNoErr);
    EXPECT_EQ(art->SetArtName(g, name), kBadHandleErr);
    EXPECT_EQ(ustr->Destroy(name), kBadHandleErr);
    // With two layers the valid indexes are 0 and 1, so the count itself is already out of range.
    EXPECT_EQ(layer->GetNthLayer(2, &first), kOutOfRangeErr);
    expectedMisuses = 3;
}

TEST_F(Suites, PreferencesAndViewAndCopy) {
    double red = 0;
    ASSERT_EQ(pref->GetRealPreference(nullptr, "snapomatic/Color/red", &red), kNoErr);
    // The cast truncates, so 19005 means a stored red of about 0.29. The test never writes it: a
    // fresh store already has it.
    EXPECT_EQ(static_cast<uint16_t>(red * 65535), 19005);
    double untouched = 7;
    EXPECT_EQ(pref->GetRealPreference("MRVTetrax", "EchelleNum", &untouched), kNotFoundErr);
    // A missing key leaves the output alone, so a caller can load its default first. It isn't
    // logged as misuse either.
    EXPECT_EQ(untouched, 7);
    ASSERT_EQ(pref->PutStringPreference("Tetrax", "kADM_DPDockGroupStr", "Caf\x8E"), kNoErr); // é
    // Prefix and suffix are joined with a slash to form the key, and the text is kept as UTF-8.
    EXPECT_EQ(host.prefs->to_json()["Tetrax/kADM_DPDockGroupStr"]["value"], "Café");
    char buf[3];
    ASSERT_EQ(pref->GetStringPreference("Tetrax", "kADM_DPDockGroupStr", buf, sizeof buf), kNoErr);
    // Three bytes leave room for two characters and the terminator.
    EXPECT_STREQ(buf, "Ca");
    ASSERT_EQ(pref->PutBooleanPreference("MRVTetrax", "Son", kASTrue), kNoErr);
    ASBoolean son = kASFalse;
    ASSERT_EQ(pref->GetBooleanPreference("MRVTetrax", "Son", &son), kNoErr);
    EXPECT_TRUE(son);

    AIRealPoint centre{297.64f, 420.945f};
    AIPoint px{};
    // A null view handle is accepted and stands for the current view; the real handle is accepted
    // too.
    ASSERT_EQ(view->ArtworkPointToViewPoint(nullptr, &centre, &px), kNoErr);
    EXPECT_EQ(px.h, 450);
    EXPECT_EQ(px.v, 350);
    ASSERT_EQ(view->ArtworkPointToViewPoint(host.view->handle(), &centre, &px), kNoErr);
    AIReal zoom = 0;
    ASSERT_EQ(view->GetDocumentViewZoom(nullptr, &zoom), kNoErr);
    EXPECT_EQ(zoom, 1);
    // Null is allowed, but a non-null handle that matches no view is refused, and this is the
    // test's one misuse.
    EXPECT_EQ(view->GetDocumentViewZoom(reinterpret_cast<AIDocumentViewHandle>(0x0A000002), &zoom), kBadHandleErr);

    char dst[8];
    // On char pointers EXPECT_EQ compares addresses, so this checks that the destination itself is
    // returned; the next line compares the text.
    EXPECT_EQ(lib->CopyString(dst, "abc"), dst);
    EXPECT_STREQ(dst, "abc");
    expectedMisuses = 1;
}
