// A document of 10⁴ and 10⁵ figures opened from its file, as `tetrax serve FILE` opens it: what the
// host thread spends on a typed edit, a menu choice and a layer action with their publication, what
// opening, saving, exporting and a new tab's snapshot cost, and the session's resident memory per
// figure. Each row carries its goal (objectif_*) and the 0-figure case gives the ratio.
#include "bench_session.h"

#include "document/document.h"
#include "measure/figures.h"
#include "session/session.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using bench::Options;
using bench::Run;

// n small quadrilaterals in a grid over the A4 artboard, each its own figure group, leaving the
// middle free for the figure drawn by the bench (as bench/web_latency.mjs writes it).
std::string FiguresSvg(int64_t n) {
    const double W = 595.28, H = 841.89;
    const double fl = W / 2 - 170, fr = W / 2 + 170, fb = H / 2 - 160, ft = H / 2 + 160;
    const double cell =
        0.97 * std::sqrt((W * H - (fr - fl) * (ft - fb)) / static_cast<double>(std::max<int64_t>(n, 1)));
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:tetrax=\"urn:x-tetrax:document\" version=\"1.1\" "
        "width=\"595.28pt\" height=\"841.89pt\" viewBox=\"0 0 595.28 841.89\" tetrax:current-layer=\"0\">\n"
        "<g id=\"Calque_1\" tetrax:groupmode=\"layer\" tetrax:label=\"Calque 1\" "
        "transform=\"matrix(1 0 0 -1 0 841.89)\">\n";
    int64_t made = 0;
    char buf[320];
    for (double y = 2; y + cell < H && made < n; y += cell)
        for (double x = 2; x + cell < W && made < n; x += cell) {
            if (x + cell > fl && x < fr && y + cell > fb && y < ft) continue;
            std::snprintf(buf, sizeof buf,
                          "<g id=\"f%lld\" tetrax:label=\"Quadrilatère\"><path d=\"M %.2f %.2f L %.2f %.2f L %.2f %.2f "
                          "L %.2f %.2f Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/></g>\n",
                          static_cast<long long>(made), x + 0.5, y + 0.5, x + cell - 1, y + 0.8, x + cell - 0.8,
                          y + cell - 1.2, x + 0.7, y + cell - 0.9);
            out += buf;
            ++made;
        }
    if (made < n) {
        std::fprintf(stderr, "bench: only %lld figures fit on the page\n", static_cast<long long>(made));
        std::abort();
    }
    return out + "</g>\n</svg>\n";
}

// A folder of its own for the documents, removed at the end.
struct Folder {
    fs::path dir;
    Folder() {
        std::string name = (fs::temp_directory_path() / "tetrax-large-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        dir = name;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

fs::path WriteFigures(const Folder& folder, int64_t n) {
    fs::path file = folder.dir / ("figures-" + std::to_string(n) + ".svg");
    std::ofstream(file) << FiguresSvg(n);
    return file;
}

size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// A session with the document of n figures open (none: a new document), the tool selected, one
// figure drawn in the free middle and its publication made.
void Open(host::Session& session, const Folder& folder, int64_t n) {
    bench::Prepare(session);
    if (n > 0) Run(session, "open " + WriteFigures(folder, n).string());
    Run(session, "tool \"Outil Tetrax\"");
    for (const char* line : {"click 250 400", "click 330 400", "click 330 450", "click 250 450"}) Run(session, line);
    session.idle();
}

// The time of what a benchmark measures, summed by its own clock so that each row can say its mean
// beside its goal and its ratio to the same case over no figure (run first: its rows come first).
class Timed {
public:
    template <class Fn> void operator()(Fn&& fn) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        total_ += std::chrono::steady_clock::now() - t0;
        ++count_;
    }
    // "ms" (the mean), "objectif_ms" and, past 0 figures, "rapport_0" beside the case `key` at 0.
    void report(benchmark::State& state, const std::string& key, double goalMs) const {
        static std::map<std::string, double> empty;
        const double ms =
            std::chrono::duration<double, std::milli>(total_).count() / static_cast<double>(std::max(count_, 1));
        state.counters["ms"] = ms;
        if (goalMs > 0) state.counters["objectif_ms"] = goalMs;
        if (state.range(0) == 0) empty[key] = ms;
        else if (auto it = empty.find(key); it != empty.end() && it->second > 0)
            state.counters["rapport_0"] = ms / it->second;
    }

private:
    std::chrono::steady_clock::duration total_{};
    int count_ = 0;
};

// The host thread's share of a typed side (the panel's field committed), its idle step and its
// publication, « Mesures » hidden (range(1) 0) or shown (1).
void BM_LargeTypedEdit(benchmark::State& state) {
    Folder folder;
    host::Session session(Options(true));
    Open(session, folder, state.range(0));
    if (state.range(1)) Run(session, "command Mesures");
    session.idle();
    int i = 0;
    Timed timed;
    for (auto _ : state)
        timed([&] {
            Run(session, i++ % 2 ? "item Tetrax 7 set 4,5" : "item Tetrax 7 set 5");
            session.idle();
        });
    timed.report(state, "edit" + std::to_string(state.range(1)), 5);
    session.stop();
}
BENCHMARK(BM_LargeTypedEdit)->ArgsProduct({{0, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A menu choice and a layer action, each with its idle step and publication: « Fenêtre › Mesures »
// shown and hidden again, a layer locked and unlocked.
void BM_LargeMenuChoice(benchmark::State& state) {
    Folder folder;
    host::Session session(Options(true));
    Open(session, folder, state.range(0));
    Timed timed;
    for (auto _ : state)
        timed([&] {
            Run(session, "command Mesures");
            session.idle();
        });
    timed.report(state, "menu", 5);
    session.stop();
}
BENCHMARK(BM_LargeMenuChoice)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LargeLayerAction(benchmark::State& state) {
    Folder folder;
    host::Session session(Options(true));
    Open(session, folder, state.range(0));
    int i = 0;
    Timed timed;
    for (auto _ : state)
        timed([&] {
            Run(session, i++ % 2 ? "layer 0 unlock" : "layer 0 lock");
            session.idle();
        });
    timed.report(state, "layer", 5);
    session.stop();
}
BENCHMARK(BM_LargeLayerAction)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A figure finished by its fourth click (the group added to the layer's art), with its publication.
void BM_LargeFinishFigure(benchmark::State& state) {
    Folder folder;
    host::Session session(Options(true));
    Open(session, folder, state.range(0));
    int i = 0;
    Timed timed;
    for (auto _ : state) {
        state.PauseTiming();
        const int x = 260 + (i % 5) * 12, y = 410 + (i / 5 % 4) * 10;
        ++i;
        for (auto [dx, dy] : {std::pair{0, 0}, {8, 0}, {8, 6}})
            Run(session, "click " + std::to_string(x + dx) + " " + std::to_string(y + dy));
        session.idle();
        state.ResumeTiming();
        timed([&] {
            Run(session, "click " + std::to_string(x) + " " + std::to_string(y + 6));
            session.idle();
        });
    }
    timed.report(state, "finish", 5);
    session.stop();
}
BENCHMARK(BM_LargeFinishFigure)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Opening the file over a new document, as `tetrax serve FILE` does: read, its figures measured,
// the checkpoint of undo taken and the first publication made.
void BM_LargeOpen(benchmark::State& state) {
    Folder folder;
    const std::string line = "open " + WriteFigures(folder, state.range(0)).string();
    Timed timed;
    for (auto _ : state) {
        state.PauseTiming();
        {
            host::Session session(Options(true));
            bench::Prepare(session);
            session.idle();
            state.ResumeTiming();
            timed([&] {
                Run(session, line);
                session.idle();
            });
            state.PauseTiming();
            session.stop();
        }
        state.ResumeTiming();
    }
    timed.report(state, "open", 1000);
}
BENCHMARK(BM_LargeOpen)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargeSave(benchmark::State& state) {
    Folder folder;
    host::Session session(Options(true));
    Open(session, folder, state.range(0));
    const std::string line = "save " + (folder.dir / "saved.svg").string();
    Timed timed;
    for (auto _ : state) timed([&] { Run(session, line); });
    timed.report(state, "save", 1000);
    session.stop();
}
BENCHMARK(BM_LargeSave)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargeExportPdf(benchmark::State& state) {
    Folder folder;
    host::Session session(Options(true));
    Open(session, folder, state.range(0));
    const std::string line = "export " + (folder.dir / "figures.pdf").string();
    Timed timed;
    for (auto _ : state) timed([&] { Run(session, line); });
    timed.report(state, "pdf", 3000);
    session.stop();
}
BENCHMARK(BM_LargeExportPdf)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole state a new tab receives, built as it asks for it (in the page's form; the dump's
// form for comparison).
void BM_LargeSnapshot(benchmark::State& state) {
    Folder folder;
    host::Session session(Options(true));
    Open(session, folder, state.range(0));
    size_t bytes = 0;
    Timed timed;
    for (auto _ : state)
        timed([&] {
            uint64_t seq = 0;
            auto text = session.page_snapshot(&seq);
            bytes = text ? text->size() : 0;
            benchmark::DoNotOptimize(text);
        });
    timed.report(state, "snapshot", 0);
    state.counters["octets"] = static_cast<double>(bytes);
    state.counters["octets_vidage"] = static_cast<double>(session.snapshot()->size());
    session.stop();
}
BENCHMARK(BM_LargeSnapshot)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The session's resident memory once the document of n figures is open and published, above what
// it held with a new document, per figure (one iteration: the figure is the memory, not a time).
// range(1) 0: nothing published (a script's session), the document and its models alone.
void BM_LargeMemory(benchmark::State& state) {
    const int64_t n = state.range(0);
    const bool publish = state.range(1) != 0;
    Folder folder;
    const fs::path file = WriteFigures(folder, n);
    double perFigure = 0, total = 0;
    for (auto _ : state) {
        host::Session session(Options(publish));
        Open(session, folder, 0);
        malloc_trim(0);
        const double before = static_cast<double>(ResidentBytes());
        Run(session, "open " + file.string());
        session.idle();
        malloc_trim(0);
        total = static_cast<double>(ResidentBytes());
        perFigure = (total - before) / static_cast<double>(n);
        session.stop();
    }
    state.counters["octets/figure"] = perFigure;
    state.counters["Mio"] = total / 1024 / 1024;
    state.counters["objectif_octets/figure"] = 1024;
    state.counters["objectif_Mio"] = 150;
}
BENCHMARK(BM_LargeMemory)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
