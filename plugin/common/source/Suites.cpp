// Acquisition and release of the host's suites listed in gBasicSuites and gImportSuites. The suite
// pointers are process-wide, so holders are counted: only the first acquires and only the last releases.
#include "Suites.h"

#include "TetraxSuites.h"

#include <new>

// Fills and clears the global suite pointers by walking the two tables: the constructor acquires
// the required rows, measures the optional part and then tries it, and the destructor gives suites
// back. The count is static because the pointers it guards are shared by all Suites objects.
int16_t Suites::fAcquiredCount = 0;

void* Suites::operator new(std::size_t size) noexcept { return ::operator new(size, std::nothrow); }

void Suites::operator delete(void* p) noexcept { ::operator delete(p); }

// A constructor cannot return an error, so the result stays in fError for the caller to read
// through Error().
Suites::Suites() : fError(kNoErr), fOptionalSuitesTotal(0), fRequiredSuitesCount(0), fOptionalSuitesAcquired(0) {
    fError = AcquireSuites();

    // With 12 required and 3 optional rows, i stops at 12 on the marker, j at 16 on the last
    // terminator, and the total is 16 - 12 - 1 = 3.
    int16_t i = 0;
    while (gImportSuites[i].name != nullptr) ++i;
    fRequiredSuitesCount = i;
    if (gImportSuites[i].version == kOptionalSuitesMarker) {
        int16_t j = static_cast<int16_t>(i + 1);
        while (gImportSuites[j].name != nullptr) ++j;
        fOptionalSuitesTotal = static_cast<int16_t>(j - i - 1);
    }

    // Has to follow the counting above, which tells it where the optional rows start and how many
    // there are.
    if (fError == kNoErr) acquire_Optional_Suites();
}

Suites::~Suites() { (void)ReleaseSuites(); }

ASErr Suites::AcquireSuites() {
    if (fAcquiredCount == 0) {
        for (ImportSuite& row : gBasicSuites)
            if (ASErr error = AcquireSuite(&row)) return error;
        for (ImportSuite* row = gImportSuites; row->name != nullptr; ++row)
            if (ASErr error = AcquireSuite(row)) return error;
    }
    ++fAcquiredCount;
    return kNoErr;
}

// Optional suites may appear later (another plug-in may supply them): each call retries the ones still
// missing, and failures are not errors.
void Suites::acquire_Optional_Suites() {
    // Also covers a table without optional rows (0 == 0), where nothing may be read past the
    // terminator.
    if (fOptionalSuitesAcquired == fOptionalSuitesTotal) return;
    ImportSuite* row = &gImportSuites[fRequiredSuitesCount + 1];
    for (int16_t i = 0; i < fOptionalSuitesTotal && row->suite != nullptr; ++i, ++row) {
        // A pointer already set is skipped, so a retry neither acquires nor counts it twice.
        if (*row->suite == nullptr && AcquireSuite(row) == kNoErr) ++fOptionalSuitesAcquired;
    }
}

ASErr Suites::ReleaseSuites() {
    const int16_t before = fAcquiredCount;
    if (fAcquiredCount > 0) --fAcquiredCount;
    // Going from 2 to 1 leaves the suites in place; only 1 to 0 continues to the release.
    if (before != 1) return kNoErr;

    for (ImportSuite& row : gBasicSuites)
        if (ASErr error = ReleaseSuite(&row)) return error;
    ImportSuite* row = gImportSuites;
    for (; row->name != nullptr; ++row)
        if (ASErr error = ReleaseSuite(row)) return error;
    if (row->version == kOptionalSuitesMarker) {
        for (++row; fOptionalSuitesAcquired > 0 && row->name != nullptr; ++row) {
            if (row->suite == nullptr || *row->suite == nullptr) continue;
            (void)ReleaseSuite(row);
            --fOptionalSuitesAcquired;
        }
    }
    return kNoErr;
}

ASErr Suites::AcquireSuite(ImportSuite* suite) {
    if (suite->suite == nullptr) return kNoErr;
    return sSPBasic->AcquireSuite(suite->name, suite->version, suite->suite);
}

ASErr Suites::ReleaseSuite(ImportSuite* suite) {
    if (suite->suite == nullptr || *suite->suite == nullptr) return kNoErr;
    // The error is kept first, because the pointer is cleared even if the host refuses the
    // release.
    ASErr error = sSPBasic->ReleaseSuite(suite->name, suite->version);
    *suite->suite = nullptr;
    return error;
}
