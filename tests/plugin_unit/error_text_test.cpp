// The texts of a failed start-up: how DefaultError finds a template in the error-string list, writes
// the code into it, and when it shows nothing. The list and the alert are a small fake of the host.
#include "Plugin.h"
#include "TetraxSuites.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Entries of list 16050 as the host would give them, and the alerts it was asked to show.
std::vector<std::string> gList;
std::vector<std::string> gAlerts;
int gAcquired11 = 0, gReleased11 = 0;

// The index counts from 1, so index 1 reads gList[0]. Past the end the caller gets both
// kNotFoundErr and an empty buffer, which is how an empty list looks to DefaultError.
ASErr GetIndexString(SPPluginRef, int16_t stringID, int16_t index, char* buffer, int16_t maxLength) {
    buffer[0] = '\0';
    if (stringID != 16050 || index < 1 || static_cast<size_t>(index) > gList.size()) return kNotFoundErr;
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand:
    // a maxLength of 10 keeps at most 9 characters.
    std::strncpy(buffer, gList[index - 1].c_str(), static_cast<size_t>(maxLength) - 1);
    buffer[maxLength - 1] = '\0';
    return kNoErr;
}
void ErrorAlert(const char* text) { gAlerts.emplace_back(text); }

// Filled by position: the alert comes first, the string lookup second. The null entries must not
// be called in these tests.
ADMBasicSuite gFakeBasic = {ErrorAlert, GetIndexString, nullptr, nullptr, nullptr};

// Only a successful request is counted, and a refused one leaves the caller with a null suite.
ASErr AcquireSuite(const char* name, int32_t version, const void** suite) {
    *suite = nullptr;
    if (std::strcmp(name, kADMBasicSuiteName) != 0 || version != kADMBasicSuiteVersion11) return kSuiteNotFoundErr;
    ++gAcquired11;
    *suite = &gFakeBasic;
    return kNoErr;
}
// Counts releases whatever their name or version, so an extra release of another suite would also
// upset the expected total.
ASErr ReleaseSuite(const char*, int32_t) {
    ++gReleased11;
    return kNoErr;
}
SPBasicSuite gFakeSP = {AcquireSuite, ReleaseSuite};

// Each code text is followed by its template: -108 matches the first entry and takes the second,
// giving "A -108".
const std::vector<std::string> kPairs = {"-108", "A %s", "PARM", "P %s", "CANT", "D %s"};
// The template k117 + "%s" has 119 characters, one below the length that is shown unfilled.
// Filling it with the 11 characters of -2147483648 makes 128, so the 127 kept lose the final 8.
const std::string k117(117, 'x');

struct Case {
    const char* what;
    std::vector<std::string> list;
    ASErr code;
    // Alerts expected, in order; an empty list means that no alert at all may appear.
    std::vector<std::string> shown;
};

class ErrorTextTest : public ::testing::TestWithParam<Case> {
protected:
    // The alerts and counters are globals shared by the cases, so each case starts by clearing
    // them. Setting sADMBasic directly lets DefaultError show its alert without acquiring a suite.
    void SetUp() override {
        gAlerts.clear();
        gAcquired11 = gReleased11 = 0;
        sADMBasic = &gFakeBasic;
    }
    // Leaves no pointer to the fakes behind for tests that run later in the same program.
    void TearDown() override {
        sADMBasic = nullptr;
        sSPBasic = nullptr;
    }
};

TEST_P(ErrorTextTest, Shown) {
    const Case& c = GetParam();
    gList = c.list;
    Plugin::DefaultError(nullptr, c.code);
    EXPECT_EQ(gAlerts, c.shown) << c.what;
}

// The first two cases pin the border between the two ways of writing a code: 0x4000 is still the
// number 16384, while 0x4001 is read as the bytes 00 00 40 01, of which only 40 prints, as '@'.
// Negative codes stay decimal.
INSTANTIATE_TEST_SUITE_P(
    DefaultError, ErrorTextTest,
    ::testing::Values(Case{"0x4000 in decimal", kPairs, 0x4000, {"D 16384"}},
                      Case{"0x4001 as four characters, unprintable ones as '?'", kPairs, 0x4001, {"D ??@?"}},
                      Case{"a four-character code", kPairs, TX_FOURCC('E', 'R', 'R', '!'), {"D ERR!"}},
                      Case{"a negative code in decimal", kPairs, -108, {"A -108"}},
                      Case{"a listed four-character code", kPairs, kBadParameterErr, {"P PARM"}},
                      Case{"a code the list lacks takes its last template", kPairs, 12, {"D 12"}},
                      Case{"a template of 120 characters is shown as it stands",
                           {"PARM", std::string(118, 'y') + "%s"},
                           kBadParameterErr,
                           {std::string(118, 'y') + "%s"}},
                      Case{"only the first %s is filled; other % stay as they are",
                           {"PARM", "100 % %d %n %s %s"},
                           kBadParameterErr,
                           {"100 % %d %n PARM %s"}},
                      Case{"the filled text is cut to its buffer",
                           {"PARM", k117 + "%s"},
                           INT32_MIN,
                           {(k117 + "-2147483648").substr(0, 127)}},
                      Case{"an empty list shows nothing", {}, kBadParameterErr, {}},
                      Case{"a list that starts empty shows nothing", {""}, kBadParameterErr, {}},
                      Case{"a filtered code is never shown", kPairs, kSuiteNotFoundErr, {}},
                      Case{"the number 361 is filtered too", kPairs, 361, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// With sADMBasic null, the suite has to come through sSPBasic and be released once. The code is
// not in kPairs, so it takes the last template.
TEST(DefaultErrorSuite, BorrowsTheBasicDialogSuiteWhenTheSuitesAreGone) {
    gAlerts.clear();
    gAcquired11 = gReleased11 = 0;
    gList = kPairs;
    sADMBasic = nullptr;
    sSPBasic = &gFakeSP;
    Plugin::DefaultError(nullptr, kOutOfMemoryErr);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"D !MEM"});
    EXPECT_EQ(gAcquired11, 1);
    EXPECT_EQ(gReleased11, 1);
    EXPECT_EQ(sADMBasic, nullptr) << "given back after the alert";

    // Now neither route exists. The alerts are not cleared in between, so a size still at 1 proves
    // that the second call added none.
    sSPBasic = nullptr;
    Plugin::DefaultError(nullptr, kOutOfMemoryErr);
    EXPECT_EQ(gAlerts.size(), 1u) << "no way to show anything";
}

// Sixteen four-character codes plus the number 361 make the seventeen.
TEST(FilterError, SeventeenCodes) {
    const char* codes[] = {"FMT?", "RFSE", "AFTR", "VALD", "MOOT", "TRSH", "CHEK", "CHIT",
                           "TLTK", "pFls", "S!Fd", "!Acq", "dsRP", "skpE", "DONE", "STOP"};
    for (const char* c : codes) EXPECT_TRUE(Plugin::FilterError(TX_FOURCC(c[0], c[1], c[2], c[3]))) << c;
    EXPECT_TRUE(Plugin::FilterError(361));
    // Real failures must pass the filter, or DefaultError would hide them from the user.
    EXPECT_FALSE(Plugin::FilterError(kOutOfMemoryErr));
    EXPECT_FALSE(Plugin::FilterError(kCantHappenErr));
}

} // namespace
