// libFuzzer target: the preferences file, read at start-up, looked up, and written back after a change.
#include "fuzz_files.h"
#include "prefs/prefs.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::PrefStore store(tetrax_fuzz::input_file("preferences", data, size));
    nlohmann::json all = store.to_json();
    for (auto& [key, entry] : all.items()) {
        // Whatever the file says, what is kept is typed, and finite.
        if (!entry.contains("type") || !entry.contains("value")) std::abort();
        if (entry["value"].is_number_float() && !std::isfinite(entry["value"].get<double>())) std::abort();
        std::string s;
        double d = 0;
        size_t slash = key.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string prefix = key.substr(0, slash), suffix = key.substr(slash + 1);
        store.get_string(prefix.c_str(), suffix.c_str(), &s);
        store.get_real(prefix.c_str(), suffix.c_str(), &d);
    }
    // A plug-in call's writes, merged over what the file holds now.
    store.hold();
    store.put_bool("Fuzz", "Touche", true);
    store.put_string("Fuzz", "Texte", "é\t\n");
    store.release();
    return 0;
}
