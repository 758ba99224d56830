// The page's WebSocket messages (PROTOCOL.md): one text frame read into what it asks for, with the
// French error that answers a malformed one. Beast-free, so that it can be tested and fuzzed alone.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace web {

struct PageMessage {
    enum Kind { Line, Ping, Quit, Error };
    Kind kind = Error;
    nlohmann::json id; // Line, Ping: the page's id, an integer, echoed in the answer
    std::string line;  // Line: one input line (no CR, LF or NUL)
    std::string error; // Error: what the error message says
};

PageMessage parse_page_message(std::string_view text);

} // namespace web
