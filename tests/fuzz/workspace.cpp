// libFuzzer target: the workspace file, read after start-up and written at the end of a session.
#include "fuzz_files.h"
#include "session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::SessionOptions options; // a host without plug-ins: the file is read and written all the same
    options.host.workspaceFile = tetrax_fuzz::input_file("workspace", data, size);
    options.publish = false;
    host::Session session(std::move(options));
    session.start(); // restores the palettes
    session.stop();  // writes the file back
    return 0;
}
