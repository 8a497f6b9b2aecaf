// A replacement of the global allocation functions for the fault-injection tests: it can make the
// k-th allocation of the calling thread throw std::bad_alloc, and it counts the blocks alive so a
// test can tell that an operation that failed half-way freed everything it had taken.
#ifndef ORVANTA_TESTS_FAILINGALLOCATOR_H
#define ORVANTA_TESTS_FAILINGALLOCATOR_H

#include <cstddef>
#include <new>

namespace fault {

// From now on, allocations 0 .. k-1 succeed and allocation k throws; a negative k disarms.
void FailAllocation(long k);
// Whether the armed failure has been thrown.
bool FailureHappened();
// Called on the failing thread at the moment the armed failure is thrown, before anything unwinds,
// so that a test can look at the stack of the code that asked for the memory. Null for none.
void OnFailure(void (*hook)());
// Blocks allocated and not yet freed, over all threads.
long LiveBlocks();

// For k = 0, 1, 2 ...: makes a fresh Object, prepares it with setup (no failures), runs operation
// on it with the k-th allocation failing, calls check(object, threw) and destroys the object, then
// tells whether any block stayed alive. Stops at the first k whose run did not fail and returns k:
// the number of allocation failures that were injected.
template <typename Object, typename Setup, typename Operation, typename Check, typename Leak>
long SweepAllocationFailures(Setup setup, Operation operation, Check check, Leak leak) {
    for (long k = 0;; ++k) {
        const long before = LiveBlocks();
        bool threw = false;
        {
            Object object;
            setup(object);
            FailAllocation(k);
            try {
                operation(object);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            FailAllocation(-1);
            check(object, threw);
        }
        if (LiveBlocks() != before) leak(k, LiveBlocks() - before);
        if (!threw) return k;
    }
}

}  // namespace fault

#endif
