// A test helper: asks for more memory than any system can give, through the program's own
// allocation functions.
#include <cstddef>
#include <cstdio>

int main() {
    volatile std::size_t size = static_cast<std::size_t>(-1) / 2;
    char* p = new char[size];
    std::printf("allocated %p\n", static_cast<void*>(p));
    return 0;
}
