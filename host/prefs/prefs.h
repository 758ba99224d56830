// The host's preference store: typed values addressed by prefix and suffix, persisted in one text file
// (`key<TAB>type<TAB>value` a line) rewritten atomically on every write. Host thread only.
#pragma once

#include "ASTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace host {

class PrefStore {
public:
    // The host's smart-guide colour, its own keys "snapomatic/Color/red|green|blue" (0..1).
    static constexpr double kGuideRed = 0.29, kGuideGreen = 0.66, kGuideBlue = 1.0;

    // Loads file (empty: in memory only). A missing file is a first run; an unreadable file or line
    // is a warning in the host's log; nothing is written back until a value is put.
    explicit PrefStore(std::filesystem::path file = {});

    // Gets: kNotFoundErr for an absent key or one of another type, *value untouched. A null prefix
    // addresses the host's own keys (key = suffix alone); otherwise the key is "prefix/suffix".
    // kBadParameterErr for a null suffix or value.
    ASErr get_bool(const char* prefix, const char* suffix, bool* value) const;
    ASErr get_int(const char* prefix, const char* suffix, int32_t* value) const;
    ASErr get_real(const char* prefix, const char* suffix, double* value) const;
    ASErr get_string(const char* prefix, const char* suffix, std::string* utf8) const;

    // Puts persist at once. When the file cannot be written the old file stays, the value is not
    // taken, a warning is logged and the answer is kFileErr. kNotFiniteErr for a non-finite real.
    ASErr put_bool(const char* prefix, const char* suffix, bool value);
    ASErr put_int(const char* prefix, const char* suffix, int32_t value);
    ASErr put_real(const char* prefix, const char* suffix, double value);
    ASErr put_string(const char* prefix, const char* suffix, std::string_view utf8);

    // Some key came from the file.
    bool loaded_any() const { return loadedAny_; }
    const std::filesystem::path& file() const { return file_; }
    // Every stored key, the host's own included: {"key": {"type": "boolean", "value": true}, ...}.
    nlohmann::json to_json() const;
    // Bumped by every change of what to_json() shows.
    uint64_t revision() const { return revision_; }

private:
    using Value = std::variant<bool, int32_t, double, std::string>;
    struct Entry {
        Value value;
        bool hostDefault = false; // not written to the file until changed
    };
    const Entry* lookup(const char* prefix, const char* suffix) const;
    ASErr put(const char* prefix, const char* suffix, Value value);
    void load();
    bool save(std::string* why) const;
    void warning(const std::string& what) const;

    std::filesystem::path file_;
    std::map<std::string, Entry, std::less<>> entries_;
    bool loadedAny_ = false;
    uint64_t revision_ = 0;
};

} // namespace host
