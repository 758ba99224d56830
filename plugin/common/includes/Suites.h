// Acquisition and release of the host's suites from the tables of TetraxSuites.cpp.
#pragma once

#include "ASTypes.h"

#include <cstddef>

struct ImportSuite {
    const char* name;   // null ends a table
    int32_t version;    // on the terminator: 'OPTS' when optional rows follow
    const void** suite; // the global that receives the pointer; null makes the row a no-op
};

#define kOptionalSuitesMarker TX_FOURCC('O', 'P', 'T', 'S')

extern ImportSuite gBasicSuites[5];
extern ImportSuite gImportSuites[];

class Suites {
public:
    Suites();
    ~Suites();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    ASErr Error() const { return fError; }
    void InitializeRefCount() { fAcquiredCount = 1; }
    void acquire_Optional_Suites();
    static int16_t AcquiredCount() { return fAcquiredCount; }

private:
    ASErr AcquireSuites();
    ASErr ReleaseSuites();
    ASErr AcquireSuite(ImportSuite* suite);
    ASErr ReleaseSuite(ImportSuite* suite);

    ASErr fError;
    int16_t fOptionalSuitesTotal;
    int16_t fRequiredSuitesCount;
    int16_t fOptionalSuitesAcquired;
    static int16_t fAcquiredCount;
};
