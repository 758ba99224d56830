// Suite tables by name and version, with acquisition counts.
#include "core/registry.h"

#include "core/faults.h"

namespace host {

// Maps each name and version pair to a suite table with counts of its acquisitions and releases.
// acquire looks the table up after asking Faults whether the suite is withheld, release only moves
// a count, and the tallies read the same entries. Adding a pair again swaps its table and keeps
// its counts.
void SuiteRegistry::add(const char* name, int32_t version, const void* table) {
    suites_[{name, version}].table = table;
}

ASErr SuiteRegistry::acquire(const char* name, int32_t version, const void** suite) {
    if (!suite) return kBadParameterErr;
    *suite = nullptr;
    if (!name) return kBadParameterErr;
    if (faults_ && faults_->withheld(name, version)) return kSuiteNotFoundErr;
    auto it = suites_.find({name, version});
    if (it == suites_.end() || !it->second.table) return kSuiteNotFoundErr;
    ++it->second.acquired;
    *suite = it->second.table;
    return kNoErr;
}

ASErr SuiteRegistry::release(const char* name, int32_t version) {
    if (!name) return kBadParameterErr;
    auto it = suites_.find({name, version});
    if (it == suites_.end()) return kSuiteNotFoundErr;
    // Releases never pass acquisitions, so no entry makes outstanding() negative: with 2 acquired
    // and 2 released, a third release is refused.
    if (it->second.released >= it->second.acquired) return kBadParameterErr;
    ++it->second.released;
    return kNoErr;
}

int SuiteRegistry::acquisitions(const std::string& name, int32_t version) const {
    auto it = suites_.find({name, version});
    return it == suites_.end() ? 0 : it->second.acquired;
}

int SuiteRegistry::releases(const std::string& name, int32_t version) const {
    auto it = suites_.find({name, version});
    return it == suites_.end() ? 0 : it->second.released;
}

int SuiteRegistry::outstanding() const {
    int n = 0;
    for (const auto& [key, e] : suites_) n += e.acquired - e.released;
    return n;
}

} // namespace host
