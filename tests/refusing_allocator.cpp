/*
 * Replaces the program's global new and delete with malloc and free behind one shared atomic
 * limit. The array and nothrow forms of new end in the plain operator new, so the size check
 * stands in one place.
 */
#include "refusing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so allocations during other files' static initialisation already see no
// limit.
std::atomic<std::size_t> limit{refusing_allocator::no_limit};

}  // namespace

namespace refusing_allocator {

void refuse_above(std::size_t bytes) {
    limit.store(bytes, std::memory_order_relaxed);
}

}  // namespace refusing_allocator

void* operator new(std::size_t size) {
    // The limit itself still passes: after refuse_above(1024), 1024 bytes are allocated and 1025
    // throw.
    if (size > limit.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhaustion here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
