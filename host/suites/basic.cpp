// The basic suite handed to plug-ins in every message header: suite acquisition over the registry.
#include "core/host.h"
#include "suites/call.h"
#include "suites/suites.h"

namespace host {
namespace {

constexpr const char* kBasic = "SP Basic Suite";

// A suite that is not there is an answer: plug-ins probe for suites.
ASErr AcquireSuite(const char* name, int32_t version, const void** suite) {
    if (suite) *suite = nullptr;
    return call(kBasic, "AcquireSuite",
                [&](Call& c) { return Status::refusal(c.host().registry.acquire(name, version, suite)); });
}

ASErr ReleaseSuite(const char* name, int32_t version) {
    return call(kBasic, "ReleaseSuite", [&](Call& c) -> Status {
        ASErr err = c.host().registry.release(name, version);
        if (err == kBadParameterErr && name)
            return c.misuse(err, std::string("rendue plus souvent que prise : ") + name);
        return Status::refusal(err);
    });
}

SPBasicSuite gBasic = {AcquireSuite, ReleaseSuite};

} // namespace

SPBasicSuite* basic_suite() { return &gBasic; }

} // namespace host
