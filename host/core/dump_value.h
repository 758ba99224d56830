// One value of the dump as the field tables give it (an item's fields, a display command's, a path
// segment's): the dump makes JSON of it, and the publisher compares it with the value it last sent
// and writes it straight into a patch's text, without a JSON tree in between.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace host {

struct DumpValue {
    enum class Kind : uint8_t { Null, Bool, Int, Real, Text, MacRoman, Ints, Reals };
    static constexpr size_t kMax = 6; // the longest array a table gives (a placement matrix)

    Kind kind = Kind::Null;
    uint8_t count = 0; // Ints, Reals
    bool flag = false;
    union {
        int64_t ints[kMax] = {}; // Int is ints[0]
        double reals[kMax];      // Real is reals[0]
    };
    std::string_view text; // Text (UTF-8) or MacRoman: the model's bytes, read before it changes

    static DumpValue null() { return {}; }
    static DumpValue boolean(bool b);
    static DumpValue integer(int64_t i);
    static DumpValue real(double r);
    static DumpValue utf8(std::string_view s);
    static DumpValue mac_roman(std::string_view s);
    static DumpValue integers(std::initializer_list<int64_t> values);
    static DumpValue numbers(std::initializer_list<double> values);
};

// The same value as the dump's JSON compares it (one kind per field, so kinds never mix).
bool operator==(const DumpValue& a, const DumpValue& b);

nlohmann::json to_json(const DumpValue& v);

// JSON text exactly as nlohmann::json::dump(-1, ' ', false, replace) writes the same value, so a
// patch and the dump never spell a number or a text differently.
void append_json(std::string& out, const DumpValue& v);
void append_json_string(std::string& out, std::string_view utf8);
void append_json_real(std::string& out, double r);
void append_json_integer(std::string& out, int64_t i);
// The JSON text of any value (the rare whole member or new element), appended.
void append_json(std::string& out, const nlohmann::json& v);
// node = to_json(v), in the storage node already has when it can (a text's, an array's).
void assign_json(nlohmann::json& node, const DumpValue& v);

// A value that keeps its own copy of its text: what the publisher last sent. Assigning reuses the
// text's capacity, so a field that changes at every move costs no allocation once it has grown.
class StoredValue {
public:
    bool operator==(const DumpValue& v) const;
    void assign(const DumpValue& v);

private:
    DumpValue value_;
    std::string text_;
};

} // namespace host
