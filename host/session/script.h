// The script runner behind `tetrax run SCRIPT`: a session whose input is the script's lines, in
// order, on the calling thread. Lines that follow one that opened a modal dialog or an alert are
// that modal's input until it closes.
#pragma once

#include "session/session.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string_view>

namespace host {

// Exit codes: 0 every line done; 2 a line was refused ("script:LINE: why" on err, the script goes
// on) or could not be run (unparsable, or naming something that does not exist: the script stops
// there); 1 the script cannot be read. The session is always shut down cleanly. Output of "dump"
// (without a file) and "svg" goes to out.
// beforeStart (may be empty) runs once the session is built, before the plug-ins load: fault
// set-up and host tools for tests.
int run_script(SessionOptions options, const std::filesystem::path& script, std::ostream& out, std::ostream& err);
int run_script_text(SessionOptions options, std::string_view text, std::ostream& out, std::ostream& err,
                    const std::function<void(Session&)>& beforeStart = {});

} // namespace host
