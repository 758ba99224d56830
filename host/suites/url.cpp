// "AI URL Suite": a browser is always available (the page, or the record of a script); only http
// and https addresses are taken, and nothing ever goes through a shell.
#include "core/host.h"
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
    if (current().faults.check(kAIURLSuiteName, "IsBrowserAvailable")) return kASFalse;
    return kASTrue;
}

ASErr OpenURL(const char* url) {
    HOST_FAULT(kAIURLSuiteName, "OpenURL");
    Host& h = current();
    if (!url) {
        h.log.misuse(kAIURLSuiteName, "OpenURL", "null address");
        return kBadParameterErr;
    }
    std::string_view u(url);
    size_t scheme = starts_with_nocase(u, "https://") ? 8 : starts_with_nocase(u, "http://") ? 7 : 0;
    bool ok = scheme != 0 && u.size() > scheme && u.size() <= 2048;
    for (unsigned char c : u)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`') ok = false;
    if (!ok) {
        h.log.warning("adresse refusée (seules les adresses http et https sont ouvertes) : " + std::string(u.substr(0, 200)));
        return kBadParameterErr;
    }
    h.record.urls.emplace_back(u);
    h.record.touch();
    return kNoErr;
}

const AIURLSuite gURL = {IsBrowserAvailable, OpenURL};

} // namespace

void register_url_suite(SuiteRegistry& registry) { registry.add(kAIURLSuiteName, kAIURLSuiteVersion, &gURL); }

} // namespace host
