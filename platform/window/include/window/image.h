// Icons and bitmaps as the layer holds them: pixels in memory, made from resources or by code.
#pragma once

#include <vector>

#include "window/types.h"

struct KrlImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF>
        pixels;  // row by row; KRL_TRANSPARENT_PIXEL (window/resources.h) is clear
};

// The image behind an HICON or HBITMAP of this layer, or null.
const KrlImage* KrlImageOf(const void* handle);
// A new icon or bitmap from pixels; freed with DestroyIcon or DeleteObject.
HICON KrlCreateIcon(KrlImage image);
HBITMAP KrlCreateBitmap(KrlImage image);
