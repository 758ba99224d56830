// How faithfully SVG files of other programs are read: each file of bench/svg_cases and of two icon
// themes is read into a document and written again, then both the original and what we wrote are
// rasterised by rsvg-convert (Debian librsvg2-bin), the reference reader, and compared. The figure
// is the share of files whose shapes lie within 0,5 px of the reference's.
//
// The document holds outlines, not paint: a sheet put into the original first turns every shape into
// a thin black outline for both readers (no fill, dash, opacity, round join or cap), so that what is
// compared is geometry — where the outlines lie — not how they are painted. What the document cannot
// hold (text, clips, masks, markers) still counts against us.
#include "document/document.h"
#include "export/svg.h"
#include "files/svg_reader.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kZoom = 8;        // device pixels per CSS pixel
constexpr double kTolerance = 0.5; // CSS pixels
constexpr const char* kSheet =
    "<style xmlns='http://www.w3.org/2000/svg'>* { fill: none !important; stroke: #000 !important;"
    " stroke-width: 0.25px !important; stroke-opacity: 1 !important; stroke-dasharray: none !important;"
    " stroke-linejoin: miter !important; stroke-linecap: butt !important;"
    " opacity: 1 !important; }</style>";

// The file with the sheet first in its root element; empty when it has no root with content.
std::string outlined(const std::string& text) {
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        if (i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]))) break;
        if (text.compare(i, 4, "<!--") == 0) i = text.find("-->", i);
        else if (text.compare(i, 9, "<!DOCTYPE") == 0 && text.find('[', i) < text.find('>', i)) i = text.find("]>", i);
        else ++i;
        if (i == std::string::npos) return {};
    }
    if (i == std::string::npos) return {};
    char quote = 0;
    for (; i < text.size(); ++i) {
        if (quote) quote = text[i] == quote ? 0 : quote;
        else if (text[i] == '"' || text[i] == '\'') quote = text[i];
        else if (text[i] == '>') break;
    }
    if (i >= text.size() || text[i - 1] == '/') return {};
    return text.substr(0, i + 1) + kSheet + text.substr(i + 1);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// rsvg-convert with its arguments as given, no shell; the language French, as the reader's switch.
bool rasterise(const fs::path& svg, const fs::path& png) {
    std::string zoom = std::to_string(kZoom);
    const char* argv[] = {"rsvg-convert", "-z", zoom.c_str(), "-o", png.c_str(), svg.c_str(), nullptr};
    std::vector<std::string> env = {"LANG=fr_FR.UTF-8", "LANGUAGE=fr", "LC_ALL=fr_FR.UTF-8"};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("LANG") && !std::string_view(*e).starts_with("LC_")) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "rsvg-convert", &actions, nullptr, const_cast<char* const*>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> on;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[static_cast<size_t>(y) * w + x]; }
};

bool load_mask(const fs::path& png, Mask* m) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(s);
        m->w = cairo_image_surface_get_width(s);
        m->h = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        m->on.assign(static_cast<size_t>(m->w) * m->h, 0);
        for (int y = 0; y < m->h; ++y)
            for (int x = 0; x < m->w; ++x) {
                uint32_t px = 0;
                std::memcpy(&px, data + static_cast<size_t>(y) * stride + 4 * x, 4);
                m->on[static_cast<size_t>(y) * m->w + x] = (px >> 24) >= 48;
            }
    }
    cairo_surface_destroy(s);
    return ok;
}

// The distance from each pixel to the nearest inked pixel: two passes of a chamfer, close enough
// to the true distance for a tolerance of a few pixels.
std::vector<float> ink_distance(const Mask& m) {
    const float kFar = 1e9f;
    std::vector<float> d(m.on.size(), kFar);
    for (size_t i = 0; i < m.on.size(); ++i)
        if (m.on[i]) d[i] = 0;
    auto relax = [&](int x, int y, int dx, int dy, float cost) {
        int u = x + dx, v = y + dy;
        if (u < 0 || v < 0 || u >= m.w || v >= m.h) return;
        float& here = d[static_cast<size_t>(y) * m.w + x];
        here = std::min(here, d[static_cast<size_t>(v) * m.w + u] + cost);
    };
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            relax(x, y, -1, 0, 1), relax(x, y, 0, -1, 1), relax(x, y, -1, -1, 1.4142f), relax(x, y, 1, -1, 1.4142f);
        }
    for (int y = m.h - 1; y >= 0; --y)
        for (int x = m.w - 1; x >= 0; --x) {
            relax(x, y, 1, 0, 1), relax(x, y, 0, 1, 1), relax(x, y, 1, 1, 1.4142f), relax(x, y, -1, 1, 1.4142f);
        }
    return d;
}

// The largest distance, in CSS pixels, from ink of either raster to the nearest ink of the other
// (both ways: nothing missing, nothing added); a large number for sizes that differ.
double worst_gap(const Mask& a, const Mask& b) {
    if (a.w != b.w || a.h != b.h) return 1e9;
    std::vector<float> da = ink_distance(a), db = ink_distance(b);
    double worst = 0;
    for (size_t i = 0; i < a.on.size(); ++i) {
        if (a.on[i]) worst = std::max<double>(worst, db[i]);
        if (b.on[i]) worst = std::max<double>(worst, da[i]);
    }
    // Antialiasing puts the ink of the same line a device pixel either way.
    return std::max(0.0, worst - 1) / kZoom;
}

struct Result {
    std::string name;
    bool written = false; // one of bench/svg_cases
    double gap;           // CSS pixels; negative when the reference cannot draw the file
    std::string note;
};

// The written cases, and the icon themes' files: every one of one theme, one in seven of the other,
// larger one. Links are left out, not to count one file twice.
std::vector<fs::path> cases() {
    struct Corpus {
        const char* dir;
        size_t stride;
    };
    const Corpus corpora[] = {{TETRAX_SOURCE_DIR "/bench/svg_cases", 1},
                              {"/usr/share/icons/Adwaita/scalable", 1},
                              {"/usr/share/icons/breeze", 7}};
    std::vector<fs::path> files;
    for (const Corpus& c : corpora) {
        std::error_code ec;
        if (!fs::is_directory(c.dir, ec)) continue;
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(c.dir, ec))
            if (!e.is_symlink() && e.is_regular_file() && e.path().extension() == ".svg") found.push_back(e.path());
        std::sort(found.begin(), found.end());
        for (size_t k = 0; k < found.size(); k += c.stride) files.push_back(found[k]);
    }
    return files;
}

std::vector<Result> measure(const fs::path& work) {
    std::vector<Result> results;
    for (const fs::path& file : cases()) {
        Result r;
        r.written = file.string().starts_with(TETRAX_SOURCE_DIR);
        r.name = r.written ? file.filename().string() : file.string();
        Mask ref, ours;
        std::string text = outlined(slurp(file));
        std::ofstream(work / "ref.svg", std::ios::binary) << text;
        if (text.empty() || !rasterise(work / "ref.svg", work / "ref.png") || !load_mask(work / "ref.png", &ref)) {
            r.gap = -1;
            results.push_back(r);
            continue;
        }
        host::SvgImport in;
        std::string error;
        if (!host::read_svg(text, file.filename().string(), &in, &error)) {
            r.gap = 1e9;
            r.note = error;
        } else {
            std::ofstream(work / "ours.svg", std::ios::binary) << host::document_svg(in.document);
            if (!rasterise(work / "ours.svg", work / "ours.png") || !load_mask(work / "ours.png", &ours)) r.gap = 1e9;
            else r.gap = worst_gap(ref, ours);
            r.note = in.summary();
            // TETRAX_SVG_KEEP=folder keeps what was compared for the files outside the tolerance.
            if (const char* keep = std::getenv("TETRAX_SVG_KEEP"); keep && r.gap > kTolerance) {
                std::string stem = r.name;
                std::replace(stem.begin(), stem.end(), '/', '_');
                std::error_code ec;
                for (const char* f : {"ref.svg", "ref.png", "ours.png", "ours.svg"})
                    fs::copy_file(work / f, fs::path(keep) / (stem + "." + f), fs::copy_options::overwrite_existing,
                                  ec);
            }
        }
        results.push_back(r);
    }
    return results;
}

void BM_SvgFidelity(benchmark::State& state) {
    char tmpl[] = "/tmp/tetrax-svg-fidelity-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::path work = tmpl;

    std::vector<Result> results;
    for (auto _ : state) results = measure(work);
    fs::remove_all(work);
    int drawn = 0, within = 0, ownCases = 0, ownWithin = 0;
    for (const Result& r : results) {
        if (r.gap < 0) continue;
        bool own = r.written;
        ++drawn;
        ownCases += own;
        if (r.gap <= kTolerance) {
            ++within;
            ownWithin += own;
        } else {
            std::printf("  %-60s %8.2f px  %s\n", r.name.c_str(), std::min(r.gap, 9999.0), r.note.c_str());
        }
    }
    if (!drawn) {
        state.SkipWithError("the reference drew nothing: is rsvg-convert (librsvg2-bin) installed?");
        return;
    }
    double share = 100.0 * within / drawn;
    std::printf("SVG: %d of %d files within %.1f px of the reference (%.1f %%); written cases %d of %d\n", within,
                drawn, kTolerance, share, ownWithin, ownCases);
    state.counters["files"] = drawn;
    state.counters["within_pct"] = share;
    state.counters["cases_within"] = ownWithin;
    state.counters["cases"] = ownCases;
}

} // namespace

BENCHMARK(BM_SvgFidelity)->Iterations(1)->Unit(benchmark::kSecond);
