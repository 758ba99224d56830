// What a room costs among 10⁴ others on the host thread: the publication of one added with « Outil
// Pièce » (three clicks and Return), of one side typed again, of one deleted (goal: 1 ms each), and
// the whole of a side typed, its undo step included.
#include "bench_session.h"

#include "core/host.h"
#include "document/document.h"
#include "measure/rooms.h"
#include "session/session.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kRooms = 10000;

// A started session that publishes, « Outil Pièce » in hand, with `n` small L-shaped rooms on a grid.
void Prepare(host::Session& session, int n) {
    session.post("alert ok", {});
    session.start();
    bench::Run(session, "tool Outil Pièce");
    host::Document& doc = *session.host().document;
    for (int i = 0; i < n; ++i) {
        const double x = 20 + (i % 100) * 5.5, y = 20 + (i / 100) * 8.0;
        const host::rooms::Pt c[] = {{x, y}, {x + 4, y}, {x + 4, y + 2}, {x + 2, y + 2}, {x + 2, y + 4}, {x, y + 4}};
        host::rooms::make(doc, doc.layer_group(0), c, "Pièce " + std::to_string(i + 1));
    }
    session.idle();
}

// Each action runs outside the timing; what is timed is its publication: the idle step that brings
// the figures' list and the page's state up to date and builds the patch.
void BM_PublishARoomAdded(benchmark::State& state) {
    host::Session session(bench::Options(true));
    Prepare(session, kRooms);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int x = 30 + (i++ % 50) * 10;
        const std::string a = std::to_string(x), b = std::to_string(x + 5);
        for (const std::string& line : {"click " + a + " 700", "click " + b + " 700", "click " + b + " 705"})
            bench::Run(session, line);
        bench::Run(session, "key return");
        state.ResumeTiming();
        session.idle();
    }
    state.counters["objectif_us"] = 1000;
    session.stop();
}
BENCHMARK(BM_PublishARoomAdded)->Unit(benchmark::kMicrosecond);

// Side 2 of the last room, up, typed again: the closing side takes it up.
const char* SideLine(int i) { return i % 2 ? "room side 10000 2 3 cm" : "room side 10000 2 2 cm"; }

void BM_PublishARoomsSideTyped(benchmark::State& state) {
    host::Session session(bench::Options(true));
    Prepare(session, kRooms);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::Run(session, SideLine(i++));
        state.ResumeTiming();
        session.idle();
    }
    state.counters["objectif_us"] = 1000;
    session.stop();
}
BENCHMARK(BM_PublishARoomsSideTyped)->Unit(benchmark::kMicrosecond);

void BM_PublishARoomDeleted(benchmark::State& state) {
    host::Session session(bench::Options(true));
    Prepare(session, kRooms);
    host::Document& doc = *session.host().document;
    const host::rooms::Pt c[] = {{300, 700}, {310, 700}, {310, 710}};
    for (auto _ : state) {
        state.PauseTiming();
        host::rooms::make(doc, doc.layer_group(0), c, "Pièce");
        session.idle();
        bench::Run(session, "select 305 701");
        bench::Run(session, "key delete");
        state.ResumeTiming();
        session.idle();
    }
    state.counters["objectif_us"] = 1000;
    session.stop();
}
BENCHMARK(BM_PublishARoomDeleted)->Unit(benchmark::kMicrosecond);

// The whole of a side typed: the line (the edit, and the undo step it commits, whose check of the
// state goes through the whole document) and its publication. No goal: for comparison.
void BM_TypeARoomsSideWholeStep(benchmark::State& state) {
    host::Session session(bench::Options(true));
    Prepare(session, kRooms);
    int i = 0;
    for (auto _ : state) {
        bench::Run(session, SideLine(i++));
        session.idle();
    }
    session.stop();
}
BENCHMARK(BM_TypeARoomsSideWholeStep)->Unit(benchmark::kMicrosecond);

} // namespace
