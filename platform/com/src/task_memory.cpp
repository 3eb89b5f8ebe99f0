/*
 * Maps the COM task memory calls directly onto malloc and free.
 */
#include "com/task_memory.h"

#include <cstdlib>

LPVOID CoTaskMemAlloc(SIZE_T size) {
    return std::malloc(size);
}

void CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}
