// The host's log lines.
#include "core/log.h"

#include <cstdio>

namespace host {

void Log::misuse(const char* suite, const char* op, const std::string& what) {
    ++revision_;
    std::string line = std::string("host: misuse: ") + suite + " " + op + ": " + what;
    if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
    misuses_.push_back(std::move(line));
}

void Log::warning(const std::string& what) {
    ++revision_;
    std::string line = "tetrax: warning: " + what;
    if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
    warnings_.push_back(std::move(line));
}

} // namespace host
