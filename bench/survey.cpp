// What reconciling a field survey costs: the whole fit of one quadrilateral (start, iterations,
// cofactors and verdict), for six lengths alone and with the four angles too.
#include "measure/survey.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using host::survey::Measure;

// A room of about 3,5 × 3,7 m as taped, each reading a few millimetres off, BD 5 cm off.
std::vector<Measure> Room(bool angles) {
    const double p[4][2] = {{0, 0}, {348, 0}, {372, 380}, {-12, 357}};
    const int pairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
    const double off[6] = {0.4, -0.7, 0.3, 0.9, -0.5, 5};
    std::vector<Measure> ms;
    for (int i = 0; i < 6; ++i) {
        auto [a, b] = pairs[i];
        double len = std::hypot(p[b][0] - p[a][0], p[b][1] - p[a][1]);
        ms.push_back(Measure::length(a, b, len + off[i], 1.0, host::survey::Unit::Metre));
    }
    if (angles)
        for (int k = 0; k < 4; ++k) {
            const double* v = p[k];
            const double* n = p[(k + 1) % 4];
            const double* q = p[(k + 3) % 4];
            double a = std::atan2(q[1] - v[1], q[0] - v[0]) - std::atan2(n[1] - v[1], n[0] - v[0]);
            while (a <= 0) a += 2 * std::numbers::pi;
            ms.push_back(Measure::angle(k, a * 180 / std::numbers::pi + 0.03 * (k - 1.5), 0.1));
        }
    return ms;
}

void Fit(benchmark::State& state, bool angles) {
    const std::vector<Measure> ms = Room(angles);
    std::string error;
    auto first = host::survey::fit(ms, &error);
    if (!first) {
        std::fprintf(stderr, "bench: the survey was refused: %s\n", error.c_str());
        std::abort();
    }
    for (auto _ : state) benchmark::DoNotOptimize(host::survey::fit(ms, &error));
    state.counters["iterations"] = first->iterations;
    state.counters["objectif_us"] = 1000;
}

void BM_SurveySixLengths(benchmark::State& state) { Fit(state, false); }
BENCHMARK(BM_SurveySixLengths)->Unit(benchmark::kMicrosecond);

void BM_SurveyLengthsAndAngles(benchmark::State& state) { Fit(state, true); }
BENCHMARK(BM_SurveyLengthsAndAngles)->Unit(benchmark::kMicrosecond);

} // namespace
