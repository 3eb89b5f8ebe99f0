/*
 * Compares the configured system's code on each call, caching nothing here.
 */
#include "vista_or_later.h"

#include "runtime/version_helpers.h"

bool IsVistaOrLater() {
    return GetOsCode() >= OsCode_Vista;
}
