// Counting and failing heap allocations in a test program: this file's .cpp replaces the global
// operator new and delete. Counts and the failure switch are per thread, so only the test's own
// thread (which is the host thread) is observed.
#pragma once

#include <cstdint>

namespace tetrax_test {

// Allocations made by the calling thread since the program started.
uint64_t allocation_count();

// Counts the allocations made by this thread while it is alive.
class CountAllocations {
public:
    CountAllocations() : start_(allocation_count()) {}
    uint64_t count() const { return allocation_count() - start_; }

private:
    uint64_t start_;
};

// While alive, allocations of this thread fail after `allowed` more have succeeded: the throwing
// forms throw std::bad_alloc, the nothrow forms answer null.
class FailAllocations {
public:
    explicit FailAllocations(int64_t allowed = 0);
    ~FailAllocations();
    // Only allocations called from the code of the shared library that holds `address` (e.g. the
    // plug-in's PluginMain) are counted against `allowed` and refused; the host's own go through.
    // Allocations the library makes through the standard library's shared code are not seen.
    FailAllocations& only_from(const void* address);
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;
    // Allocations refused since this switch was made.
    uint64_t refused() const;

private:
    int64_t previous_;
    uint64_t refusedStart_;
};

} // namespace tetrax_test
