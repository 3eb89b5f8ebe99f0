// Visibility of drvlink's interface classes. The libraries are built with hidden symbols; the
// interfaces keep default visibility so that their type information is one and the same on both
// sides of a library boundary (dynamic_cast from IAdapterInfo to IAdapterInfo2 in a client).
#pragma once

#define DRVLINK_INTERFACE __attribute__((visibility("default")))
