// The units and the French numbers that every text of the host is written with: the unit words a
// user types, the rounding and the comma, and the places that once wrote the same number each their
// own way (the survey's echo, a panel field, the calibration) agreeing with the measures.
#include "adm/number_text.h"
#include "core/units.h"
#include "measure/calibration.h"
#include "measure/measures.h"
#include "measure/survey.h"
#include "ADMItem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace host;

TEST(Units, WordsInAnyCaseAndTheirSpellings) {
    const struct {
        const char* word;
        std::optional<RealUnit> unit;
    } cases[] = {
        {"mm", RealUnit::Mm},  {"CM", RealUnit::Cm},    {"dm", RealUnit::Dm}, {"M", RealUnit::M},
        {"Km", RealUnit::Km},  {"in", RealUnit::In},    {"PO", RealUnit::In}, {"\"", RealUnit::In},
        {"ft", RealUnit::Ft},  {"pt", RealUnit::Pt},    {"", std::nullopt},   {"cm²", std::nullopt},
        {"mm ", std::nullopt}, {"pouce", std::nullopt}, {"µm", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unit_from_word(c.word), c.unit) << c.word;
    // One inch, whatever the word; a foot is twelve of them.
    EXPECT_EQ(points_per(RealUnit::In), 72);
    EXPECT_EQ(points_per(RealUnit::Ft), 864);
    EXPECT_DOUBLE_EQ(points_per(RealUnit::Km), points_per(RealUnit::M) * 1000);
    EXPECT_EQ(unit_name(RealUnit::In), "po");
    EXPECT_EQ(square_unit_name(RealUnit::Cm), "cm²");
}

TEST(Units, FrenchDecimalsRoundTheDecimalTheUserReads) {
    const struct {
        double value;
        int decimals;
        const char *fixed, *trimmed;
    } cases[] = {
        {1.005, 2, "1,01", "1,01"},
        {-1.005, 2, "-1,01", "-1,01"},
        {31.25, 1, "31,3", "31,3"},
        {0.25, 1, "0,3", "0,3"},
        {2.5, 0, "3", "3"},
        {-0.004, 2, "0,00", "0"},
        {2.5, 2, "2,50", "2,5"},
        {3, 1, "3,0", "3"},
        {1234567.25, 1, "1234567,3", "1234567,3"},
        {-0.04, 1, "0,0", "0"},
        {0, 3, "0,000", "0"},
        // Ten decimals, as a panel field may ask: the last digits stay.
        {12345.67890123449, 10, "12345,6789012345", "12345,6789012345"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(french_decimal(c.value, c.decimals), c.fixed) << c.value;
        EXPECT_EQ(french_trimmed(c.value, c.decimals), c.trimmed) << c.value;
    }
    const struct {
        double value;
        int digits;
        const char* text;
    } significant[] = {
        {48.6123, 6, "48,6123"}, {2.5, 6, "2,5"},        {0.125, 2, "0,13"},         {0.05, 2, "0,05"},
        {10000, 6, "10000"},     {999999.7, 6, "1e+06"}, {0.00001234, 2, "1,2e-05"}, {-0.0, 6, "0"},
    };
    for (const auto& c : significant) EXPECT_EQ(french_significant(c.value, c.digits), c.text) << c.value;

    // Into a buffer: cut to what fits, always terminated.
    char small[4];
    EXPECT_EQ(french_decimal(small, sizeof small, 12.345, 2), 3u);
    EXPECT_STREQ(small, "12,");
}

// The same number once came out differently depending on which part of the host wrote it.
TEST(Units, EveryPlaceWritesANumberAsTheMeasuresDo) {
    const double cm = points_per(RealUnit::Cm);
    EXPECT_EQ(length_text(1.005 * cm, LengthUnit::Cm), "1,01");

    // A panel field in centimetres (it wrote « 1,00 cm »).
    char field[32];
    format_item_number(field, sizeof field, 1.005 * cm, kADMCentimeterUnits, 2);
    EXPECT_STREQ(field, "1,01 cm");

    // The survey's echo of a typed length (it wrote « 31,2 mm »).
    double typed = 0;
    survey::Unit unit{};
    ASSERT_TRUE(survey::parse_length("31,25 mm", &typed, &unit));
    EXPECT_EQ(survey::format_length(typed, unit), "31,3 mm");
    EXPECT_EQ(length_text(31.25 * points_per(RealUnit::Mm), LengthUnit::Mm), "31,3");

    // The calibration's precision (it wrote « ± 0,2 % » for a line of 400 pixels, « 0,062 » for 1600).
    EXPECT_EQ(calibration::precision_text(400), "± 0,3 %");
    EXPECT_EQ(calibration::precision_text(1600), "± 0,063 %");

    // An inch typed in millimetres is the inch typed as such (it came out a hair short of 72 pt).
    std::string why;
    EXPECT_EQ(calibration::parse_length("25,4 mm", &why), 72.0);
    EXPECT_EQ(calibration::parse_length("1 in", &why), 72.0);
}

} // namespace
