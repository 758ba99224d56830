// The patch's text is written without the JSON library: each value must read exactly as the dump
// writes it, or a tab's state and the dump would part at the first number or text that differs.
#include "core/dump_value.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using host::DumpValue;
using json = nlohmann::json;

std::string Text(const DumpValue& v) {
    std::string out = "x"; // appended to, not replaced
    host::append_json(out, v);
    return out.substr(1);
}

std::string Dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(DumpValue, WritesWhatTheDumpWrites) {
    const std::vector<DumpValue> cases = {
        DumpValue::null(),
        DumpValue::boolean(true),
        DumpValue::boolean(false),
        DumpValue::integer(0),
        DumpValue::integer(-42),
        DumpValue::integer(std::numeric_limits<int64_t>::min()),
        // Whole numbers keep ".0"; tiny and huge ones switch to an exponent where the library does.
        DumpValue::real(50),
        DumpValue::real(-0.0),
        DumpValue::real(0.1),
        DumpValue::real(130.38404846191406),
        DumpValue::real(static_cast<float>(4.6)),
        DumpValue::real(1e-5),
        DumpValue::real(0.0001),
        DumpValue::real(1e15),
        DumpValue::real(1e16),
        DumpValue::real(1e300),
        DumpValue::real(-2.5e-300),
        DumpValue::real(std::numeric_limits<double>::denorm_min()),
        DumpValue::real(NAN),
        DumpValue::real(INFINITY),
        DumpValue::utf8(""),
        DumpValue::utf8("4,60 cm"),
        DumpValue::utf8("126°"),
        DumpValue::utf8("« Plan 2 »"),
        DumpValue::utf8("a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f"),
        DumpValue::utf8("😀 et \xe2\x82\xac"),
        // Broken UTF-8 (a lone continuation, a cut sequence, an overlong form, a surrogate).
        DumpValue::utf8("a\x80z"),
        DumpValue::utf8("\xe2\x82"),
        DumpValue::utf8("\xc0\xaf"),
        DumpValue::utf8("\xed\xa0\x80"),
        DumpValue::utf8("\xf4\x90\x80\x80"),
        DumpValue::integers({}),
        DumpValue::integers({1, -2, 3, 4}),
        DumpValue::numbers({70, 740.5, -0.25}),
    };
    for (const DumpValue& v : cases) {
        SCOPED_TRACE(Dumped(host::to_json(v)));
        EXPECT_EQ(Text(v), Dumped(host::to_json(v)));
    }
}

TEST(DumpValue, MacRomanTextIsWrittenAsItsUtf8) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const DumpValue v = DumpValue::mac_roman(all);
    const json j = host::to_json(v);
    EXPECT_EQ(Text(v), Dumped(j));
    json node = "older text, longer than the small size";
    host::assign_json(node, v);
    EXPECT_EQ(node, j);
}

TEST(DumpValue, AStoredValueKeepsItsOwnText) {
    std::string text = "1,76 cm";
    host::StoredValue stored;
    stored.assign(DumpValue::utf8(text));
    EXPECT_TRUE(stored == DumpValue::utf8("1,76 cm"));
    text = "9,99 cm"; // the model's text changes under it
    EXPECT_TRUE(stored == DumpValue::utf8("1,76 cm"));
    EXPECT_FALSE(stored == DumpValue::utf8(text));
    EXPECT_FALSE(stored == DumpValue::mac_roman("1,76 cm")); // another kind of value
    stored.assign(DumpValue::integers({1, 2}));
    EXPECT_TRUE(stored == DumpValue::integers({1, 2}));
    EXPECT_FALSE(stored == DumpValue::integers({1, 2, 3}));
}

} // namespace
