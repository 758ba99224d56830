// What the figures' measures cost with many figures in the document: a panel edit of the last figure
// published to the page (its row measured and sent again, not the whole list), and the CSV of them
// all.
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

// A started session, publishing when asked, with `figures` small quadrilaterals drawn by the tool.
void Prepare(host::Session& session, int64_t figures) {
    session.post("alert ok", {});
    session.start();
    session.execute("tool \"Outil Tetrax\"");
    host::DialogManager& adm = *session.host().adm;
    if (host::AdmDialog* panel = adm.dialog(adm.find("Tetrax")); panel && !panel->visible)
        session.execute("click 5 5 option");
    char line[64];
    for (int64_t i = 0; i < figures; ++i) {
        const int x = 20 + static_cast<int>(i % 50) * 10, y = 20 + static_cast<int>((i / 50) % 70) * 10;
        for (auto [dx, dy] : {std::pair{0, 0}, {6, 0}, {6, 5}, {0, 5}}) {
            std::snprintf(line, sizeof line, "click %d %d", x + dx, y + dy);
            session.execute(line);
        }
    }
    session.execute("command Mesures");
    session.idle();
}

host::SessionOptions Options(bool publish) {
    host::SessionOptions options;
    options.pluginDir = TETRAX_PLUGIN_DIR;
    options.publish = publish;
    options.host.workspace = false;
    return options;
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
