// Internal: the kernel object of the calling thread, for DuplicateHandle of GetCurrentThread().
#pragma once

#include <memory>

#include "win32/kernel_object.h"

namespace win32 {

// Threads not made by CreateThread get an object on first use, signalled when they end.
std::shared_ptr<KernelObject> CurrentThreadObject();

}  // namespace win32
