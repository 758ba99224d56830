// The page server's text helpers: decoding, lookups, the access and loopback rules (see http_util.h).
#include "web/http_util.h"

#include "core/paths.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <system_error>

namespace web {

// Makes the access token and applies the rules a request has to meet: split_target() cuts the
// target into a decoded path and a raw query, and access_allowed() checks the host, the origin and
// then the token, taken from the query or from a cookie. The other functions map paths to files,
// files to MIME types, and tell whether an address is the local machine. Malformed input gives an
// empty optional or false, not an exception. They keep no state between calls beyond a constant
// table.
std::string random_token() {
    std::random_device rd;
    static constexpr char hex[] = "0123456789abcdef";
    std::string token;
    while (token.size() < 32) {
        uint32_t word = rd();
        // Each 32-bit word gives eight digits, lowest four bits first, so four words fill the 32
        // characters.
        for (int i = 0; i < 8 && token.size() < 32; ++i, word >>= 4) token.push_back(hex[word & 15]);
    }
    return token;
}

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the whole length with no early exit, so the time taken does
    // not show where the first wrong character is.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string_view mime_type(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    static const std::map<std::string, std::string_view, std::less<>> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".wav", "audio/wav"},
        {".ttf", "font/ttf"},
        {".json", "application/json"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // The match is case-sensitive: ".PNG" is not found and gets the general binary type.
    auto it = types.find(ext);
    return it == types.end() ? std::string_view("application/octet-stream") : it->second;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> percent_decode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // Both digits must be there: "%4" has size 2, and 0 + 2 >= 2 refuses it.
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%2F" gives 2 * 16 + 15 = 47, the slash. The result is not decoded again, so "%2541"
            // becomes "%41".
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        // Refuses a raw zero byte as well as "%00": a C string made from the result would end
        // there.
        if (c == '\0') return std::nullopt;
        out.push_back(c);
    }
    return out;
}

std::optional<Target> split_target(std::string_view target) {
    if (target.empty() || target.front() != '/') return std::nullopt;
    size_t q = target.find('?');
    // Cut at the question mark before decoding, so "%3F" stays part of the path. The query is kept
    // raw, since decoding "%26" now would add a separator; query_param() decodes the value once it
    // is cut out.
    auto path = percent_decode(target.substr(0, q), false);
    if (!path) return std::nullopt;
    Target t;
    t.path = std::move(*path);
    if (q != std::string_view::npos) t.query = std::string(target.substr(q + 1));
    return t;
}

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        // The first match decides, even if its value fails to decode. A name without "=" gives an
        // empty string, an absent one nullopt. In "a=1&token=x%2By", "token" gives "x+y".
        if (pair.substr(0, eq) == name)
            return percent_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        size_t semi = header.find(';');
        std::string_view part = header.substr(0, semi);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        size_t eq = part.find('=');
        // The value starts after the first "=", so it may contain others, and it is returned
        // undecoded.
        if (eq != std::string_view::npos && part.substr(0, eq) == name) return std::string(part.substr(eq + 1));
        if (semi == std::string_view::npos) break;
        header.remove_prefix(semi + 1);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> static_file(const std::filesystem::path& root, const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::string rel = path.substr(1);
    // The root path stands for the start page.
    if (rel.empty()) rel = "index.html";
    return host::regular_file_below(root, rel);
}

bool access_allowed(const std::vector<std::string>& hosts, std::string_view token, std::string_view cookieName,
                    const Credentials& request) {
    bool hostOk = false;
    for (const auto& h : hosts) hostOk = hostOk || request.host == h;
    if (!hostOk) return false;
    if (request.origin) {
        bool originOk = false;
        for (const auto& h : hosts) originOk = originOk || *request.origin == "http://" + h;
        if (!originOk) return false;
    }
    // A wrong or missing token in the query is not final: the cookie can still grant access.
    if (auto t = query_param(request.query, "token"); t && same_secret(*t, token)) return true;
    if (auto c = cookie_value(request.cookies, cookieName); c && same_secret(*c, token)) return true;
    return false;
}

bool is_loopback_address(std::string_view address) {
    if (address == "localhost") return true;
    // inet_pton wants a terminated string; no address is longer than this.
    char text[INET6_ADDRSTRLEN + 1] = {};
    // Strictly shorter than the array, so at least one of its zero bytes is left to end the
    // string.
    if (address.empty() || address.size() >= sizeof text) return false;
    std::memcpy(text, address.data(), address.size());
    in_addr v4{};
    if (::inet_pton(AF_INET, text, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text, &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace web
