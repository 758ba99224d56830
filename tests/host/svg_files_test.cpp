// SVG files that other programs wrote, from an icon theme that Debian packages (adwaita-icon-theme,
// in the launcher's test packages): each opens without an error, says what it left out, and what was
// read saves and reads back to the same bytes. Skipped when the theme is not installed.
#include "export/svg.h"
#include "files/file_io.h"
#include "files/svg_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <vector>

using namespace host;
namespace fs = std::filesystem;

TEST(SvgFiles, IconThemeFilesOpenAndSaveAgain) {
    const fs::path theme = "/usr/share/icons/Adwaita";
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(theme, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".svg" && it->is_regular_file()) files.push_back(it->path());
    if (files.size() < 50) GTEST_SKIP() << "fewer than 50 SVG files under " << theme << " (adwaita-icon-theme)";
    std::sort(files.begin(), files.end());
    int withSkips = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        std::string text;
        ASSERT_TRUE(read_file(f, &text));
        SvgImport in;
        std::string error;
        ASSERT_TRUE(read_svg(text, f.filename().string(), &in, &error)) << error;
        EXPECT_GT(in.document.layer_count(), 0);
        if (in.skipped_total()) {
            ++withSkips;
            std::cout << f.lexically_relative(theme).string() << " : " << in.summary() << '\n';
        }
        std::string saved = document_svg(in.document);
        SvgImport again;
        ASSERT_TRUE(read_svg(saved, "again.svg", &again, &error)) << error;
        EXPECT_EQ(document_svg(again.document), saved);
    }
    std::cout << files.size() << " fichiers lus, " << withSkips << " avec des éléments non importés\n";
}
