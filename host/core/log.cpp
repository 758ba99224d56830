// The host's log lines.
#include "core/log.h"

#include "text/utf8.h"

#include <cstdio>

namespace host {

void Log::misuse(const char* suite, const char* op, const std::string& what) {
    ++revision_;
    // What a line quotes may come from a file or a plug-in: it reaches the terminal and the dump printable.
    std::string line = printable(std::string("hôte : usage fautif : ") + suite + " " + op + ": " + what);
    if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
    misuses_.push_back(std::move(line));
}

void Log::warning(const std::string& what) {
    ++revision_;
    std::string line = printable("tetrax : avertissement : " + what);
    if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
    warnings_.push_back(std::move(line));
}

} // namespace host
