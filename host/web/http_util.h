// What the page's server decides on plain text: percent decoding, targets, query and cookie values,
// the static file of a request with its containment check, MIME types, the access rule and the
// loopback rule. No Beast or Asio here, so that this unit is tested on its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// 32 random hex characters.
std::string random_token();

// The comparison takes as long whatever the position of the first difference.
bool same_secret(std::string_view a, std::string_view b);

std::string_view mime_type(const std::filesystem::path& file);

// Percent-decoding; nullopt for a malformed escape or a NUL byte, which no file name holds.
std::optional<std::string> percent_decode(std::string_view s, bool plusIsSpace);

struct Target {
    std::string path;  // decoded
    std::string query; // raw
};

// A request target "/path?query": nullopt when it does not start with "/" or its path is malformed.
std::optional<Target> split_target(std::string_view target);

std::optional<std::string> query_param(std::string_view query, std::string_view name);
std::optional<std::string> cookie_value(std::string_view header, std::string_view name);

// The static file of a decoded request path under `root` (canonical): relative, no parent steps,
// and after resolving links still under root; a regular file only (no listing of folders).
std::optional<std::filesystem::path> static_file(const std::filesystem::path& root, const std::string& path);

// What a request shows of who sends it.
struct Credentials {
    std::string_view host;                  // the Host header
    std::optional<std::string_view> origin; // the Origin header, when there is one
    std::string_view query;                 // the target's raw query
    std::string_view cookies;               // the Cookie header
};

// Who may talk to the server: the page's own origin (one of `hosts`, "127.0.0.1:8421"...) with the
// session token, in the query ("token=") or in the cookie `cookieName`.
bool access_allowed(const std::vector<std::string>& hosts, std::string_view token, std::string_view cookieName,
                    const Credentials& request);

// "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6 address ::1, in any of their written forms.
bool is_loopback_address(std::string_view address);

} // namespace web
