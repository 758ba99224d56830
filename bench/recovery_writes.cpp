// What the recovery file's writes cost the host thread during a drag over a large document: a file of
// 10⁴ or 10⁵ figures opened (so that the undo history holds its SVG too), then a stream of drag lines
// of the direct selection tool, each moving an anchor, with the idle step after each, as the loop runs
// them. A stream of changes is written every ten quiet-periods (ten seconds); the largest gap between
// two host-thread steps is printed beside the 50 ms that a drag must never wait.
#include "bench_session.h"

#include "AIArt.h"
#include "document/document.h"
#include "export/svg.h"
#include "files/document_files.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// `figures` named groups of one closed quadrilateral each, on a grid over the artboard.
std::string FiguresSvg(int64_t figures) {
    host::Document doc;
    AIArtHandle layerGroup = nullptr;
    doc.first_art_of_layer(doc.layer_at(0), &layerGroup);
    for (int64_t i = 0; i < figures; ++i) {
        AIArtHandle group = nullptr, path = nullptr;
        doc.new_art(kGroupArt, kPlaceInsideOnTop, layerGroup, &group);
        doc.set_art_name(group, "Quadrilatère " + std::to_string(i + 1));
        doc.new_art(kPathArt, kPlaceInsideOnTop, group, &path);
        const float x = 10 + static_cast<float>(i % 300) * 1.9f, y = 10 + static_cast<float>(i / 300 % 400) * 2.0f;
        AIPathSegment s[4]{};
        const AIRealPoint corners[4] = {{x, y}, {x + 1.5f, y}, {x + 1.4f, y + 1.2f}, {x + 0.1f, y + 1.3f}};
        for (int k = 0; k < 4; ++k) s[k] = {corners[k], corners[k], corners[k], true};
        doc.set_segments(path, 0, 4, s);
        doc.set_closed(path, true);
    }
    return host::document_svg(doc);
}

void BM_DragDuringRecoveryWrites(benchmark::State& state) {
    const int64_t figures = state.range(0);
    const auto dragFor = std::chrono::seconds(state.range(1));
    fs::path dir = fs::temp_directory_path() / ("tetrax-bench-recovery-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Documents");
    fs::path file = dir / "Documents" / "plan.svg";
    std::ofstream(file, std::ios::binary) << FiguresSvg(figures);
    const auto fileBytes = fs::file_size(file);

    host::SessionOptions options = bench::Options();
    options.host.recoveryFolder = dir / "state";
    options.host.documentsFolder = dir / "Documents";
    double worst = 0, worstWriting = 0, steps = 0;
    int writes = 0;
    for (auto _ : state) {
        host::Session session(options);
        session.host().log.quiet = true;
        std::string message;
        if (!session.open_document(file, &message) ||
            session.host().document->art_count() < static_cast<size_t>(2 * figures)) {
            std::fprintf(stderr, "bench: the document of %lld figures did not open: %s\n",
                         static_cast<long long>(figures), message.c_str());
            std::abort();
        }
        // A two-point path whose end the direct selection tool then drags: every line moves it.
        bench::Prepare(session, {"tool \"Outil Plume\"", "click 100 100", "click 150 120",
                                 "tool \"Outil Sélection directe\"", "down 150 120"});
        session.idle();
        auto start = Clock::now(), last = start;
        for (int i = 0; Clock::now() - start < dragFor; ++i) {
            const uint64_t before = session.host().document->revision();
            bench::Run(session, "drag " + std::to_string(150 + i % 200) + " " + std::to_string(120 + i % 150));
            if (session.host().document->revision() == before) {
                std::fprintf(stderr, "bench: a drag line did not change the document\n");
                std::abort();
            }
            const uint64_t filesBefore = session.host().files->revision();
            session.idle();
            auto now = Clock::now();
            double gap = std::chrono::duration<double, std::milli>(now - last).count();
            worst = std::max(worst, gap);
            // The idle step that handed a recovery write over (the file's state moved within it).
            if (session.host().files->revision() != filesBefore) {
                ++writes;
                worstWriting = std::max(worstWriting, gap);
            }
            last = now;
            steps += 1;
        }
        state.PauseTiming();
        bench::Run(session, "up 300 300");
        session.stop();
        state.ResumeTiming();
    }
    state.counters["figures"] = static_cast<double>(figures);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["steps"] = steps;
    state.counters["writes"] = writes;
    state.counters["worst_write_step_ms"] = worstWriting;
    state.counters["worst_gap_ms"] = worst;
    std::printf("%lld figures (%.1f MB): largest gap between host-thread steps %.1f ms (%.1f ms at a step "
                "that handed a recovery write over, %d of them), goal 50 ms: %s\n",
                static_cast<long long>(figures), static_cast<double>(fileBytes) / 1e6, worst, worstWriting, writes,
                worst <= 50 ? "met" : "missed");
    fs::remove_all(dir);
}

// Figures, then seconds of dragging: 21 s sees the writes at ten and twenty seconds.
BENCHMARK(BM_DragDuringRecoveryWrites)
    ->Args({10000, 21})
    ->Args({100000, 21})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
