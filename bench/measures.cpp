// What the figures' measures cost with many figures in the document: a panel edit of the last figure
// published to the page (its row measured and sent again, not the whole list), and the CSV of them
// all.
#include "bench_session.h"

#include "measure/figures.h"
#include "session/session.h"
#include "adm/dialog_manager.h"
#include "document/document.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <utility>

namespace {

using bench::Options;

// A started session with `figures` small quadrilaterals drawn by the tool and the palette shown.
void Prepare(host::Session& session, int64_t figures) {
    bench::Prepare(session);
    bench::DrawFigures(session, figures);
    session.execute("command Mesures");
    session.idle();
}

// A side of the last figure typed in the panel, then the idle step and its publication.
void BM_EditAFigureAndPublish(benchmark::State& state) {
    host::Session session(Options(true));
    Prepare(session, state.range(0));
    size_t bytes = 0;
    int id = session.subscribe([&](std::shared_ptr<const std::string>, uint64_t seq) {
        if (auto d = session.delta(seq)) bytes += d->patch.size();
    });
    int i = 0;
    for (auto _ : state) {
        const host::Outcome o =
            session.execute(i++ % 2 ? "item Tetrax 3 set \"0,3 cm\"" : "item Tetrax 3 set \"0,2 cm\"");
        if (!o.ok()) {
            std::fprintf(stderr, "bench: the edit failed: %s\n", o.text.c_str());
            std::abort();
        }
        session.idle();
    }
    session.unsubscribe(id);
    state.counters["octets/saisie"] = static_cast<double>(bytes) / static_cast<double>(std::max(i, 1));
    state.counters["figures"] = static_cast<double>(session.host().figures->rows().size());
    session.stop();
}
BENCHMARK(BM_EditAFigureAndPublish)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The CSV of every figure (« Exporter les mesures… » without the write).
void BM_MeasuresCsv(benchmark::State& state) {
    host::Session session(Options(false));
    Prepare(session, state.range(0));
    size_t size = 0;
    for (auto _ : state) size = session.host().figures->csv(host::LengthUnit::Cm).size();
    state.counters["octets"] = static_cast<double>(size);
    session.stop();
}
BENCHMARK(BM_MeasuresCsv)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
