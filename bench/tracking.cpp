// What a mouse move costs through the real plug-in (libtetrax.so loaded by the host, PluginMain and
// back): one cursor-tracking call during a construction, and one annotation pass over a figure.
#include "bench_session.h"

#include "adm/dialog_manager.h"
#include "annotate/annotators.h"
#include "session/session.h"
#include "document/document.h"
#include "tools/tools.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <algorithm>
#include <utility>

namespace {

using bench::Options;
using bench::Prepare;

// The cursor wanders over a small square so that every call moves the vertex.
AIRealPoint Wander(int i) {
    return AIRealPoint{static_cast<float>(20 + i % 61), static_cast<float>(60 + (i / 61) % 41)};
}

void BM_TrackGeneralFigureD(benchmark::State& state) {
    host::Session session(Options());
    Prepare(session, {"click 0 0", "click 100 0", "click 100 50"});
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(session.host().tools->mouse(host::ToolPalette::Mouse::Move, Wander(i++), 0));
    state.counters["objectif_us"] = 2;
    session.stop();
}
BENCHMARK(BM_TrackGeneralFigureD);

// The square rebuilds C and D and rewrites the whole guide at every move: the heaviest case.
void BM_TrackSquareB(benchmark::State& state) {
    host::Session session(Options());
    Prepare(session, {"click 0 0", "menu Tetrax 0"});
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(session.host().tools->mouse(host::ToolPalette::Mouse::Move, Wander(i++), 0));
    session.stop();
}
BENCHMARK(BM_TrackSquareB);

// The host thread's whole share of a tracking move as the page sends it: the line, the plug-in's
// tracking call, the idle step (redraw, annotations) and the publication of its patch, with
// range(0) finished figures in the document. Counters: bytes of patch sent per move.
void BM_MoveAndPublish(benchmark::State& state) {
    host::Session session(Options(true));
    Prepare(session, {});
    const int64_t figures = state.range(0);
    bench::DrawFigures(session, figures);
    char line[96];
    session.execute("click 100 700");
    session.execute("click 200 700");
    session.execute("click 200 750");
    session.idle();
    size_t bytes = 0, publications = 0;
    int id = session.subscribe([&](std::shared_ptr<const std::string>, uint64_t seq) {
        if (auto d = session.delta(seq)) bytes += d->patch.size();
        ++publications;
    });
    int i = 0;
    for (auto _ : state) {
        AIRealPoint p = Wander(i++);
        std::snprintf(line, sizeof line, "move %.2f %.2f", p.h, p.v + 680);
        session.execute(line);
        session.idle();
    }
    session.unsubscribe(id);
    state.counters["octets/mouvement"] = static_cast<double>(bytes) / static_cast<double>(std::max(i, 1));
    state.counters["publications"] = static_cast<double>(publications);
    state.counters["art"] = static_cast<double>(session.host().document->art_count());
    state.counters["objectif_us"] = figures >= 10000 ? 40 : 30;
    state.counters["objectif_octets"] = 1024;
    session.stop();
}
BENCHMARK(BM_MoveAndPublish)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A finished figure with immediate redraw: the diagonal line and five labels.
void BM_AnnotationPass(benchmark::State& state) {
    host::Session session(Options());
    Prepare(session, {"click 0 0", "click 100 0", "click 100 50", "click 0 50", "move 300 300"});
    session.host().annotators->draw();
    int labels = 0, lines = 0;
    for (const host::DrawCommand& c : session.host().annotators->last()) {
        labels += c.op == host::DrawCommand::Op::TextInRect;
        lines += c.op == host::DrawCommand::Op::Line;
    }
    if (labels != 5 || lines != 1) {
        std::fprintf(stderr, "bench: the pass drew %d labels and %d lines, not 5 and 1\n", labels, lines);
        std::abort();
    }
    for (auto _ : state) session.host().annotators->draw();
    session.stop();
}
BENCHMARK(BM_AnnotationPass);

} // namespace
