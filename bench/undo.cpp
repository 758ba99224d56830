// What « Annuler » and « Rétablir » cost through the real plug-in, after 10³, 10⁴ and 10⁵ steps of
// mixed kinds (figures drawn with « Outil Tetrax », sides typed in the panel, rectangles of a host
// tool, layers), each figure beside its goal: one undo or redo within 20 ms whatever the length, the
// history's memory within 400 bytes a step, the recovery file's history write within 20 ms. And
// after 10⁵ mouse moves spread over 100 figures.
#include "bench_session.h"

#include "session/session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using bench::Options;
using bench::Prepare;
using bench::Run;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One general figure (four clicks, a move before each) at the n-th place of a grid: one step.
void Figure(host::Session& session, int n) {
    int x = 40 + (n % 20) * 20, y = 40 + (n / 20 % 25) * 30;
    const int corners[4][2] = {{x, y}, {x + 100, y}, {x + 100, y + 80}, {x, y + 80}};
    for (const auto& c : corners) {
        std::string at = std::to_string(c[0]) + " " + std::to_string(c[1]);
        Run(session, "move " + at);
        Run(session, "click " + at);
    }
}

// The n-th step of the mix, ten kinds in turn: five figures, two sides typed (the last figure's side
// 1), two rectangles drawn with the host's tool, one layer made or renamed.
void MixedStep(host::Session& session, int n) {
    switch (n % 10) {
    case 1:
    case 5: Run(session, "item Tetrax 3 set 3," + std::to_string(1 + n % 9)); break;
    case 3:
    case 7: {
        const int x = 60 + (n % 37) * 12, y = 60 + (n % 53) * 12;
        Run(session, "tool Outil Rectangle");
        Run(session, "down " + std::to_string(x) + " " + std::to_string(y));
        Run(session, "up " + std::to_string(x + 30) + " " + std::to_string(y + 20));
        Run(session, "tool Outil Tetrax");
        break;
    }
    case 9: Run(session, n % 20 == 9 ? "layer new" : "layer 0 rename Plan " + std::to_string(n)); break;
    default: Figure(session, n); break;
    }
}

struct Figures {
    double worst = 0, total = 0;
    int count = 0;
    void add(double ms) {
        worst = std::max(worst, ms);
        total += ms;
        ++count;
    }
    double mean() const { return count ? total / count : 0; }
};

void Report(const char* what, double figure, double goal, const char* unit) {
    std::printf("  %-40s %10.2f %-4s (but : ≤ %g %s)%s\n", what, figure, unit, goal, unit,
                figure <= goal ? "" : "  DÉPASSÉ");
}

// `steps` steps of the mix, then runs of undos and redos from the end, each timed on its own, and the
// recovery file's history write (the copy on the host thread, its text on the writer's).
void BM_UndoAfterMixedSteps(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    host::Session session(Options());
    const Clock::time_point setUp = Clock::now();
    Prepare(session);
    for (int i = 0; i < steps; ++i) MixedStep(session, i);
    const double setUpMs = ms_since(setUp);
    if (session.history().step_count() != static_cast<size_t>(steps)) {
        std::fprintf(stderr, "bench: %zu steps, not %d\n", session.history().step_count(), steps);
        std::abort();
    }
    const size_t bytes = session.history_bytes();
    Figures undos, redos, replayed;
    for (auto _ : state) {
        for (int k = 0; k < 12; ++k) {
            const Clock::time_point t = Clock::now();
            if (!session.undo()) {
                std::fprintf(stderr, "undo %d failed (%s), replayed %zu\n", k, session.history().undo_name().c_str(),
                             session.last_replayed());
                std::abort();
            }
            undos.add(ms_since(t));
            replayed.add(static_cast<double>(session.last_replayed()));
        }
        for (int k = 0; k < 12; ++k) {
            const Clock::time_point t = Clock::now();
            if (!session.redo()) std::abort();
            redos.add(ms_since(t));
            replayed.add(static_cast<double>(session.last_replayed()));
        }
    }
    Clock::time_point t = Clock::now();
    auto copy = session.history_copy();
    const double copyMs = ms_since(t);
    t = Clock::now();
    const size_t textBytes = copy().size();
    const double textMs = ms_since(t);

    const double perStep = static_cast<double>(bytes) / steps;
    state.counters["steps"] = steps;
    state.counters["log_lines"] = static_cast<double>(session.history().lines().size());
    state.counters["checkpoints"] = static_cast<double>(session.checkpoint_count());
    state.counters["undo_ms_worst"] = undos.worst;
    state.counters["redo_ms_worst"] = redos.worst;
    state.counters["bytes_per_step"] = perStep;
    state.counters["history_write_ms"] = copyMs + textMs;
    state.SetLabel("set-up " + std::to_string(static_cast<int>(setUpMs / 1000)) + " s");
    std::printf("%d pas (%zu lignes, %zu points de reprise), mis en place en %.1f s :\n", steps,
                session.history().lines().size(), session.checkpoint_count(), setUpMs / 1000);
    Report("annulation, la pire", undos.worst, 20, "ms");
    Report("annulation, en moyenne", undos.mean(), 20, "ms");
    Report("rétablissement, le pire", redos.worst, 20, "ms");
    Report("rétablissement, en moyenne", redos.mean(), 20, "ms");
    std::printf("  %-40s %10.0f lignes\n", "rejouées par reconstruction (pire)", replayed.worst);
    Report("mémoire de l'historique par pas", perStep, 400, "o");
    std::printf("  %-40s %10.0f o par pas\n", "  dont le journal et les pas",
                static_cast<double>(session.history().bytes()) / steps);
    Report("écriture de l'historique (copie + texte)", copyMs + textMs, 20, "ms");
    std::printf("  %-40s %10.2f ms + %.2f ms, %zu octets\n", "  dont copie, texte", copyMs, textMs, textBytes);
    std::fflush(stdout);
    session.stop();
}
BENCHMARK(BM_UndoAfterMixedSteps)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
// 10⁵ steps take minutes to set up through the session (each step's fingerprint goes through the
// whole document): only when TETRAX_BENCH_UNDO_LARGE is set.
[[maybe_unused]] const bool kLarge = [] {
    if (std::getenv("TETRAX_BENCH_UNDO_LARGE"))
        benchmark::RegisterBenchmark("BM_UndoAfterMixedSteps/100000", BM_UndoAfterMixedSteps)
            ->Arg(100000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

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
    state.counters["bytes_per_step"] =
        static_cast<double>(session.history_bytes()) / static_cast<double>(h.step_count());
    state.SetLabel("undo + rebuild");
}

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
