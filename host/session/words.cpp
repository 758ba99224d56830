// Input-line words, numbers and modifiers.
#include "session/words.h"

#include "ADMTracker.h"
#include "AITool.h"

#include <charconv>
#include <cmath>

namespace host {

// Single spaces go between words whatever the line had, and the quotes and escapes that
// split_words removed don't come back. A from at or past the count gives an empty string.
std::string Words::join(size_t from) const {
    std::string out;
    for (size_t i = from; i < n; ++i) {
        if (i > from) out += ' ';
        out += w[i];
    }
    return out;
}

namespace {

bool escape_at(std::string_view s, size_t i) {
    return s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\');
}

} // namespace

// The words are views into line or into out.unescaped, so both must outlive their use. On failure,
// out keeps the words found so far.
bool split_words(std::string_view line, Words& out, const char** error) {
    out.n = 0;
    out.unescaped.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // A # starts a comment only where a word would begin: a#b stays one word, and a quoted "#"
        // is a word too.
        if (c == '#') break;
        if (out.n == Words::kMax) {
            if (error) *error = "trop de mots sur la ligne";
            return false;
        }
        if (c == '"') {
            size_t end = i + 1;
            bool escapes = false;
            while (end < line.size() && line[end] != '"') {
                // Stepping over the escaped character keeps \" from closing the word.
                if (escape_at(line, end)) {
                    escapes = true;
                    ++end;
                }
                ++end;
            }
            if (end >= line.size()) {
                if (error) *error = "guillemet non fermé";
                return false;
            }
            const std::string_view raw = line.substr(i + 1, end - i - 1);
            if (!escapes) {
                out.w[out.n++] = raw;
            } else {
                // Room for every word of the line at once, so that no earlier view moves.
                if (out.unescaped.capacity() < line.size()) out.unescaped.reserve(line.size());
                // Unescaping only shortens text, so all the unescaped words together fit in the
                // reserved line.size().
                const size_t start = out.unescaped.size();
                for (size_t k = 0; k < raw.size(); ++k) {
                    if (escape_at(raw, k)) ++k;
                    out.unescaped += raw[k];
                }
                out.w[out.n++] = std::string_view(out.unescaped).substr(start);
            }
            // No blank is needed after the closing quote: "a"b gives the two words a and b.
            i = end + 1;
            continue;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') ++i;
        out.w[out.n++] = line.substr(start, i - start);
    }
    return true;
}

// A comma counts as the decimal point, never as a thousands separator: 1,5 gives 1.5, while
// 1,234.5 is refused because parsing stops at the second point.
std::optional<double> parse_number(std::string_view word) {
    char buf[64];
    if (word.empty() || word.size() >= sizeof buf) return std::nullopt;
    size_t k = 0;
    for (char c : word) buf[k++] = c == ',' ? '.' : c;
    const char* first = buf;
    // from_chars takes no leading plus.
    if (*first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, buf + k, v);
    // The whole word must be consumed, and isfinite turns away the inf and nan that from_chars
    // accepts.
    if (ec != std::errc() || ptr != buf + k || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Refuses an empty word, trailing characters (3.0) and values outside int32_t.
std::optional<int32_t> parse_integer(std::string_view word) {
    int32_t v = 0;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (word.empty() || ec != std::errc() || ptr != last) return std::nullopt;
    return v;
}

// With no words left from that index, succeeds with *mods at 0. On an unknown word, *mods keeps
// the bits gathered before it.
bool parse_modifiers(const Words& words, size_t from, uint32_t* mods, std::string_view* bad) {
    *mods = 0;
    for (size_t i = from; i < words.size(); ++i) {
        std::string_view m = words[i];
        if (m == "option" || m == "alt") *mods |= kModOption;
        else if (m == "shift") *mods |= kModShift;
        else if (m == "command" || m == "cmd" || m == "meta") *mods |= kModCommand;
        else if (m == "control" || m == "ctrl") *mods |= kModControl;
        else {
            if (bad) *bad = m;
            return false;
        }
    }
    return true;
}

uint32_t event_modifiers(uint32_t mods) {
    uint32_t out = 0;
    if (mods & kModOption) out |= kAIEventOptionKey;
    if (mods & kModShift) out |= kAIEventShiftKey;
    if (mods & kModCommand) out |= kAIEventCommandKey;
    if (mods & kModControl) out |= kAIEventControlKey;
    return out;
}

// Same input bits as event_modifiers, but for ADM trackers, where command maps to the menu key
// bit.
uint32_t tracker_modifiers(uint32_t mods) {
    uint32_t out = 0;
    if (mods & kModOption) out |= kADMOptionKeyModifier;
    if (mods & kModShift) out |= kADMShiftKeyModifier;
    if (mods & kModCommand) out |= kADMMenuKeyModifier;
    if (mods & kModControl) out |= kADMControlKeyModifier;
    return out;
}

} // namespace host
