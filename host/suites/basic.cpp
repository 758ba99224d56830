// The basic suite handed to plug-ins in every message header: suite acquisition over the registry.
#include "core/host.h"
#include "suites/suites.h"

namespace host {
namespace {

constexpr const char* kBasic = "SP Basic Suite";

ASErr AcquireSuite(const char* name, int32_t version, const void** suite) {
    if (suite) *suite = nullptr;
    HOST_FAULT(kBasic, "AcquireSuite");
    return current().registry.acquire(name, version, suite);
}

ASErr ReleaseSuite(const char* name, int32_t version) {
    HOST_FAULT(kBasic, "ReleaseSuite");
    return current().registry.release(name, version);
}

SPBasicSuite gBasic = {AcquireSuite, ReleaseSuite};

} // namespace

SPBasicSuite* basic_suite() { return &gBasic; }

} // namespace host
