// The global allocation functions. A failed allocation is not an error that the program
// handles: it writes one line and ends the process at once through the fail-fast road, without
// unwinding or releasing anything. The non-throwing forms keep their contract and give null.

#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

#include "kabuk/support/platform.hpp"

namespace {

// Writes the line in a fixed buffer, then ends the process. For a size of 1234, the loop stores
// the digits backwards as '4','3','2','1', and the next loop copies them out in order. The longest
// 64-bit size has 20 digits, so 21 + 20 + 14 = 55 characters fit in the 64-byte line.
[[noreturn]] void allocation_failed(std::size_t size) noexcept {
    // No allocation may happen here: the line is built in a fixed buffer.
    char line[64] = "memory allocation of ";
    // sizeof counts the literal's null, so subtracting 1 gives the 21 characters of the prefix.
    std::size_t length = sizeof "memory allocation of " - 1;
    char digits[24];
    std::size_t count = 0;
    // A do-while loop, so a size of 0 still writes one digit, "0".
    do {
        digits[count++] = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size != 0);
    while (count != 0) line[length++] = digits[--count];
    constexpr char tail[] = " bytes failed\n";
    for (char c : tail)
        if (c != '\0') line[length++] = c;
    kabuk::write_standard_error(std::string_view(line, length));
    kabuk::fail_fast();
}

// A zero-byte request is made one byte, so a successful new always gives a non-null pointer; a
// null from malloc(0) would otherwise be read as failure.
void* allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    const auto align = static_cast<std::size_t>(alignment);
    if (size == 0) size = 1;
#ifdef _WIN32
    // Blocks from _aligned_malloc must be released with _aligned_free, which is why every aligned
    // delete goes through release_aligned.
    return _aligned_malloc(size, align);
#else
    void* p = nullptr;
    // posix_memalign rejects alignments smaller than sizeof(void*), so smaller ones are raised to
    // it. The call returns 0 on success.
    return ::posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size) == 0 ? p : nullptr;
#endif
}

void release_aligned(void* p) noexcept {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

void* allocate_or_fail(std::size_t size) noexcept {
    if (void* p = allocate(size)) return p;
    allocation_failed(size);
}

void* allocate_aligned_or_fail(std::size_t size, std::align_val_t alignment) noexcept {
    if (void* p = allocate_aligned(size, alignment)) return p;
    allocation_failed(size);
}

}  // namespace

// The throwing forms never throw std::bad_alloc; on failure the process ends inside
// allocation_failed.
void* operator new(std::size_t size) { return allocate_or_fail(size); }
void* operator new[](std::size_t size) { return allocate_or_fail(size); }
// The nothrow forms skip allocation_failed and return null on failure.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned_or_fail(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned_or_fail(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

// Plain and sized deletes pair with the malloc-based news, so they use std::free and ignore the
// size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// Every align_val_t delete pairs with an aligned new and must use release_aligned.
void operator delete(void* p, std::align_val_t) noexcept { release_aligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release_aligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release_aligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release_aligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release_aligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release_aligned(p); }
