// Mac Roman, the single-byte platform encoding of the interface, to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string macroman_to_utf8(std::string_view macRoman);
// The same, appended to out (whose capacity is reused).
void append_macroman_as_utf8(std::string& out, std::string_view macRoman);
// Characters with no Mac Roman form become '?'; a few letters drawn like one it has take its byte (Δ: ∆).
std::string utf8_to_macroman(std::string_view utf8);
// One code point of Mac Roman byte b.
char32_t macroman_code_point(unsigned char b);

} // namespace host
