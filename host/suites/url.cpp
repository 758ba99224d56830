// "AI URL Suite": a browser is always available (the page, or the record of a script); only http
// and https addresses are taken, and nothing ever goes through a shell.
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"
#include "AIURL.h"

#include <cctype>
#include <string_view>

namespace host {
namespace {

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

ASBoolean IsBrowserAvailable() {
    return call_value(kAIURLSuiteName, "IsBrowserAvailable", kASFalse, [](Call&) { return kASTrue; });
}

// An address that is not opened gets a warning, not a misuse line: it may come from what the user typed.
Status open(Host& h, const char* url) {
    std::string_view u(url);
    size_t scheme = starts_with_nocase(u, "https://") ? 8 : starts_with_nocase(u, "http://") ? 7 : 0;
    bool ok = scheme != 0 && u.size() > scheme && u.size() <= 2048;
    for (unsigned char c : u)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`') ok = false;
    if (!ok) {
        h.log.warning("adresse refusée (seules les adresses http et https sont ouvertes) : " +
                      std::string(u.substr(0, 200)));
        return Status::refusal(kBadParameterErr);
    }
    h.record.urls.emplace_back(u);
    h.record.touch();
    return kNoErr;
}

ASErr OpenURL(const char* url) {
    return call(kAIURLSuiteName, "OpenURL", [&](Call& c) -> Status {
        if (!url) return {kBadParameterErr, "adresse nulle"};
        return open(c.host(), url);
    });
}

const AIURLSuite gURL = {IsBrowserAvailable, OpenURL};

} // namespace

void register_url_suite(SuiteRegistry& registry) { registry.add(kAIURLSuiteName, kAIURLSuiteVersion, &gURL); }

} // namespace host
