// Golden files: a whole result (a display list, say) as readable text, compared with the file kept in
// tests/golden/. When they differ, the actual text is left beside the expected one as NAME.actual;
// TETRAX_UPDATE_GOLDEN=1 in the environment writes the expected files instead, on purpose.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tetrax_test {

// A display list (its JSON form, as the dump gives it) one command a line:
//   line 20 75 -> 72 75 | fillRect 35 101 95 120 | textInRect 170 47 206 57 h1 v1 "0°" | icon 1032 at 2 11
std::string DisplayText(const nlohmann::json& list);

// Compares text with tests/golden/NAME; a test failure that names both files when they differ.
void ExpectGolden(const std::string& name, const std::string& text);

} // namespace tetrax_test
