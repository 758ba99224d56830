// UTF-8 at the edges: texts that come from outside (files and file names, script lines, what
// plug-ins write) are checked and repaired here before the dump, the log or the page sees them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_utf8(std::string_view s);

// s with each ill-formed sequence (its longest valid-looking start, or one byte) replaced by U+FFFD;
// withBytes: the U+FFFD followed by the bytes it stands for in hexadecimal ("plan\xE9" gives
// "plan�E9"), which tells apart two texts that would be repaired alike.
std::string repair_utf8(std::string_view s, bool withBytes = false);

// s repaired, control characters written as \t, \n, \r, \xNN (C0 and DEL) or \u00NN (C1), and cut
// to at most maxChars characters with "…" at the end: safe to quote in a warning on a terminal.
std::string printable(std::string_view s, size_t maxChars = std::string_view::npos);

} // namespace host
