// What snapping costs: one query of the index at 10^5 segments (p99 over the run), the index kept up
// to date while a path is dragged, and the host thread's whole share of a move as the page sends it
// with snapping on, without a plan and with a plan of 10^5 segments on a locked layer.
#include "bench_session.h"

#include "AIArt.h"
#include "document/document.h"
#include "snap/snapper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A plan: `segments` / 4 closed rooms of random sizes over the artboard, each a path of four sides,
// in the current layer of doc.
void DrawPlan(host::Document& doc, int64_t segments) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> x(0, 560), y(0, 800), side(2, 40);
    for (int64_t i = 0; i < segments / 4; ++i) {
        const float h = x(random), v = y(random), w = side(random), t = side(random);
        AIPathSegment s[4];
        const AIRealPoint corners[4] = {{h, v}, {h + w, v}, {h + w, v + t}, {h, v + t}};
        for (int k = 0; k < 4; ++k) s[k] = {corners[k], corners[k], corners[k], 1};
        AIArtHandle art = nullptr;
        doc.new_art(kPathArt, kPlaceAboveAll, nullptr, &art);
        doc.set_segments(art, 0, 4, s);
        doc.set_closed(art, true);
    }
}

// The 99th percentile of the times, in microseconds.
double P99(std::vector<double>& times) {
    if (times.empty()) return 0;
    const size_t at = times.size() * 99 / 100;
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(at), times.end());
    return times[at];
}

void BM_SnapQuery(benchmark::State& state) {
    host::Document doc;
    DrawPlan(doc, state.range(0));
    host::Snapper snapper(doc);
    // The index built in one pass, as the first move after a document is opened (or a layer locked,
    // shown or hidden) has it.
    const auto built = Clock::now();
    snapper.segment_count();
    state.counters["construction_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - built).count();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0, 595), y(0, 842);
    std::vector<double> times;
    times.reserve(1 << 20);
    int found = 0;
    for (auto _ : state) {
        const AIRealPoint p{x(random), y(random)};
        const auto t0 = Clock::now();
        found += static_cast<bool>(snapper.find(p, 8));
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["p99_us"] = P99(times);
    state.counters["objectif_p99_us"] = 1000;
    state.counters["trouvés"] = static_cast<double>(found) / static_cast<double>(std::max<size_t>(times.size(), 1));
    state.counters["segments"] = static_cast<double>(snapper.segment_count());
}
BENCHMARK(BM_SnapQuery)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A path of the plan moved by a step before every query: the index takes the change, then answers.
void BM_SnapWhileEditing(benchmark::State& state) {
    host::Document doc;
    DrawPlan(doc, state.range(0));
    AIArtHandle moved = nullptr;
    doc.new_art(kPathArt, kPlaceAboveAll, nullptr, &moved);
    AIPathSegment s[2] = {{{100, 100}, {100, 100}, {100, 100}, 1}, {{200, 150}, {200, 150}, {200, 150}, 1}};
    doc.set_segments(moved, 0, 2, s);
    host::Snapper snapper(doc);
    snapper.segment_count();
    std::vector<double> times;
    times.reserve(1 << 20);
    int i = 0;
    for (auto _ : state) {
        const float d = (i++ % 2) ? 0.5f : -0.5f;
        const auto t0 = Clock::now();
        doc.transform(moved, {1, 0, 0, 1, d, d}, 0);
        benchmark::DoNotOptimize(snapper.find({150, 125}, 8));
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["p99_us"] = P99(times);
    state.counters["objectif_p99_us"] = 1000;
}
BENCHMARK(BM_SnapWhileEditing)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The host thread's share of a move from the page (the line snapped, the plug-in's tracking call, the
// idle step and the publication) during a construction, snapping on; range(0) segments of plan on a
// locked layer under the drawing (0: no plan).
void BM_SnappedMoveAndPublish(benchmark::State& state) {
    host::Session session(bench::Options(true));
    bench::Prepare(session, {});
    const int64_t segments = state.range(0);
    if (segments > 0) {
        bench::Run(session, "layer new");
        bench::Run(session, "layer 0 current");
        DrawPlan(*session.host().document, segments);
        bench::Run(session, "layer 0 lock");
        bench::Run(session, "layer 1 current");
    }
    if (!session.host().snapper->enabled()) bench::Run(session, "command Magnétisme");
    bench::Run(session, "click 100 700");
    bench::Run(session, "click 200 700");
    session.idle();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, 595), y(0, 842);
    char line[96];
    for (auto _ : state) {
        std::snprintf(line, sizeof line, "move %.2f %.2f", x(random), y(random));
        session.execute(line);
        session.idle();
    }
    state.counters["objectif_us"] = segments > 0 ? 60 : 30;
    state.counters["segments"] = static_cast<double>(session.host().snapper->segment_count());
    session.stop();
}
BENCHMARK(BM_SnappedMoveAndPublish)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
