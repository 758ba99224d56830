// Golden files: the text form of display lists, the comparison, the .actual file and the update switch.
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tetrax_test {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Display lists become plain text, one line per command, which is then compared byte for byte with
// a stored file under tests/golden. DisplayText builds the text and ExpectGolden compares it, or
// stores it when the update switch is on. A mismatch leaves the new output beside the golden file,
// and a later match or update removes it.
std::string numbers(const json& a) {
    std::string out;
    for (const json& v : a) {
        if (!out.empty()) out += ' ';
        out += v.dump();
    }
    return out;
}

std::string read_file(const fs::path& p) {
    // Binary mode here and in write_file keeps line endings untouched, so the comparison sees the
    // exact bytes.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

std::string DisplayText(const json& list) {
    std::string out;
    for (const json& c : list) {
        const std::string op = c.value("op", "?");
        std::string line = op;
        if (c.contains("id")) line += " " + c["id"].dump();
        if (c.contains("from")) line += " " + numbers(c["from"]) + " -> " + numbers(c["to"]);
        if (c.contains("rect")) line += " " + numbers(c["rect"]);
        if (c.contains("at")) line += " at " + numbers(c["at"]);
        if (c.contains("rgb")) line += " " + numbers(c["rgb"]);
        if (c.contains("code")) line += " " + c["code"].dump();
        if (c.contains("width")) line += " " + c["width"].dump();
        if (c.contains("h")) line += " h" + c["h"].dump() + " v" + c["v"].dump();
        if (c.contains("text")) line += " " + c["text"].dump();
        out += line + "\n";
    }
    return out;
}

void ExpectGolden(const std::string& name, const std::string& text) {
    const fs::path expected = fs::path(TETRAX_SOURCE_DIR) / "tests" / "golden" / name;
    const fs::path actual = expected.string() + ".actual";
    // Only the exact value "1" updates; the test then passes without any comparison.
    if (const char* update = std::getenv("TETRAX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        write_file(expected, text);
        fs::remove(actual);
        return;
    }
    if (!fs::exists(expected)) {
        write_file(actual, text);
        ADD_FAILURE() << "no golden file " << expected << "; the output is in " << actual
                      << " (TETRAX_UPDATE_GOLDEN=1 writes it)";
        return;
    }
    if (read_file(expected) == text) {
        fs::remove(actual);
        return;
    }
    write_file(actual, text);
    ADD_FAILURE() << "the output differs from " << expected << ": see " << actual
                  << " (TETRAX_UPDATE_GOLDEN=1 takes it as the new golden file)";
}

} // namespace tetrax_test
