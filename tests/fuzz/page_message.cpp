// libFuzzer target: the page's WebSocket messages, read as the server reads every text frame.
#include "web/page_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    web::PageMessage m = web::parse_page_message(std::string_view(reinterpret_cast<const char*>(data), size));
    switch (m.kind) {
    case web::PageMessage::Line:
        // What the session gets is one line, and its id is echoed back as given.
        if (m.line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
        [[fallthrough]];
    case web::PageMessage::Ping:
        if (!m.id.is_number_integer()) std::abort();
        break;
    case web::PageMessage::Quit: break;
    case web::PageMessage::Error:
        if (m.error.empty()) std::abort();
        break;
    }
    return 0;
}
