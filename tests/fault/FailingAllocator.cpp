/*
 * Gives the program its own global operator new and delete, built on malloc and free. The new
 * forms defined here all end in one routine that runs a per-thread countdown, and the delete forms
 * in one that lowers a live-block count shared by all threads. A test arms the countdown on its
 * own thread, so other threads never see its failure.
 */
#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Test-binary state by design: the allocator is global, so its switch is too.
thread_local long tCountdown = -1;
thread_local bool tFailed = false;
thread_local void (*tHook)() = nullptr;
std::atomic<long> gLiveBlocks{0};

void* Allocate(std::size_t size) {
    // With 2 armed, two allocations pass and the third throws, leaving the countdown at -1. It is
    // thus disarmed before the hook runs, and the hook may allocate.
    if (tCountdown >= 0 && tCountdown-- == 0) {
        tFailed = true;
        if (tHook != nullptr) tHook();
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

namespace fault {

void FailAllocation(long k) {
    // Disarming clears the flag too, so read FailureHappened() before calling this with -1.
    tCountdown = k;
    tFailed = false;
}

bool FailureHappened() { return tFailed; }

void OnFailure(void (*hook)()) { tHook = hook; }

long LiveBlocks() { return gLiveBlocks.load(std::memory_order_relaxed); }

}  // namespace fault

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
