// Printing 32-bit reals the way they were meant: the shortest decimal that reads back as the same
// float, so 0.1f shows as 0.1 in JSON and SVG rather than 0.10000000149011612.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>

namespace host {

inline std::string float_text(float x) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

inline std::string double_text(double x) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

// The double whose shortest form is the float's shortest form (for nlohmann::json).
// from_chars rounds as strtod does, without its locale and at a fraction of its cost (a moving
// guide reads six of these per segment).
inline double tidy(float x) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

} // namespace host
