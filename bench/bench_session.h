// What the benchmarks through the real plug-in share: a session's options, its start with the tool
// selected and the panel shown, lines that must succeed, and a document of many small figures.
#pragma once

#include "adm/dialog_manager.h"
#include "session/session.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace bench {

inline host::SessionOptions Options(bool publish = false) {
    host::SessionOptions options;
    options.pluginDir = TETRAX_PLUGIN_DIR;
    options.publish = publish;
    options.host.workspace = false;
    return options;
}

// A line that must succeed: a benchmark that went on after a refusal would time something else.
inline void Run(host::Session& session, const std::string& line) {
    host::Outcome outcome = session.execute(line);
    if (!outcome.ok()) {
        std::fprintf(stderr, "bench: \"%s\" failed: %s\n", line.c_str(), outcome.text.c_str());
        std::abort();
    }
}

// A started session with the plug-in's tool selected, its panel shown (an Option-click shows it: the
// panel's menu takes input only then) and these lines done. Nothing here should raise an alert; if
// one comes all the same, the answers posted first take it instead of leaving the benchmark waiting.
inline void Prepare(host::Session& session, std::initializer_list<const char*> lines = {}) {
    session.post("alert ok", {});
    session.post("alert ok", {});
    session.start();
    Run(session, "tool \"Outil Tetrax\"");
    host::DialogManager& adm = *session.host().adm;
    if (host::AdmDialog* panel = adm.dialog(adm.find("Tetrax")); panel && !panel->visible)
        Run(session, "click 5 5 option");
    for (const char* line : lines) Run(session, line);
}

// `figures` small general quadrilaterals drawn by the tool, four clicks each, on a grid.
inline void DrawFigures(host::Session& session, int64_t figures) {
    char line[64];
    for (int64_t i = 0; i < figures; ++i) {
        const int x = 20 + static_cast<int>(i % 50) * 10, y = 20 + static_cast<int>((i / 50) % 70) * 10;
        for (auto [dx, dy] : {std::pair{0, 0}, {6, 0}, {6, 5}, {0, 5}}) {
            std::snprintf(line, sizeof line, "click %d %d", x + dx, y + dy);
            session.execute(line);
        }
    }
}

} // namespace bench
