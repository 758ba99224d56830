// The frame's suite holder: acquisition in table order, the holder count shared by Suites objects,
// and the release of what was acquired when a suite is missing.
#include "Suites.h"
#include "TetraxSuites.h"
#include "core/host.h"
#include "suites/suites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// These tests drive the suite holder against a real host registry and compare three views of it:
// the static holder count, the registry's tally of outstanding acquisitions, and the global suite
// pointers. The fixture builds a fresh host for each test and points sSPBasic at its basic suite
// before a holder exists. Holders are made with new so that each test chooses when and in which
// order they die. The count and the pointers are process-wide, so a test must delete its holders
// before it ends.
constexpr int kAllSuites = 5 + 127;

class SuitesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<host::Host>();
        host::build_models(*host_);
        sSPBasic = host::basic_suite();
        // A count left over from an earlier test would make this test's first holder look like a
        // later one, which acquires nothing.
        ASSERT_EQ(Suites::AcquiredCount(), 0);
    }
    void TearDown() override {
        // Cleared before the host goes, so the global never points into a destroyed host.
        sSPBasic = nullptr;
        host_.reset();
    }
    host::SuiteRegistry& registry() { return host_->registry; }

    std::unique_ptr<host::Host> host_;
};

TEST(SuiteTables, RowsInOrderWithTheirGlobals) {
    int rows = 0;
    while (gImportSuites[rows].name != nullptr) ++rows;
    EXPECT_EQ(rows, 127);
    EXPECT_EQ(gImportSuites[rows].version, 0) << "no optional section";
    EXPECT_STREQ(gImportSuites[0].name, "AI Menu Suite");
    EXPECT_STREQ(gImportSuites[40].name, "AI Random Suite");
    EXPECT_STREQ(gImportSuites[41].name, "ATE ApplicationPaint Suite");
    EXPECT_STREQ(gImportSuites[126].name, "ATE ArrayComposerEngine Suite");
    // The two icon rows fill two globals; every text-engine row its own slot, in order.
    EXPECT_EQ(gImportSuites[18].suite, static_cast<const void**>(static_cast<void*>(&sADMIcon)));
    EXPECT_EQ(gImportSuites[19].suite, static_cast<const void**>(static_cast<void*>(&sADMIcon2)));
    // Rows 41 to 126 are the text-engine block: 41 + 86 = 127, so i = 85 checks the last row.
    for (int i = 0; i < 86; ++i)
        EXPECT_EQ(gImportSuites[41 + i].suite, static_cast<const void**>(static_cast<void*>(&sATESuites[i]))) << i;
    int at101 = 0;
    for (int i = 41; i < rows; ++i) at101 += gImportSuites[i].version == 101;
    EXPECT_EQ(at101, 8);
    EXPECT_STREQ(gBasicSuites[0].name, "SP Access Suite");
    EXPECT_STREQ(gBasicSuites[4].name, "ADM Basic Suite");
}

TEST_F(SuitesTest, OnlyTheFirstHolderAcquiresAndOnlyTheLastReleases) {
    auto* first = new Suites;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Error(), kNoErr);
    EXPECT_EQ(Suites::AcquiredCount(), 1);
    EXPECT_EQ(registry().outstanding(), kAllSuites);
    EXPECT_NE(sAIMenu, nullptr);
    EXPECT_NE(sATESuites[85], nullptr);

    auto* second = new Suites;
    EXPECT_EQ(second->Error(), kNoErr);
    EXPECT_EQ(Suites::AcquiredCount(), 2);
    EXPECT_EQ(registry().acquisitions("AI Menu Suite", 1009), 1) << "a second holder acquires nothing";

    delete first;
    EXPECT_EQ(Suites::AcquiredCount(), 1);
    EXPECT_EQ(registry().outstanding(), kAllSuites) << "one holder is left: nothing released";
    EXPECT_NE(sAIMenu, nullptr);

    delete second;
    EXPECT_EQ(Suites::AcquiredCount(), 0);
    EXPECT_EQ(registry().outstanding(), 0);
    EXPECT_EQ(sAIMenu, nullptr);
    EXPECT_EQ(sADMIcon2, nullptr);
    EXPECT_EQ(sSPAccess, nullptr);
}

TEST_F(SuitesTest, AMissingSuiteStopsAcquisitionAndItsHolderReleasesTheRest) {
    host_->faults.withhold("AI Layer Suite");
    auto* suites = new Suites;
    EXPECT_EQ(suites->Error(), kSuiteNotFoundErr);
    // A failed acquisition leaves the count at 0 although earlier rows were acquired, so a count
    // of 0 alone does not mean that nothing is held.
    EXPECT_EQ(Suites::AcquiredCount(), 0);
    EXPECT_EQ(registry().acquisitions("AI URL Suite", 1001), 1) << "rows before it were acquired";
    EXPECT_EQ(registry().acquisitions("AI Real Bezier Suite", 1002), 0) << "rows after it are not tried";

    // As the plug-in's start-up does: it becomes the one holder, then goes.
    suites->InitializeRefCount();
    delete suites;
    EXPECT_EQ(Suites::AcquiredCount(), 0);
    EXPECT_EQ(registry().outstanding(), 0);
    EXPECT_EQ(sAIURL, nullptr);
}

} // namespace
