// Preference store: lookups without allocation for the keys read at each redraw, a tolerant reader,
// and an atomic writer (temporary file in the same folder, fsync, rename) that never truncates.
#include "prefs/prefs.h"

#include "core/host.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace {

// Key of (prefix, suffix) in buf when it fits, else in spill.
std::string_view make_key(const char* prefix, const char* suffix, char (&buf)[256], std::string& spill) {
    if (!prefix) return suffix;
    size_t np = std::strlen(prefix), ns = std::strlen(suffix);
    if (np + 1 + ns <= sizeof buf) {
        std::memcpy(buf, prefix, np);
        buf[np] = '/';
        std::memcpy(buf + np + 1, suffix, ns);
        return {buf, np + 1 + ns};
    }
    spill = std::string(prefix) + "/" + suffix;
    return spill;
}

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

std::string real_text(double x) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

const char* const kFileType[] = {"bool", "int", "real", "string"};
const char* const kJsonType[] = {"boolean", "integer", "real", "string"};

} // namespace

PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) {
    entries_["snapomatic/Color/red"] = {kGuideRed, true};
    entries_["snapomatic/Color/green"] = {kGuideGreen, true};
    entries_["snapomatic/Color/blue"] = {kGuideBlue, true};
    if (!file_.empty()) load();
}

void PrefStore::warning(const std::string& what) const {
    if (has_current()) current().log.warning(what);
    else std::fprintf(stderr, "tetrax: warning: %s\n", what.c_str());
}

void PrefStore::load() {
    ++revision_;
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec) && !ec) return; // first run
    std::ifstream in(file_, std::ios::binary);
    if (!in || std::filesystem::is_directory(file_, ec)) {
        warning("préférences : fichier illisible " + file_.string() + ", valeurs par défaut");
        return;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto skip = [&](const std::string& why) {
            warning("préférences : ligne " + std::to_string(n) + " ignorée (" + why + ")");
        };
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
            if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) value = i;
        } else if (type == "real") {
            double d = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), d);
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
        entries_[*key] = {std::move(*value), false};
        loadedAny_ = true;
    }
    if (in.bad()) warning("préférences : lecture interrompue de " + file_.string());
}

bool PrefStore::save(std::string* why) const {
    if (file_.empty()) return true;
    std::string text;
    for (const auto& [key, e] : entries_) {
        if (e.hostDefault) continue;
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

    std::error_code ec;
    std::filesystem::path dir = file_.parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::filesystem::path tmp = file_;
    tmp += ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) *why = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        *why = std::strerror(errno);
    }
    if (ok && std::rename(tmp.c_str(), file_.c_str()) != 0) {
        ok = false;
        *why = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself must reach the disk for the new file to survive a crash.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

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
    std::string key(make_key(prefix, suffix, buf, spill));
    auto it = entries_.find(key);
    std::optional<Entry> old;
    if (it != entries_.end()) old = it->second;
    entries_[key] = {std::move(value), false};
    std::string why;
    if (save(&why)) return kNoErr;
    if (old) entries_[key] = std::move(*old);
    else entries_.erase(key);
    warning("préférences : écriture impossible dans " + file_.string() + " (" + why + ")");
    return kFileErr;
}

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
        std::visit([&](const auto& x) { v = x; }, e.value);
        out[key] = {{"type", kJsonType[e.value.index()]}, {"value", std::move(v)}};
    }
    return out;
}

} // namespace host
