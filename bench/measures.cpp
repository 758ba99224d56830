// What the figures' measures cost with many figures in the document: a panel edit of the last figure
// published to the page (its row measured and sent again, not the whole list), and the CSV of them
// all; the net area of a room with many cut-outs, a path of 10⁵ corners, the workbook of 10⁴ rooms.
#include "bench_session.h"

#include "measure/figures.h"
#include "measure/outline.h"
#include "measure/workbook.h"
#include "session/session.h"
#include "adm/dialog_manager.h"
#include "document/document.h"
#include "AIArt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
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

// The category of the last of range(0) rooms typed in its row, then the idle step and its
// publication: what one change among many rooms costs the host before the page draws it.
void BM_RoomCategoryAndPublish(benchmark::State& state) {
    host::Session session(Options(true));
    bench::Prepare(session);
    host::Document& doc = *session.host().document;
    const AIArtHandle layer = host::to_handle<AIArtHandle>(doc.layer_group(0));
    const int64_t n = state.range(0);
    for (int64_t i = 0; i < n; ++i) {
        AIArtHandle g = nullptr, p = nullptr;
        doc.new_art(kGroupArt, kPlaceInsideOnTop, layer, &g);
        doc.set_art_name(g, "Pièce " + std::to_string(i + 1));
        doc.set_note(g, "room", "1");
        doc.new_art(kPathArt, kPlaceInsideOnTop, g, &p);
        const float x = static_cast<float>(i % 100) * 5, y = static_cast<float>(i / 100) * 5;
        AIPathSegment s[4];
        int k = 0;
        for (auto [h, v] : {std::pair{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}})
            s[k++] = {{h, v}, {h, v}, {h, v}, true};
        doc.set_segments(p, 0, 4, s);
        doc.set_closed(p, true);
    }
    session.execute("command Mesures");
    session.idle();
    int i = 0;
    const std::string last = std::to_string(n);
    for (auto _ : state) {
        bench::Run(session, "figures category " + last + (i++ % 2 ? " Séjour" : " Chambre"));
        session.idle();
    }
    state.counters["pièces"] =
        static_cast<double>(session.host().figures->surfaces().rows(host::LengthUnit::Cm).size());
    session.stop();
}
BENCHMARK(BM_RoomCategoryAndPublish)->Arg(10000)->Unit(benchmark::kMillisecond);

// A polygon of `corners` corners about (cx, cy), radii in [r0, r1], never crossing itself.
host::Ring star(std::mt19937& rng, double cx, double cy, double r0, double r1, int corners) {
    std::uniform_real_distribution<double> radius(r0, r1);
    host::Ring r;
    for (int k = 0; k < corners; ++k) {
        const double a = 2 * std::numbers::pi * k / corners, d = radius(rng);
        r.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
    }
    return r;
}

// The net area of a room of 12 corners with range(0) cut-outs, overlapping, some across its edge.
void BM_NetAreaOfARoom(benchmark::State& state) {
    std::mt19937 rng(7);
    const host::Ring room = star(rng, 0, 0, 300, 400, 12);
    std::uniform_real_distribution<double> place(-380, 380);
    std::vector<host::Ring> cuts;
    for (int64_t i = 0; i < state.range(0); ++i) cuts.push_back(star(rng, place(rng), place(rng), 20, 60, 8));
    for (auto _ : state) benchmark::DoNotOptimize(host::covered_area(room, cuts));
    state.counters["objectif_us"] = 1000;
}
BENCHMARK(BM_NetAreaOfARoom)->Arg(50)->Unit(benchmark::kMicrosecond);

// A path of range(0) corners: measured, made a polygon, and (range(1)) a cut-out taken out of it.
void BM_PathOfManyCorners(benchmark::State& state) {
    std::vector<AIPathSegment> path;
    const int64_t n = state.range(0);
    for (int64_t k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
        const float r = k % 2 ? 1000.f : 990.f;
        const AIRealPoint p{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))};
        path.push_back({p, p, p, true});
    }
    const host::Ring cut = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (auto _ : state) {
        std::string why;
        benchmark::DoNotOptimize(host::measure_outline(path, 1, &why));
        const host::Ring ring = host::flatten(path, 0.01);
        if (state.range(1)) benchmark::DoNotOptimize(host::covered_area(ring, std::span(&cut, 1)));
    }
}
BENCHMARK(BM_PathOfManyCorners)->Args({100000, 0})->Args({10000, 1})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// The workbook of range(0) rooms of four categories.
void BM_MeasuresXlsx(benchmark::State& state) {
    std::vector<host::MeasureLine> lines;
    const char* categories[] = {"Séjour", "Chambre", "Sanitaire", ""};
    for (int64_t i = 0; i < state.range(0); ++i)
        lines.push_back({"Pièce",
                         "Pièce " + std::to_string(i + 1),
                         categories[i % 4],
                         "Calque 1",
                         1e5 + static_cast<double>(i),
                         9e4,
                         1300,
                         3e5,
                         {400, 250, 400, 250}});
    size_t size = 0;
    for (auto _ : state) {
        std::string error;
        size = host::measures_xlsx(lines, host::LengthUnit::M, &error).size();
        if (!size) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
    }
    state.counters["octets"] = static_cast<double>(size);
    state.counters["objectif_ms"] = 1000;
}
BENCHMARK(BM_MeasuresXlsx)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
