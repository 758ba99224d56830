// The annotation pass: which annotators are asked to draw and when, the recording drawer's life, and
// the display list the page shows.
#include "AIAnnotator.h"
#include "AIArt.h"
#include "SPCallers.h"
#include "annotate/annotators.h"
#include "core/host.h"
#include "document/document.h"
#include "document/view.h"
#include "suites/suites.h"
#include "text/unicode_strings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>

using namespace host;

namespace {

// The fixture fills in by hand the parts of a Host that an annotation pass uses. Tests act as the
// plug-in: they call the acquired suites, then run draw(), which comes back through host.send to
// the fake below.
class Annotation : public ::testing::Test {
protected:
    Annotation() {
        host.log.quiet = true;
        host.strings = std::make_unique<UnicodeStrings>();
        host.document = std::make_unique<Document>();
        host.view = std::make_unique<View>();
        // Annotators receives host.send before the fake is assigned to it, and the tests count on
        // draw() reaching that fake, so the assignment has to be seen through what is passed here.
        host.annotators = std::make_unique<Annotators>(*host.document, *host.view, host.send);
        register_annotator_suites(host.registry);
        const void* s = nullptr;
        // gtest's ASSERT_ macros cannot be used in a constructor, so a failed acquire is reported
        // and the test body still runs.
        EXPECT_EQ(host.registry.acquire(kAIAnnotatorSuiteName, kAIAnnotatorSuiteVersion, &s), kNoErr);
        suite = static_cast<const AIAnnotatorSuite*>(s);
        EXPECT_EQ(host.registry.acquire(kAIAnnotatorDrawerSuiteName, kAIAnnotatorDrawerSuiteVersion, &s), kNoErr);
        drawer = static_cast<const AIAnnotatorDrawerSuite*>(s);
        // The fake plug-in: answers "AI Annotation" / "AI Draw" with `onDraw`.
        host.send = [this](SPPluginRef plugin, const char* caller, const char* selector, SPMessageData* m) -> ASErr {
            EXPECT_STREQ(caller, kCallerAIAnnotation);
            EXPECT_STREQ(selector, kSelectorAIDrawAnnotation);
            // The caller and selector checked above tell which message struct stands behind the
            // generic pointer.
            auto* msg = reinterpret_cast<AIAnnotatorMessage*>(m);
            EXPECT_EQ(msg->view, host.view->handle());
            sent.push_back(plugin);
            // Kept after the pass has ended, so that a test can try a drawer that is no longer
            // current.
            lastDrawer = msg->drawer;
            if (onDraw) onDraw(*msg);
            return kNoErr;
        };
    }

    Host host;
    const AIAnnotatorSuite* suite = nullptr;
    const AIAnnotatorDrawerSuite* drawer = nullptr;
    // Grows from one pass to the next; clear it before checking who was called in a single pass.
    std::vector<SPPluginRef> sent;
    AIAnnotatorDrawer* lastDrawer = nullptr;
    // Left empty, the plug-in is still called and counted but draws nothing.
    std::function<void(AIAnnotatorMessage&)> onDraw;
};

// The reference is a made-up number, plugin(1) being 0x01000001; the tests pass it along and
// compare it, and never follow it.
SPPluginRef plugin(int n) { return reinterpret_cast<SPPluginRef>(static_cast<uintptr_t>(0x01000000 + n)); }

} // namespace

TEST_F(Annotation, ActiveAnnotatorsDrawWhenTheLayerIsInvalid) {
    AIAnnotatorHandle a = nullptr, b = nullptr;
    ASSERT_EQ(suite->AddAnnotator(plugin(1), "MRVAnno", &a), kNoErr);
    ASSERT_EQ(suite->AddAnnotator(plugin(2), "Autre", &b), kNoErr);
    EXPECT_TRUE(host.annotators->invalid()); // never drawn
    host.annotators->draw();
    // Comparing whole vectors also fixes the order: annotators are called in the order they were
    // added.
    EXPECT_EQ(sent, (std::vector<SPPluginRef>{plugin(1), plugin(2)})); // new annotators are active
    EXPECT_FALSE(host.annotators->invalid());

    ASSERT_EQ(suite->SetAnnotatorActive(b, kASFalse), kNoErr);
    EXPECT_TRUE(host.annotators->invalid()); // b's drawing must go
    sent.clear();
    host.annotators->draw();
    EXPECT_EQ(sent, (std::vector<SPPluginRef>{plugin(1)}));

    // What calls for a pass: an invalidated rect, a document change, a view change.
    AIRect r{0, 0, 10, 10};
    // A null view is accepted here, while the unknown view handle further down is refused.
    ASSERT_EQ(suite->InvalAnnotationRect(nullptr, &r), kNoErr);
    EXPECT_TRUE(host.annotators->invalid());
    // Drawing between the steps clears the invalid state, so the next check can be met only by the
    // change that follows.
    host.annotators->draw();
    AIArtHandle art = nullptr;
    host.document->new_art(kPathArt, kPlaceAboveAll, nullptr, &art);
    EXPECT_TRUE(host.annotators->invalid());
    host.annotators->draw();
    host.view->set(2, 0, 0);
    EXPECT_TRUE(host.annotators->invalid());
    host.annotators->draw();
    EXPECT_FALSE(host.annotators->invalid());

    EXPECT_EQ(suite->InvalAnnotationRect(reinterpret_cast<AIDocumentViewHandle>(0x0A000099), &r), kBadHandleErr);
    EXPECT_EQ(suite->SetAnnotatorActive(reinterpret_cast<AIAnnotatorHandle>(0x09000099), kASTrue), kBadHandleErr);
    // Both refused handles are also logged as misuses, besides the error each call returns.
    EXPECT_EQ(host.log.misuses().size(), 2u);
}

TEST_F(Annotation, TheDrawerRecordsALabelAndLivesOnlyDuringThePass) {
    AIAnnotatorHandle a = nullptr;
    ASSERT_EQ(suite->AddAnnotator(plugin(1), "MRVAnno", &a), kNoErr);
    AIUnicodeStringHandle text = host.strings->make("3,00 cm");
    AIRect bounds{};
    onDraw = [&](AIAnnotatorMessage& m) {
        AIAnnotatorDrawer* d = m.drawer;
        EXPECT_EQ(drawer->SetFontPreset(d, 0), kNoErr);
        EXPECT_EQ(drawer->GetTextBounds(d, text, &bounds), kNoErr);
        // The box takes its size from the measured text plus 4 each way: a text height of 14 gives
        // a bottom of 50 + 14 + 4 = 68.
        AIRect box{100, 50, 100 + bounds.right + 4, 50 + bounds.bottom + 4};
        // Labels invalidate their own box while drawing: that must not call for another pass.
        EXPECT_EQ(suite->InvalAnnotationRect(nullptr, &box), kNoErr);
        AIRGBColor grey{65000, 65000, 65000}, blue{19005, 43253, 65535};
        EXPECT_EQ(drawer->SetColor(d, &grey), kNoErr);
        EXPECT_EQ(drawer->DrawRect(d, &box, kASTrue), kNoErr);
        EXPECT_EQ(drawer->SetColor(d, &blue), kNoErr);
        EXPECT_EQ(drawer->DrawTextAligned(d, text, kAIAnnotatorAlignCenter, kAIAnnotatorAlignCenter, &box), kNoErr);
        AIPoint p0{1, 2}, p1{3, 4};
        EXPECT_EQ(drawer->SetLineWidth(d, 1), kNoErr);
        EXPECT_EQ(drawer->DrawLine(d, &p0, &p1), kNoErr);
    };
    host.annotators->draw();
    EXPECT_FALSE(host.annotators->invalid());
    EXPECT_GT(bounds.right, 30);
    EXPECT_EQ(bounds.bottom, 14);

    nlohmann::json list = host.annotators->to_json();
    // Seven calls leave an entry: preset, colour, rectangle, colour, text, line width, line.
    // Measuring the text and invalidating the box record nothing, which is why the text is at
    // index 4 and the line at 6.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0], nlohmann::json::parse(R"({"op":"fontPreset","code":0})"));
    EXPECT_EQ(list[2]["op"], "fillRect");
    EXPECT_EQ(list[4]["text"], "3,00 cm");
    EXPECT_EQ(list[4]["h"], 1);
    EXPECT_EQ(list[6], nlohmann::json::parse(R"({"op":"line","from":[1,2],"to":[3,4]})"));

    // Outside the pass the drawer is dead; in the next pass the old one is stale.
    AIRGBColor c{};
    // No pass is running, so the error concerns the phase; the same pointer used during the next
    // pass gets kBadHandleErr instead.
    EXPECT_EQ(drawer->SetColor(lastDrawer, &c), kWrongPhaseErr);
    AIAnnotatorDrawer* old = lastDrawer;
    onDraw = [&](AIAnnotatorMessage& m) {
        // If the next pass handed out the same pointer, a drawer kept from an earlier pass could
        // not be told from the current one.
        EXPECT_NE(m.drawer, old);
        EXPECT_EQ(drawer->SetColor(old, &c), kBadHandleErr);
    };
    // Nothing was invalidated since the last pass, yet draw() runs one: checking invalid() first
    // is up to the caller.
    host.annotators->draw();
    EXPECT_TRUE(host.annotators->last().empty()); // the new pass drew nothing
    EXPECT_EQ(host.log.misuses().size(), 2u);
}
