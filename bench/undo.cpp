// What « Annuler » costs through the real plug-in: the rebuild of the state before the last step
// (plug-in shut down, models built anew, the compacted input log replayed into a fresh instance),
// after 1000 steps and after 10⁵ mouse moves. The history's memory is reported per step.
#include "bench_session.h"

#include "session/session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using bench::Options;
using bench::Prepare;
using bench::Run;

// One general figure (four clicks, a move before each) at the n-th place of a grid: one step.
void Figure(host::Session& session, int n) {
    int x = (n % 20) * 20, y = (n / 20 % 25) * 30;
    const int corners[4][2] = {{x, y}, {x + 100, y}, {x + 100, y + 80}, {x, y + 80}};
    for (const auto& c : corners) {
        std::string at = std::to_string(c[0]) + " " + std::to_string(c[1]);
        Run(session, "move " + at);
        Run(session, "click " + at);
    }
}

// The state is rebuilt at every « Annuler »; « Rétablir » (not timed) puts the step back for the next
// iteration, so every iteration undoes the same step over the same log.
void MeasureUndo(benchmark::State& state, host::Session& session) {
    for (auto _ : state) {
        if (!session.undo()) std::abort();
        state.PauseTiming();
        if (!session.redo()) std::abort();
        state.ResumeTiming();
    }
    const host::History& h = session.history();
    state.counters["steps"] = static_cast<double>(h.step_count());
    state.counters["log_lines"] = static_cast<double>(h.lines().size());
    state.counters["bytes_per_step"] = static_cast<double>(h.bytes()) / static_cast<double>(h.step_count());
    state.SetLabel("undo + rebuild");
}

// 1000 steps: 500 figures, each followed by a typed side length (the panel's side 1 field).
void BM_UndoAfter1000Steps(benchmark::State& state) {
    host::Session session(Options());
    Prepare(session);
    for (int i = 0; i < 500; ++i) {
        Figure(session, i);
        Run(session, "item Tetrax 3 set 3," + std::to_string(3 + i % 5));
    }
    if (session.history().step_count() != 1000) {
        std::fprintf(stderr, "bench: %zu steps, not 1000\n", session.history().step_count());
        std::abort();
    }
    MeasureUndo(state, session);
    session.stop();
}
BENCHMARK(BM_UndoAfter1000Steps)->Unit(benchmark::kMillisecond);

// 10⁵ mouse moves spread over 100 figures (a thousand moves while each corner is placed).
void BM_UndoAfter100000Moves(benchmark::State& state) {
    host::Session session(Options());
    Prepare(session);
    int moves = 0;
    for (int i = 0; i < 100; ++i) {
        int x = (i % 20) * 20, y = (i / 20) * 30;
        const int corners[4][2] = {{x, y}, {x + 100, y}, {x + 100, y + 80}, {x, y + 80}};
        for (const auto& c : corners) {
            for (int k = 0; k < 250; ++k, ++moves)
                Run(session, "move " + std::to_string(c[0] + k % 7) + " " + std::to_string(c[1] + k % 5));
            Run(session, "click " + std::to_string(c[0]) + " " + std::to_string(c[1]));
        }
    }
    if (moves != 100000) std::abort();
    MeasureUndo(state, session);
    state.counters["moves"] = moves;
    session.stop();
}
BENCHMARK(BM_UndoAfter100000Moves)->Unit(benchmark::kMillisecond);

} // namespace
