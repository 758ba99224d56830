// libFuzzer target: input lines (words, numbers, modifiers) and their execution by a session without
// plug-ins, line by line, as the page and the scripts send them.
#include "session/session.h"
#include "session/words.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    host::SessionOptions options; // no plug-in folder, preferences in memory, no workspace
    options.host.workspace = false;
    options.publish = false;
    host::Session session(std::move(options));
    session.start();
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;

        host::Words words;
        const char* error = nullptr;
        if (host::split_words(line, words, &error)) {
            for (size_t i = 0; i < words.size(); ++i) {
                host::parse_number(words[i]);
                host::parse_integer(words[i]);
            }
            uint32_t mods = 0;
            std::string_view bad;
            host::parse_modifiers(words, 1, &mods, &bad);
            // Lines that write files would scatter them wherever the fuzzer runs.
            if (words[0] == "save" || words[0] == "measures" || (words[0] == "dump" && words.size() > 1) ||
                (words[0] == "figures" && words.size() > 1 && words[1] == "export"))
                continue;
            if (words[0] == "quit") break;
        }
        session.execute(line);
        session.idle();
    }
    session.stop();
    return 0;
}
