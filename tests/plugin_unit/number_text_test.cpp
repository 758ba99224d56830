// NombreEnChaine: the French number text of the area and the dimension labels (rounding to the
// hundredth, decimal comma, truncated decimals) and its safety outside the drawing range.
#include "Utilitaires.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct Cas {
    float value;
    int decimals;
    const char* text;
};

class NombreEnChaineTest : public ::testing::TestWithParam<Cas> {};

TEST_P(NombreEnChaineTest, WritesFrenchTextAndItsLength) {
    const Cas& c = GetParam();
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    int8_t n = NombreEnChaine(c.value, static_cast<int8_t>(c.decimals), buffer);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(n, static_cast<int8_t>(std::strlen(c.text)));
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, NombreEnChaineTest,
    ::testing::Values(Cas{6.4516f, 2, "6,45"},                       // the area of a 72-point square
                      Cas{0.0f, 2, "0,00"},                          // trailing zeros are written
                      Cas{2.996f, 2, "3,00"},                        // half a hundredth is added, then decimals are cut
                      Cas{1234.5f, 2, "1234,50"}, Cas{7.8f, 0, "7"}, // no comma, and no rounding to the unit
                      Cas{0.994f, 2, "0,99"}, Cas{9.999f, 2, "10,00"}, // the carry reaches a new digit
                      Cas{100.0f, 0, "100"},                           // zeros inside the integer part
                      Cas{1000000.0f, 2, "1000000,00"}, Cas{3.0f, 1, "3,0"},
                      Cas{-3.5f, 2, "-3,50"},                    // negative values: a sign, then the absolute value
                      Cas{-0.0f, 2, "0,00"}, Cas{2.5f, -3, "2"}, // a negative count of decimals means none
                      Cas{std::numeric_limits<float>::quiet_NaN(), 2, "0,00"}));

// Whatever the value, the text fits in the 42 + decimals bytes the callers provide and the call ends.
TEST(NombreEnChaineSafety, HugeAndInfiniteValuesStayInsideTheBuffer) {
    const float valeurs[] = {
        FLT_MAX, -FLT_MAX,   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        1e20f,   16777217.0f};
    for (float v : valeurs) {
        for (int decimals : {0, 2, 5}) {
            char buffer[128];
            std::memset(buffer, 'X', sizeof buffer);
            const int taille = 42 + decimals;
            int8_t n = NombreEnChaine(v, static_cast<int8_t>(decimals), buffer);
            SCOPED_TRACE(testing::Message() << "value " << v << ", decimals " << decimals);
            ASSERT_GE(n, 1);
            ASSERT_LT(n, taille);
            EXPECT_EQ(buffer[n], 0);
            EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(n));
            for (int i = taille; i < static_cast<int>(sizeof buffer); ++i) ASSERT_EQ(buffer[i], 'X') << "byte " << i;

            // The text still reads as a number of the right size and sign.
            std::string texte(buffer);
            const bool negatif = v < 0;
            EXPECT_EQ(texte[0] == '-', negatif);
            size_t virgule = texte.find(',');
            size_t chiffres = (virgule == std::string::npos ? texte.size() : virgule) - (negatif ? 1 : 0);
            int attendus = static_cast<int>(std::floor(std::log10(std::fabs(std::isinf(v) ? FLT_MAX : v)))) + 1;
            EXPECT_EQ(static_cast<int>(chiffres), attendus) << texte;
        }
    }
}

} // namespace
