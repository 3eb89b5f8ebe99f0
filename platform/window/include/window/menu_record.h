// What the layer holds about each menu, as the back ends read it (user-interface thread only).
#pragma once

#include <string>
#include <vector>

#include "window/types.h"

struct KrlMenuItem {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MF_DEFAULT
    UINT id = 0;
    HMENU submenu = nullptr;
    std::u16string text;
};

struct KrlMenuRecord {
    bool popup = false;
    std::vector<KrlMenuItem> items;
};

// The record of a menu, or null.
KrlMenuRecord* KrlFindMenuRecord(HMENU menu);
