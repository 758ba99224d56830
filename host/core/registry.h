// The suite registry: every suite table the host supplies, by name and version, with counts of
// acquisitions and releases. The basic suite's AcquireSuite/ReleaseSuite go through here.
#pragma once

#include "ASTypes.h"

#include <map>
#include <string>
#include <utility>

namespace host {

class Faults;

class SuiteRegistry {
public:
    explicit SuiteRegistry(const Faults* faults = nullptr) : faults_(faults) {}
    void add(const char* name, int32_t version, const void* table);
    // Honours Faults::withhold. kSuiteNotFoundErr and *suite = null when unknown or withheld.
    ASErr acquire(const char* name, int32_t version, const void** suite);
    // kSuiteNotFoundErr for a suite never supplied; kBadParameterErr for a release without an
    // acquisition (misuse) or a null name.
    ASErr release(const char* name, int32_t version);

    int acquisitions(const std::string& name, int32_t version) const;
    int releases(const std::string& name, int32_t version) const;
    // Acquisitions not yet released, over all suites.
    int outstanding() const;
    size_t size() const { return suites_.size(); }

private:
    struct Entry {
        const void* table = nullptr;
        int acquired = 0;
        int released = 0;
    };
    const Faults* faults_;
    std::map<std::pair<std::string, int32_t>, Entry> suites_;
};

} // namespace host
