// The stores' trace lines: the store's tag, "ERROR: " (level 1) or "WARNING: " (level 2), then the
// expanded format, composed in a growing text and cut after 1024 units (a line that fills them
// exactly counts as cut) with " ...\n" appended; no line end is added. The line goes to the
// listener as a BSTR freed after the call.
#pragma once

#include <cstdarg>
#include <string>

#include "profstore/krl_profile_store.h"

std::u16string ComposeStoreTraceLine(const WCHAR* tag, int level, const WCHAR* format,
                                     va_list args);
void DeliverStoreTraceLine(IKrlProfileStoreListener* listener, const std::u16string& line);
