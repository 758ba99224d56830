// The host's preference store: typed values addressed by prefix and suffix, persisted in one text file
// (`key<TAB>type<TAB>value` a line) replaced atomically, under a lock, with only this session's
// changes laid over what the file holds then. Host thread only.
#pragma once

#include "ASTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace host {

class Log;

class PrefStore {
public:
    // The host's smart-guide colour, its own keys "snapomatic/Color/red|green|blue" (0..1).
    static constexpr double kGuideRed = 0.29, kGuideGreen = 0.66, kGuideBlue = 1.0;

    // Loads file (empty: in memory only). A missing file is a first run; an unreadable line (one that
    // is not UTF-8 included) is a warning in the host's log that quotes the line's start; nothing is
    // written back until a value is put. A file that exists but cannot be read is said once, and
    // never written over: the session keeps its values in memory only.
    explicit PrefStore(std::filesystem::path file = {}, Log* log = nullptr); // warnings go to log

    // Gets: kNotFoundErr for an absent key or one of another type, *value untouched. A null prefix
    // addresses the host's own keys (key = suffix alone); otherwise the key is "prefix/suffix".
    // Prefix and suffix are in the platform encoding, as plug-ins pass them; keys are kept in UTF-8.
    // kBadParameterErr for a null suffix or value.
    ASErr get_bool(const char* prefix, const char* suffix, bool* value) const;
    ASErr get_int(const char* prefix, const char* suffix, int32_t* value) const;
    ASErr get_real(const char* prefix, const char* suffix, double* value) const;
    ASErr get_string(const char* prefix, const char* suffix, std::string* utf8) const;

    // Outside a hold, puts persist at once: when the file cannot be written the old file stays, the
    // value is not taken, a warning is logged and the answer is kFileErr. While held, the value is
    // taken and waits for release(). kNotFiniteErr for a non-finite real.
    ASErr put_bool(const char* prefix, const char* suffix, bool value);
    ASErr put_int(const char* prefix, const char* suffix, int32_t value);
    ASErr put_real(const char* prefix, const char* suffix, double value);
    ASErr put_string(const char* prefix, const char* suffix, std::string_view utf8);

    // Puts made while held reach the file together, in one replacement, when the outermost hold is
    // released (the loader holds the store around every call of a plug-in). A write that fails
    // keeps its values waiting for the next release or flush(), with one warning until it works.
    void hold() { ++holds_; }
    void release();
    // Writes what waits now, held or not. true when nothing is left waiting (nothing to do, or a
    // file that is left alone because it could not be read).
    bool flush();

    // A copy of the values that writes no file (a rebuilt session replays into one), and the file
    // taken back from the store it replaces, with none of that store's values: what the replay left
    // is what the session holds; the file changes again at the next put.
    PrefStore detached() const;
    void adopt_file(const PrefStore& from);

    // Some key came from the file.
    bool loaded_any() const { return loadedAny_; }
    const std::filesystem::path& file() const { return file_; }
    // Every stored key, the host's own included: {"key": {"type": "boolean", "value": true}, ...}.
    nlohmann::json to_json() const;
    // A store that writes no file, holding the values of to_json()'s form; nullopt for another form.
    static std::optional<PrefStore> from_json(const nlohmann::json& values);
    // Bumped by every change of what to_json() shows.
    uint64_t revision() const { return revision_; }

private:
    using Value = std::variant<bool, int32_t, double, std::string>;
    struct Entry {
        Value value;
        bool hostDefault = false; // not written to the file until changed
    };
    const Entry* lookup(const char* prefix, const char* suffix) const;
    using Entries = std::map<std::string, Entry, std::less<>>;
    ASErr put(const char* prefix, const char* suffix, Value value);
    void load();
    // The lines of text into *into; warns about bad lines when asked.
    bool parse(const std::string& text, Entries* into, bool warn) const;
    bool save(std::string* why);
    void warning(const std::string& what) const;

    std::filesystem::path file_;
    Log* log_;
    Entries entries_;
    std::map<std::string, Value, std::less<>> pending_; // put by this session, not in the file yet
    int holds_ = 0;
    bool unreadable_ = false; // the file exists but could not be read: it is left alone
    bool failing_ = false;    // the last write failed (and said so)
    bool loadedAny_ = false;
    uint64_t revision_ = 0;
};

} // namespace host
