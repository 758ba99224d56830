// Preference store: lookups without allocation for the keys read at each redraw, a tolerant reader,
// and writes that lay this session's changes over the file under its lock, never truncating it.
#include "prefs/prefs.h"

#include "core/atomic_file.h"
#include "core/log.h"
#include "text/macroman.h"
#include "text/utf8.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

namespace host {
namespace {

// Holds typed preferences in memory under UTF-8 "prefix/suffix" keys and mirrors them in a file of
// tab-separated lines. The getters go through lookup; the setters go through put, which changes
// entries_ and notes the change in pending_. put then saves at once, unless holds_ is above zero,
// when the write waits for release or flush. save merges pending_ over the file's current content
// and rebuilds entries_ from the result. Without a file, or with an unreadable one, the store
// works in memory alone.
bool ascii(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// Key of (prefix, suffix) in buf when it fits, else in spill. Keys arrive in the platform encoding
// and are kept in UTF-8, as the file and the dump hold them.
std::string_view make_key(const char* prefix, const char* suffix, char (&buf)[256], std::string& spill) {
    size_t np = prefix ? std::strlen(prefix) : 0, ns = std::strlen(suffix);
    // ASCII bytes are the same in Mac Roman and UTF-8, so only a key with a byte of 0x80 or more
    // pays for the conversion.
    if (!ascii(suffix, ns) || (prefix && !ascii(prefix, np))) {
        spill = prefix ? macroman_to_utf8(prefix) + "/" + macroman_to_utf8(suffix) : macroman_to_utf8(suffix);
        return spill;
    }
    // The view is then the caller's own suffix; in the other cases it points into buf or spill, so
    // it must not outlive any of them.
    if (!prefix) return suffix;
    // No room is kept for a terminator, since the view carries its length: "snapomatic" (10) and
    // "Color/red" (9) take 20 bytes.
    if (np + 1 + ns <= sizeof buf) {
        std::memcpy(buf, prefix, np);
        buf[np] = '/';
        std::memcpy(buf + np + 1, suffix, ns);
        return {buf, np + 1 + ns};
    }
    spill = std::string(prefix) + "/" + suffix;
    return spill;
}

// Keeps raw tabs and line ends out of the fields, because parse splits on them: a tab inside a
// text is written as a backslash and a "t".
std::string escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Inverse of escape. Gives nullopt for an unknown escape letter or a backslash that ends the text,
// and the caller then skips the line.
std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 is written "0.1".
std::string real_text(double x) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

// Both tables are indexed by the position of the alternative in Value, as is the switch in save; a
// change of that order must be made in all three.
const char* const kFileType[] = {"bool", "int", "real", "string"};
const char* const kJsonType[] = {"boolean", "integer", "real", "string"};

} // namespace

// The defaults go in before load so that a value from the file replaces them. The true marks them
// as host defaults, which save leaves out of the file.
PrefStore::PrefStore(std::filesystem::path file, Log* log) : file_(std::move(file)), log_(log) {
    entries_["snapomatic/Color/red"] = {kGuideRed, true};
    entries_["snapomatic/Color/green"] = {kGuideGreen, true};
    entries_["snapomatic/Color/blue"] = {kGuideBlue, true};
    if (!file_.empty()) load();
}

// A copy with the same values but no file: its puts stay in memory, and pending changes and holds
// remain with the original.
PrefStore PrefStore::detached() const {
    PrefStore copy(*this);
    copy.file_.clear();
    copy.pending_.clear();
    copy.holds_ = 0;
    copy.failing_ = false;
    return copy;
}

// Takes over the file and what is known of its state, but not the other store's values. Changes
// pending here are dropped, so they don't reach the adopted file.
void PrefStore::adopt_file(const PrefStore& from) {
    file_ = from.file_;
    unreadable_ = from.unreadable_;
    failing_ = from.failing_;
    loadedAny_ = from.loadedAny_;
    pending_.clear();
}

void PrefStore::warning(const std::string& what) const {
    if (log_) log_->warning(what);
    else std::fprintf(stderr, "tetrax : avertissement : %s\n", what.c_str());
}

void PrefStore::load() {
    ++revision_;
    LockedFile file(file_);
    std::string text, why;
    switch (file.read(&text, &why)) {
    case LockedFile::Read::Missing: return; // first run
    case LockedFile::Read::Unreadable:
        // From here on put and flush stay away from the file, and changes are kept in memory.
        unreadable_ = true;
        warning("préférences : fichier illisible " + file_.string() + " (" + why +
                ") : valeurs par défaut, les réglages de cette session restent en mémoire et le fichier "
                "n'est pas modifié");
        return;
    case LockedFile::Read::Ok: break;
    }
    loadedAny_ = parse(text, &entries_, true);
}

// Reads line by line into the given map and returns whether at least one line was accepted. A bad
// line is skipped without stopping the rest; when a key comes twice, the later line wins.
bool PrefStore::parse(const std::string& text, Entries* into, bool warn) const {
    bool any = false;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // Drops the CR of a CRLF line end. A CR that belongs to a text is stored escaped, so it
        // isn't touched.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto skip = [&](const std::string& why) {
            if (warn)
                warning("préférences : ligne " + std::to_string(n) + " ignorée (" + why + ") : « " +
                        printable(line, 40) + " »");
        };
        // Keys and texts are UTF-8 (a file saved in another encoding, or not text at all).
        if (!is_utf8(line)) {
            skip("ce n'est pas du texte UTF-8");
            continue;
        }
        // Exactly two tabs are required. In "a", tab, "int", tab, "5" they stand at 1 and 5, so
        // the type is the 3 characters from position 2.
        size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos) {
            skip("il faut trois champs séparés par des tabulations");
            continue;
        }
        std::optional<std::string> key = unescape(std::string_view(line).substr(0, t1));
        std::string_view type = std::string_view(line).substr(t1 + 1, t2 - t1 - 1);
        std::string_view text = std::string_view(line).substr(t2 + 1);
        if (!key || key->empty()) {
            skip("clé illisible");
            continue;
        }
        std::optional<Value> value;
        if (type == "bool") {
            if (text == "true") value = true;
            else if (text == "false") value = false;
        } else if (type == "int") {
            int32_t i = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), i);
            // The number must fill the whole field: "12x" is refused because r.ptr stops at the
            // "x", and 2147483648 because it overflows int32_t.
            if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) value = i;
        } else if (type == "real") {
            double d = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), d);
            // from_chars also accepts "inf" and "nan"; these are refused here, as put_real does.
            if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty() && std::isfinite(d))
                value = d;
        } else if (type == "string") {
            if (auto s = unescape(text)) value = std::move(*s);
        } else {
            skip("type inconnu « " + std::string(type) + " »");
            continue;
        }
        if (!value) {
            skip("valeur illisible pour le type " + std::string(type));
            continue;
        }
        (*into)[*key] = {std::move(*value), false};
        any = true;
    }
    return any;
}

// Under the lock: what the file holds now (another session may have written it since we read it),
// this session's changes over it, then the whole file at once.
bool PrefStore::save(std::string* why) {
    // Held until the function returns, so that reading, merging and replacing form one step. If
    // another session has written A and B is pending here, the new file holds both.
    LockedFile file(file_, true);
    std::string now;
    Entries merged;
    switch (file.read(&now, why)) {
    case LockedFile::Read::Unreadable: return false; // never written over
    // No warnings this time: this reading only serves the merge, and load has its own.
    case LockedFile::Read::Ok: parse(now, &merged, false); break;
    case LockedFile::Read::Missing: break;
    }
    // A pending value wins over the one the file holds for the same key.
    for (const auto& [key, value] : pending_) merged[key] = {value, false};

    std::string text;
    for (const auto& [key, e] : merged) {
        text += escape(key);
        text += '\t';
        text += kFileType[e.value.index()];
        text += '\t';
        switch (e.value.index()) {
        case 0: text += std::get<bool>(e.value) ? "true" : "false"; break;
        case 1: text += std::to_string(std::get<int32_t>(e.value)); break;
        case 2: text += real_text(std::get<double>(e.value)); break;
        case 3: text += escape(std::get<std::string>(e.value)); break;
        }
        text += '\n';
    }
    // On failure pending_ is still whole, so a later save can try the same changes again.
    if (!file.replace(text, why)) return false;
    pending_.clear();
    // What the other sessions wrote is ours to read now; host defaults stay where no file value is.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.hostDefault ? std::next(it) : entries_.erase(it);
    // A key that the file holds also replaces a host default here and loses its mark.
    for (auto& [key, e] : merged) entries_[key] = std::move(e);
    ++revision_;
    return true;
}

bool PrefStore::flush() {
    // With no usable file there is nothing to write, which counts as success; the changes are
    // already in entries_.
    if (file_.empty() || unreadable_) {
        pending_.clear();
        return true;
    }
    if (pending_.empty()) return true;
    std::string why;
    if (save(&why)) {
        failing_ = false;
        return true;
    }
    // Warns only at the first of a run of failures; a successful save clears failing_ and so
    // allows the next warning.
    if (!failing_) warning("préférences : écriture impossible dans " + file_.string() + " (" + why + ")");
    failing_ = true;
    return false;
}

void PrefStore::release() {
    // Only the release that brings the count to zero writes: with two holds the first leaves 1 and
    // saves nothing. A release without a hold is ignored.
    if (holds_ > 0 && --holds_ == 0) flush();
}

// The result points into entries_, which save partly erases and refills, so use it before the next
// put or flush.
const PrefStore::Entry* PrefStore::lookup(const char* prefix, const char* suffix) const {
    char buf[256];
    std::string spill;
    auto it = entries_.find(make_key(prefix, suffix, buf, spill));
    return it == entries_.end() ? nullptr : &it->second;
}

ASErr PrefStore::put(const char* prefix, const char* suffix, Value value) {
    ++revision_;
    if (!suffix) return kBadParameterErr;
    char buf[256];
    std::string spill;
    // Copied into a string of its own, since the key is used for both maps and again in the
    // rollback.
    std::string key(make_key(prefix, suffix, buf, spill));
    auto it = entries_.find(key);
    // Entry and pending value are remembered as they were, including their absence, for the
    // rollback after a failed save.
    std::optional<Entry> old;
    if (it != entries_.end()) old = it->second;
    auto waiting = pending_.find(key);
    std::optional<Value> oldPending;
    if (waiting != pending_.end()) oldPending = waiting->second;
    // Memory changes first. The false takes away a host default's mark, as the value is now one
    // that was set.
    entries_[key] = {value, false};
    if (file_.empty() || unreadable_) return kNoErr; // memory is all there is
    pending_[key] = std::move(value);
    // The value can be read at once, but a failure to write it will show up only in flush.
    if (holds_ > 0) return kNoErr;
    std::string why;
    if (save(&why)) {
        failing_ = false;
        return kNoErr;
    }
    // Undoes both maps so that kFileErr means nothing changed. If 3 was still waiting from an
    // earlier failed flush and 5 can't be saved, both maps go back to 3, and 3 goes on waiting.
    if (old) entries_[key] = std::move(*old);
    else entries_.erase(key);
    if (oldPending) pending_[key] = std::move(*oldPending);
    else pending_.erase(key);
    warning("préférences : écriture impossible dans " + file_.string() + " (" + why + ")");
    return kFileErr;
}

// A value of another type is reported as not found, just like a missing key. The result is written
// only on success, so a caller's preset default survives.
ASErr PrefStore::get_bool(const char* prefix, const char* suffix, bool* value) const {
    if (!suffix || !value) return kBadParameterErr;
    const Entry* e = lookup(prefix, suffix);
    if (!e || !std::holds_alternative<bool>(e->value)) return kNotFoundErr;
    *value = std::get<bool>(e->value);
    return kNoErr;
}

ASErr PrefStore::get_int(const char* prefix, const char* suffix, int32_t* value) const {
    if (!suffix || !value) return kBadParameterErr;
    const Entry* e = lookup(prefix, suffix);
    if (!e || !std::holds_alternative<int32_t>(e->value)) return kNotFoundErr;
    *value = std::get<int32_t>(e->value);
    return kNoErr;
}

// No conversion between numbers: a value stored by put_int gives kNotFoundErr here.
ASErr PrefStore::get_real(const char* prefix, const char* suffix, double* value) const {
    if (!suffix || !value) return kBadParameterErr;
    const Entry* e = lookup(prefix, suffix);
    if (!e || !std::holds_alternative<double>(e->value)) return kNotFoundErr;
    *value = std::get<double>(e->value);
    return kNoErr;
}

ASErr PrefStore::get_string(const char* prefix, const char* suffix, std::string* utf8) const {
    if (!suffix || !utf8) return kBadParameterErr;
    const Entry* e = lookup(prefix, suffix);
    if (!e || !std::holds_alternative<std::string>(e->value)) return kNotFoundErr;
    *utf8 = std::get<std::string>(e->value);
    return kNoErr;
}

ASErr PrefStore::put_bool(const char* prefix, const char* suffix, bool value) { return put(prefix, suffix, value); }
ASErr PrefStore::put_int(const char* prefix, const char* suffix, int32_t value) { return put(prefix, suffix, value); }
ASErr PrefStore::put_real(const char* prefix, const char* suffix, double value) {
    // Refused before anything is stored, because parse would reject such a value when reading the
    // file back.
    if (!std::isfinite(value)) return kNotFiniteErr;
    return put(prefix, suffix, value);
}
ASErr PrefStore::put_string(const char* prefix, const char* suffix, std::string_view utf8) {
    return put(prefix, suffix, std::string(utf8));
}

nlohmann::json PrefStore::to_json() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, e] : entries_) {
        nlohmann::json v;
        // Assigning the active alternative gives v the matching JSON type, which from_json checks
        // against the "type" name.
        std::visit([&](const auto& x) { v = x; }, e.value);
        out[key] = {{"type", kJsonType[e.value.index()]}, {"value", std::move(v)}};
    }
    return out;
}

// Rebuilds a store from the form to_json writes. It is all or nothing: one malformed entry gives
// nullopt for the whole.
std::optional<PrefStore> PrefStore::from_json(const nlohmann::json& values) {
    if (!values.is_object()) return std::nullopt;
    PrefStore store;
    // Removes the defaults set by the constructor, so that the store holds just the given values.
    store.entries_.clear();
    for (const auto& [key, e] : values.items()) {
        if (!e.is_object() || !e.contains("type") || !e.contains("value")) return std::nullopt;
        const nlohmann::json& type = e["type"];
        const nlohmann::json& v = e["value"];
        Value value;
        // The type name and the JSON type must agree. "real" takes any number, so a 2 written
        // without decimals is accepted, while "integer" refuses 2.5.
        if (type == kJsonType[0] && v.is_boolean()) value = v.get<bool>();
        else if (type == kJsonType[1] && v.is_number_integer()) value = v.get<int32_t>();
        else if (type == kJsonType[2] && v.is_number()) value = v.get<double>();
        else if (type == kJsonType[3] && v.is_string()) value = v.get<std::string>();
        else return std::nullopt;
        store.entries_[key] = {std::move(value), false};
    }
    return store;
}

} // namespace host
