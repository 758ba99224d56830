// What importing a PDF plan costs: a page of 10⁵ segments (goal: within 2 s), a page of 10⁶ (goal:
// refused at once, with its message, never a hang), and the session's resident memory with the
// 10⁵-segment plan open and published as the page would receive it (goal: 250 MB at most); and the
// most a page may hold (PdfBudget), for the record.
#include "bench_session.h"

#include "images/image_info.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A one-page A3 PDF, written here by hand: `segments` straight segments as polylines of ten across
// the page, each stroked on its own as a drawing program writes a plan's lines.
std::string PlanPdf(int64_t segments) {
    const double W = 1190.55, H = 841.89;
    std::string content = "0.3 w\n";
    const int64_t lines = (segments + 9) / 10;
    char buf[64];
    for (int64_t i = 0; i < lines; ++i) {
        const double y = 10 + (H - 20) * static_cast<double>(i) / static_cast<double>(lines);
        for (int k = 0; k <= 10; ++k) {
            std::snprintf(buf, sizeof buf, "%.2f %.2f %c\n", 10 + (W - 20) * k / 10, y + (k % 2) * 2.5, k ? 'l' : 'm');
            content += buf;
        }
        content += "S\n";
    }
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1190.55 841.89] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The file given to the session as the page gives it: base64 in pieces.
void Upload(host::Session& session, const std::string& bytes) {
    bench::Run(session, "document upload-clear");
    const std::string text = host::base64_encode(bytes);
    for (size_t at = 0; at < text.size(); at += 1 << 20)
        bench::Run(session, "document upload " + text.substr(at, 1 << 20));
}

// kB of this process's memory, from /proc: resident now, and at most so far.
long ProcKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string name;
    long kb = -1;
    while (in >> name) {
        if (name == key) {
            in >> kb;
            break;
        }
        in.ignore(1 << 12, '\n');
    }
    return kb;
}

void BM_ImportPlan(benchmark::State& state) {
    const int64_t segments = state.range(0);
    const std::string pdf = PlanPdf(segments);
    double seconds = 0, rssMb = 0, peakMb = 0, beforeMb = 0;
    std::string said;
    bool ok = false;
    for (auto _ : state) {
        state.PauseTiming();
        host::Session session(bench::Options(true));
        session.host().log.quiet = true;
        bench::Prepare(session);
        Upload(session, pdf);
        session.idle();
        beforeMb = static_cast<double>(ProcKb("VmRSS:")) / 1024;
        state.ResumeTiming();
        const auto start = Clock::now();
        host::Outcome o = session.execute("document import-pdf plan.pdf");
        session.idle(); // the snapshot the page then receives
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        ok = o.ok();
        said = o.text.substr(0, o.text.find('\n'));
        rssMb = static_cast<double>(ProcKb("VmRSS:")) / 1024;
        peakMb = static_cast<double>(ProcKb("VmHWM:")) / 1024;
        session.stop();
        state.ResumeTiming();
    }
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["import_s"] = seconds;
    state.counters["rss_MB"] = rssMb;
    if (static_cast<size_t>(segments) == host::PdfBudget{}.segments) {
        std::printf("page de %lld segments, la plus chargée que la borne admet : %s en %.2f s ; mémoire résidente "
                    "%.0f Mo (%.0f Mo avant, au plus haut %.0f Mo)\n",
                    static_cast<long long>(segments), ok ? "importée" : ("refusée : " + said).c_str(), seconds, rssMb,
                    beforeMb, peakMb);
    } else if (segments <= 100000) {
        std::printf("page de %lld segments importée (%s) en %.2f s, objectif 2 s : %s ; mémoire résidente plan ouvert "
                    "%.0f Mo (%.0f Mo avant, au plus haut %.0f Mo), objectif 250 Mo : %s\n",
                    static_cast<long long>(segments), ok ? said.c_str() : ("refusée : " + said).c_str(), seconds,
                    ok && seconds <= 2 ? "atteint" : "manqué", rssMb, beforeMb, peakMb,
                    ok && rssMb <= 250 ? "atteint" : "manqué");
    } else {
        std::printf("page de %lld segments : %s en %.2f s, objectif refusée avec son message en 2 s au plus : %s\n",
                    static_cast<long long>(segments), ok ? "importée" : ("refusée (« " + said + " »)").c_str(), seconds,
                    !ok && seconds <= 2 ? "atteint" : "manqué");
    }
}

BENCHMARK(BM_ImportPlan)
    ->Arg(100000)
    ->Arg(static_cast<int64_t>(host::PdfBudget{}.segments))
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
