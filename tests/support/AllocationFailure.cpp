/*
 * Replaces the global operator new so that tests can make one chosen allocation throw and can
 * count a thread's allocations. AllocationFailure arms a countdown for the thread that constructs
 * it, and AllocationCount counts that thread's calls. Both work through the shared file-level
 * globals, so a second object of the same kind takes over the state of the first.
 */
#include "AllocationFailure.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {
DWORD g_failingThread = 0;
long g_allocationsBeforeFailure = 0;  // 0: not armed
bool g_failureThrown = false;
DWORD g_countingThread = 0;  // 0: not counting
long g_allocations = 0;
}  // namespace

// The runtime's own operator delete frees with free(), which matches malloc.
void* operator new(std::size_t size) {
    if (g_countingThread != 0 && ::GetCurrentThreadId() == g_countingThread) ++g_allocations;
    // With nth 3, the third allocation brings the countdown to zero and throws; later allocations
    // pass, because the countdown stays at zero.
    if (g_allocationsBeforeFailure > 0 && ::GetCurrentThreadId() == g_failingThread &&
        --g_allocationsBeforeFailure == 0) {
        g_failureThrown = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

namespace testing_support {

AllocationFailure::AllocationFailure(long nth) {
    g_failureThrown = false;
    g_failingThread = ::GetCurrentThreadId();
    g_allocationsBeforeFailure = nth;
}

AllocationFailure::~AllocationFailure() { g_allocationsBeforeFailure = 0; }

bool AllocationFailure::Thrown() const { return g_failureThrown; }

AllocationCount::AllocationCount() {
    g_allocations = 0;
    g_countingThread = ::GetCurrentThreadId();
}

AllocationCount::~AllocationCount() { g_countingThread = 0; }

long AllocationCount::Allocations() const { return g_allocations; }

}  // namespace testing_support
