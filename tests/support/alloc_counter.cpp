// Replacement global operator new/delete with per-thread counting and an injectable failure.
#include "alloc_counter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <link.h>

namespace {

// Each replaced operator new passes its own return address to allocate(), which checks this
// per-thread state, refuses or counts the request, and takes memory from malloc or posix_memalign.
// FailAllocations sets the allowance, only_from() narrows it to the address range of one loaded
// object, and the destructor puts the allowance back. The variables are constinit because operator
// new can run before dynamic initialisation, so they must be ready without any start-up code.
constinit thread_local uint64_t tCount = 0;
constinit thread_local int64_t tAllowed = -1; // < 0: never fail
constinit thread_local uint64_t tRefused = 0;
// While tFrom is 0 there is no range, and callers from everywhere are watched.
constinit thread_local uintptr_t tFrom = 0, tTo = 0; // [from, to): the code failures apply to

// The lowest and highest addresses of the loaded segments of the object that holds address.
struct Range {
    // The address is the input; from and to stay 0 when no loaded object contains it.
    uintptr_t address, from = 0, to = 0;
};
// Callback of dl_iterate_phdr: a non-zero result ends the walk at the matching object, 0 moves on
// to the next.
int find_range(dl_phdr_info* info, size_t, void* data) {
    auto* r = static_cast<Range*>(data);
    // Starts as an inverted range, so an object without PT_LOAD segments matches no address.
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        // p_vaddr is relative to the load base: base 0x70000000 with p_vaddr 0x1000 gives
        // 0x70001000.
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        lo = std::min(lo, start);
        hi = std::max(hi, static_cast<uintptr_t>(start + ph.p_memsz));
    }
    if (r->address >= lo && r->address < hi) {
        r->from = lo;
        r->to = hi;
        return 1;
    }
    return 0;
}

// With an allowance of 2, two watched requests take it to 1 and 0, and the third is refused while
// it stays at 0. A refused request raises tRefused but not tCount.
void* allocate(std::size_t size, std::size_t align, const void* caller) noexcept {
    uintptr_t c = reinterpret_cast<uintptr_t>(caller);
    bool watched = tFrom == 0 || (c >= tFrom && c < tTo);
    if (watched && tAllowed == 0) {
        ++tRefused;
        return nullptr;
    }
    // A negative allowance is left alone, and callers outside the range use none of it.
    if (watched && tAllowed > 0) --tAllowed;
    ++tCount;
    // malloc(0) may answer null, which allocate_or_throw() would take for a failure.
    if (size == 0) size = 1;
    // The plain forms pass align 0 and so end here.
    if (align <= alignof(std::max_align_t)) return std::malloc(size);
    void* p = nullptr;
    return posix_memalign(&p, align, size) == 0 ? p : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t align, const void* caller) {
    void* p = allocate(size, align, caller);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

namespace tetrax_test {

uint64_t allocation_count() { return tCount; }

// The earlier allowance is kept so that the destructor can put it back.
FailAllocations::FailAllocations(int64_t allowed) : previous_(tAllowed), refusedStart_(tRefused) { tAllowed = allowed; }
FailAllocations::~FailAllocations() {
    tAllowed = previous_;
    tFrom = tTo = 0;
}

FailAllocations& FailAllocations::only_from(const void* address) {
    Range r{reinterpret_cast<uintptr_t>(address)};
    dl_iterate_phdr(find_range, &r);
    tFrom = r.from;
    tTo = r.to;
    // Leaving the allowance set with tFrom at 0 would refuse callers everywhere.
    if (!tFrom) tAllowed = previous_; // an address in no loaded object: nothing to fail
    return *this;
}
uint64_t FailAllocations::refused() const { return tRefused - refusedStart_; }

} // namespace tetrax_test

// The return address must be read in the operator itself; taken inside allocate() it would point
// into this file and never into the watched library.
void* operator new(std::size_t size) { return allocate_or_throw(size, 0, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocate_or_throw(size, static_cast<std::size_t>(a), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocate_or_throw(size, static_cast<std::size_t>(a), __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a), __builtin_return_address(0));
}

// Both malloc and posix_memalign memory is released with free, so all the delete forms can ignore
// size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
