// Suites that plug-ins acquire without calling: each is supplied as a table with no operations.
#include "suites/suites.h"
#include "core/registry.h"
#include "UnusedSuites.h"

namespace host {
namespace {

// Adds a list of suite names and versions to the registry, all with the address of this one table,
// whose member is null. The table and the list are constant and live as long as the program, so
// the pointers handed over stay valid.
const SPEmptySuite gEmpty = {nullptr};

// One suite to supply; the name is a borrowed pointer, so it must refer to text that outlives the
// row.
struct Row {
    const char* name;
    int32_t version;
};

// TX_ATE_SUITES applies the row macro to its own name and version pairs, and the macro supplies
// the comma after each row. A suite that gains a real table elsewhere must lose its row here, or
// the same name and version would be added twice.
const Row kUnused[] = {{kAIMatchingArtSuiteName, kAIMatchingArtSuiteVersion},
                       {kSPBlocksSuiteName, kSPBlocksSuiteVersion},
                       {kAIHitTestSuiteName, kAIHitTestSuiteVersion},
                       {kAIFontSuiteName, kAIFontSuiteVersion},
                       {kAIRealBezierSuiteName, kAIRealBezierSuiteVersion},
                       {kAIDocumentSuiteName, kAIDocumentSuiteVersion},
                       {kAIMdMemorySuiteName, kAIMdMemorySuiteVersion},
                       {kAITagSuiteName, kAITagSuiteVersion},
                       {kAIRuntimeSuiteName, kAIRuntimeSuiteVersion},
                       {kAIPathStyleSuiteName, kAIPathStyleSuiteVersion},
                       {kAITextFrameSuiteName, kAITextFrameSuiteVersion},
                       {kAIATEPaintSuiteName, kAIATEPaintSuiteVersion},
                       {kAIArtConverterSuiteName, kAIArtConverterSuiteVersion},
                       {kAICursorSnapSuiteName, kAICursorSnapSuiteVersion},
                       {kAIPluginSuiteName, kAIPluginSuiteVersion},
                       {kAIGroupSuiteName, kAIGroupSuiteVersion},
                       {kAIRandomSuiteName, kAIRandomSuiteVersion},
#define TX_UNUSED_ROW(name, version) {name, version},
                       TX_ATE_SUITES(TX_UNUSED_ROW)
#undef TX_UNUSED_ROW
};

} // namespace

void register_unused_suites(SuiteRegistry& registry) {
    for (const Row& r : kUnused) registry.add(r.name, r.version, &gEmpty);
}

} // namespace host
