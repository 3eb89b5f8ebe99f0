// The library's only export.
#include <new>

#include "drvlink/imd_main.h"
#include "imd_link.h"

namespace {

constexpr unsigned kOldestRefusedVersion = 0x1000;

}  // namespace

extern "C" IImdMain* CreateImdMain(unsigned requestedVersion) {
    if (requestedVersion <= kOldestRefusedVersion) {
        return nullptr;
    }
    try {
        return new CImdLink;
    } catch (...) {
        return nullptr;  // no exception leaves the library
    }
}
