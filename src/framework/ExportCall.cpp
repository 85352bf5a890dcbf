#include "framework/ExportCall.h"

namespace fw {

bool CallTextFunction(FARPROC function, wchar_t* buffer, int capacity) {
#if defined(__i386__)
    // The stack pointer waits in ESI, which both conventions preserve, and
    // is put back after the call, whoever removed the two arguments. A bool
    // result is in AL; the rest of EAX is undefined.
    unsigned long result;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[capacity]\n\t"
        "pushl %[buffer]\n\t"
        "call *%[function]\n\t"
        "movl %%esi, %%esp"
        : "=a"(result)
        : [function] "r"(function), [buffer] "r"(buffer), [capacity] "r"(capacity)
        : "esi", "ecx", "edx", "memory", "cc");
    return (result & 0xFF) != 0;
#else
    // One calling convention only: the caller always removes the arguments.
    using TextFunction = bool (*)(wchar_t* buffer, int capacity);
    return reinterpret_cast<TextFunction>(reinterpret_cast<void*>(function))(buffer, capacity);
#endif
}

}  // namespace fw
